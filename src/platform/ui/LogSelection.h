#pragma once
// The selection of the log view, as a read-only edit box has it: an anchor
// and a caret, each a line and a byte offset in it that never falls inside
// a double-byte character of code page 932. Characters are those of
// LogCharAt, stepped from the start of the line, so a lone lead byte is a
// character of its own and a trail byte is never taken for a lead.
//
// It holds no text: every step is handed the lines it works on (LogText),
// so lines held whole and lines read on demand select alike. Positions are
// kept to the lines each step is given, should they have changed between.

#include <cstddef>
#include <string_view>

#include "platform/text/AnsiText.h"
#include "platform/ui/LogText.h"

struct LogPos {
    std::size_t line = 0;
    std::size_t byte = 0;
    friend bool operator==(LogPos a, LogPos b) { return a.line == b.line && a.byte == b.byte; }
    friend bool operator!=(LogPos a, LogPos b) { return !(a == b); }
    friend bool operator<(LogPos a, LogPos b) { return a.line != b.line ? a.line < b.line : a.byte < b.byte; }
};

class LogSelection {
public:
    enum class Move {
        Left, Right, WordLeft, WordRight,  // Ctrl+Left/Right: to the start of a word
        Up, Down, PageUp, PageDown,        // keep the caret's column
        LineStart, LineEnd, TextStart, TextEnd,
    };

    LogPos Anchor() const { return anchor_; }
    LogPos Caret() const { return caret_; }
    LogPos First() const { return anchor_ < caret_ ? anchor_ : caret_; }
    LogPos Last() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool Empty() const { return anchor_ == caret_; }

    // What of line `index`, `lineBytes` long, is selected: bytes [from, to),
    // and whether the break after it is too.
    struct LineSpan {
        std::size_t from = 0;
        std::size_t to = 0;
        bool lineBreak = false;
    };
    LineSpan InLine(std::size_t index, std::size_t lineBytes) const;

    // Caret and anchor at the start of the text, nothing selected.
    void Reset();

    // The position a click at half-cell `halfCell` of line `line` puts the
    // caret at: before the character under it when the click is in that
    // character's left half, else after it (half-cells: a single-byte
    // character is two wide, a double-byte one four).
    static LogPos PosAt(const LogText& text, std::size_t line, std::size_t halfCell);
    // The cell where the character at `byte` starts (the line's width at its end).
    static std::size_t CellOf(std::string_view line, std::size_t byte);

    // A click puts the caret there and, unless `extend` (Shift), the anchor.
    void Click(const LogText& text, LogPos at, bool extend);
    // Selects the word at `at`; a drag that follows selects by words.
    void DoubleClick(const LogText& text, LogPos at);
    // The mouse moved with the button down: the caret follows it.
    void DragTo(const LogText& text, LogPos at);
    // A key's move of the caret; `extend` (Shift) keeps the anchor. The page
    // keys move `pageLines` lines.
    void MoveCaret(const LogText& text, Move move, bool extend, std::size_t pageLines = 1);
    void SelectAll(const LogText& text);

    // The selected text, with CR LF between its lines.
    AnsiString SelectedText(const LogText& text) const;

private:
    LogPos Fit(const LogText& text, LogPos at) const;
    void SetGoal(const LogText& text);

    LogPos anchor_, caret_;
    // After a double click, the word it selected: a drag then grows the
    // selection a word at a time from it.
    bool byWords_ = false;
    LogPos wordFirst_, wordLast_;
    // The column Up and Down keep, in cells.
    std::size_t goalCell_ = 0;
};
