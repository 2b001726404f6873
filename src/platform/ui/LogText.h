#pragma once
// The lines of a log as its view and its selection see them, wherever they
// are kept, and the characters of a line as a fixed-pitch font shows them.

#include <cstddef>
#include <string_view>

// One character of a line as a fixed-pitch font shows it: a double-byte
// character takes two cells, a single byte one, a tab runs to the next
// multiple of LogTabCells. A lead byte with nothing after it in its line is
// a character of its own, one cell wide.
struct LogChar {
    std::size_t Bytes;
    std::size_t Cells;
};
constexpr std::size_t LogTabCells = 8;
// The character at byte `pos` (< line.size()) that starts at cell `cell`.
LogChar LogCharAt(std::string_view line, std::size_t pos, std::size_t cell);
std::size_t LogLineCells(std::string_view line);

// The lines, without their breaks.
class LogText {
public:
    virtual std::size_t LineCount() const = 0;
    // Line `index` (< LineCount()). Valid until the next call on the object:
    // a source reading on demand may keep one line only.
    virtual std::string_view Line(std::size_t index) const = 0;

protected:
    ~LogText() = default;
};
