#pragma once
// The portable part of the process entry: application object, title, the
// main window and the message loop. Backends must be installed first.

// The process exit code: 0, except after a verify run started from the
// command line (0 all rows match, 1 some do not, 2 the list cannot be used).
int RunKovira();
