#pragma once
// The lines of the log view: the whole text held once, in code page 932
// bytes exactly as an edit control would hold it, plus the offset where
// each line starts. A million-line list costs its bytes and four bytes a
// line, and a text handed over with std::move is never copied.
//
// Lines are cut at CR LF, at a lone CR and at a lone LF. A break at the
// very end starts a last, empty line (an edit control shows one there);
// the empty text has no line at all. Lines are selected whole: an anchor
// line and a caret line, the selection being every line between them.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text/AnsiText.h"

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

class LogLines {
public:
    // The most text the lines take: line numbers and the UTF-16 length of
    // the whole text must fit the 32-bit values of scroll bars and window
    // messages.
    static constexpr std::size_t MaxTextBytes = 0x7FFFFFFE;
    explicit LogLines(std::size_t maxTextBytes = MaxTextBytes) : maxBytes_(maxTextBytes) {}

    void Clear();
    // Appends a line as the log's memo always has: after a line break,
    // unless the text is empty or already ends with CR LF (so an empty line
    // added to an empty log adds nothing). A line that would take the text
    // past its limit is refused (false) and nothing changes.
    bool AddLine(std::string_view line);
    // Takes over `text` without copying it (pass it with std::move). A text
    // beyond the limit is refused (false) and the old one stays. Both cut
    // at a zero byte, where an edit control's text would end.
    bool SetText(AnsiString text);

    std::size_t LineCount() const { return starts_.size(); }
    // Line `index` (< LineCount()) without its line break. Valid until the
    // next change.
    std::string_view Line(std::size_t index) const;
    // Width in cells of the widest line (LogCharAt).
    std::size_t MaxLineCells() const { return maxCells_; }
    // The whole text as held: lines with their own breaks.
    std::string_view Text() const { return text_; }
    std::size_t TextLength() const { return text_.size(); }

    bool HasSelection() const { return selected_; }
    std::size_t Anchor() const { return anchor_; }
    std::size_t Caret() const { return caret_; }
    std::size_t SelectionFirst() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t SelectionLast() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool IsSelected(std::size_t line) const {
        return selected_ && line >= SelectionFirst() && line <= SelectionLast();
    }
    // Line numbers past the last line are taken as the last line; on an
    // empty log nothing is selected.
    void SelectLine(std::size_t line);
    // Moves the caret to `line` keeping the anchor (Shift+click, Shift+key);
    // without a selection the anchor is the caret line before the move.
    void ExtendSelection(std::size_t line);
    void SelectAll();
    void ClearSelection() { selected_ = false; }
    // The selected lines with CR LF between them (none after the last).
    AnsiString SelectedText() const;

private:
    void Reset();

    std::size_t maxBytes_;
    AnsiString text_;
    std::vector<std::uint32_t> starts_;
    std::size_t maxCells_ = 0;
    std::size_t lastCells_ = 0;  // of the last line, which may still grow
    bool selected_ = false;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
};
