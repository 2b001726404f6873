#pragma once
// Splitting the process's command line into arguments.

#include <string>
#include <string_view>
#include <vector>

// Blanks (space, tab) separate arguments; a double quote starts or ends a
// stretch in which blanks are part of the argument, and is never part of
// it itself; a quote left open runs to the end of the line. A backslash is
// an ordinary character, so "D:\My Folder\" keeps its final backslash and
// does not swallow the closing quote. Argument 0 (the program path) follows
// the same rule. A pair of quotes with nothing between them is an argument
// of its own, an empty one, so a batch file's empty "%1" keeps the later
// arguments in their places.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

// A stretch [Begin, End) of a text, in its own units.
struct TextRange {
    std::size_t Begin;
    std::size_t End;
    bool operator==(const TextRange& o) const { return Begin == o.Begin && End == o.End; }
};
