#pragma once
// The portable part of the process entry: application object, title, the
// main window and the message loop. Backends must be installed first.

// Always returns 0.
int RunKovira();
