/*
 * Drives a log selection through mouse and key steps and checks what a copy would give. Tables
 * list the steps and the expected text; RunCases plays each case on a new selection and checks
 * after each step that both ends lie on an existing line and at the edge of a character. Further
 * tests use a log without lines, change the lines under a selection, and ask which part of each
 * line is marked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/ui/LogSelection.h"
#include "ShownBytes.h"

namespace {

// Lines handed out one at a time from a buffer of their own, as a source
// that reads on demand would: a step that kept a line across another call
// would read the wrong bytes.
class OneLineAtATime : public LogText {
public:
    explicit OneLineAtATime(std::vector<AnsiString> lines) : lines_(std::move(lines)) {}
    std::size_t LineCount() const override { return lines_.size(); }
    std::string_view Line(std::size_t index) const override {
        shown_.assign(lines_.size() + 1, '#');  // spoils the line handed out before
        // at() throws for a line that is not there, so a read past the last line fails the test.
        shown_ = lines_.at(index);
        return shown_;
    }

private:
    std::vector<AnsiString> lines_;
    // Mutable because Line() is const yet refills it. The view handed out points in here and is
    // good until the next call.
    mutable AnsiString shown_;
};

std::string Show(std::string_view s) { return ShownBytes(s); }

using Move = LogSelection::Move;
enum class Do { Click, ShiftClick, Drag, DoubleClick, Key, ShiftKey, All };
struct Step {
    Do what;
    std::size_t line = 0;
    std::size_t cell = 0;  // the left half of this cell
    Move move = Move::Left;
};
Step Click(std::size_t line, std::size_t cell) { return {Do::Click, line, cell}; }
Step ShiftClick(std::size_t line, std::size_t cell) { return {Do::ShiftClick, line, cell}; }
Step Drag(std::size_t line, std::size_t cell) { return {Do::Drag, line, cell}; }
Step DoubleClick(std::size_t line, std::size_t cell) { return {Do::DoubleClick, line, cell}; }
Step Key(Move move) { return {Do::Key, 0, 0, move}; }
Step ShiftKey(Move move) { return {Do::ShiftKey, 0, 0, move}; }
Step All() { return {Do::All}; }

// The expected text is what is selected after the last step; an empty one also means that the
// selection must report itself empty.
struct Case {
    const char* name;
    std::vector<Step> steps;
    AnsiString copied;
};

void Run(LogSelection& sel, const LogText& text, const Step& s) {
    // PosAt counts in half cells, so 2 * cell is the left half of a cell. 表 in cells 16-17 of the
    // first Japanese line covers half cells 32 to 35: cell 16 gives 32 and stays before it, cell
    // 17 gives 34, past its middle, and lands after it.
    const auto at = [&] { return LogSelection::PosAt(text, s.line, 2 * s.cell); };
    switch (s.what) {
    case Do::Click: sel.Click(text, at(), false); break;
    case Do::ShiftClick: sel.Click(text, at(), true); break;
    case Do::Drag: sel.DragTo(text, at()); break;
    case Do::DoubleClick: sel.DoubleClick(text, at()); break;
    case Do::Key: sel.MoveCaret(text, s.move, false, 2); break;
    case Do::ShiftKey: sel.MoveCaret(text, s.move, true, 2); break;
    case Do::All: sel.SelectAll(text); break;
    }
}

// True when `byte` is where a character of `line` starts, or its end.
bool OnBoundary(std::string_view line, std::size_t byte) {
    // Walks from the start of the line because a trail byte can have the value of a lead byte or
    // of an ASCII character. For 0x81 0x81 0x81 the walk stops at 0, 2 and 3; asked about byte 1
    // it steps to 2, and the answer is false.
    std::size_t pos = 0;
    while (pos < byte) pos += CharLen(line, pos);
    return pos == byte;
}

void RunCases(const std::vector<AnsiString>& lines, const std::vector<Case>& cases) {
    const OneLineAtATime text(lines);
    for (const Case& c : cases) {
        LogSelection sel;
        for (const Step& s : c.steps) {
            Run(sel, text, s);
            for (const LogPos p : {sel.Anchor(), sel.Caret()}) {
                // Guards the indexing of lines in the next check.
                ASSERT_LT(p.line, lines.size()) << c.name;
                EXPECT_TRUE(OnBoundary(lines[p.line], p.byte))
                    << c.name << ": line " << p.line << " byte " << p.byte << " splits a character";
            }
        }
        EXPECT_EQ(Show(sel.SelectedText(text)), Show(c.copied)) << c.name;
        // A selection of nothing but a line break is not empty, since it copies as CR LF.
        EXPECT_EQ(sel.Empty(), c.copied.empty()) << c.name;
    }
}

// Line 0's cells: "OK : R_____  C:\" 0-15, 表示 16-19, "\" 20, ソース 21-26,
// ".txt" 27-30.
const std::vector<AnsiString> japanese = {
    Sjis("OK : R_____  C:\\表示\\ソース.txt"),
    Sjis("ＮＧ : 日本語のファイル名"),  // cells: ＮＧ 0-3, " : " 4-6, 日本語の 7-14, ファイル名 15-24
    "\x81\x81\x81",                      // one double-byte character (0x8181), then a lone lead byte
    "",
    "a\tb",
};

TEST(LogSelectionTest, ClicksDragsAndKeysOverJapaneseLines) {
    RunCases(japanese, {
        {"a click selects nothing", {Click(0, 16)}, ""},
        {"drag over 表示", {Click(0, 16), Drag(0, 20)}, Sjis("表示")},
        {"drag backwards", {Click(0, 20), Drag(0, 16)}, Sjis("表示")},
        {"drag to the left half of 表 stops before it", {Click(0, 15), Drag(0, 16)}, "\\"},
        {"drag to its right half takes it whole", {Click(0, 15), Drag(0, 17)}, Sjis("\\表")},
        {"drag past the end of the line stops at its end", {Click(0, 27), Drag(0, 200)}, ".txt"},
        {"drag over two lines joins them with CR LF", {Click(0, 27), Drag(1, 4)}, Sjis(".txt\r\nＮＧ")},
        {"drag below the last line stays in it, at the mouse's column", {Click(3, 0), Drag(9, 0)}, "\r\n"},
        {"shift-click extends from the anchor", {Click(0, 13), ShiftClick(0, 15), ShiftClick(0, 11)}, "  "},
        {"double click selects a kanji word", {DoubleClick(0, 17)}, Sjis("表示")},
        {"double click selects katakana with its long mark", {DoubleClick(0, 24)}, Sjis("ソース")},
        {"double click selects ASCII letters and underscores", {DoubleClick(0, 7)}, "R_____"},
        {"double click on a backslash selects it alone", {DoubleClick(0, 20)}, "\\"},
        {"double click on blanks selects them", {DoubleClick(0, 12)}, "  "},
        {"double click past the line's end selects its last word", {DoubleClick(1, 40)}, Sjis("名")},
        {"double click then drag selects whole words", {DoubleClick(0, 17), Drag(0, 22)}, Sjis("表示\\ソース")},
        {"double click then drag back keeps the first word", {DoubleClick(0, 22), Drag(0, 17)},
         Sjis("表示\\ソース")},
        {"a click after a double click drags by characters again", {DoubleClick(0, 17), Click(0, 16), Drag(0, 18)},
         Sjis("表")},
        {"shift+right steps over double-byte characters", {Click(0, 16), ShiftKey(Move::Right), ShiftKey(Move::Right)},
         Sjis("表示")},
        {"shift+left", {Click(0, 20), ShiftKey(Move::Left)}, Sjis("示")},
        {"shift+right at a line's end takes its break", {Click(0, 31), ShiftKey(Move::Right)}, "\r\n"},
        {"shift+left at a line's start takes the break before", {Click(1, 0), ShiftKey(Move::Left)}, "\r\n"},
        {"left collapses a selection to its start", {Click(0, 16), Drag(0, 20), Key(Move::Left), ShiftKey(Move::Right)},
         Sjis("表")},
        {"right collapses it to its end", {Click(0, 16), Drag(0, 20), Key(Move::Right), ShiftKey(Move::Right)}, "\\"},
        {"shift+end selects to the end of the line only", {Click(0, 27), ShiftKey(Move::LineEnd)}, ".txt"},
        {"shift+home selects to the start of the line only", {Click(1, 4), ShiftKey(Move::LineStart)}, Sjis("ＮＧ")},
        {"shift+ctrl+end selects to the end of the text", {Click(2, 2), ShiftKey(Move::TextEnd)}, "\x81\r\n\r\na\tb"},
        {"shift+ctrl+home selects to the start of the text", {Click(0, 2), ShiftKey(Move::TextStart)}, "OK"},
        {"shift+down keeps the column", {Click(0, 16), ShiftKey(Move::Down)},
         Sjis("表示\\ソース.txt\r\nＮＧ : 日本語のフ")},
        {"the column survives a short line", {Click(0, 27), Key(Move::Down), Key(Move::Down), ShiftKey(Move::Up),
                                             ShiftKey(Move::Up)},
         Sjis(".txt\r\nＮＧ : 日本語のファイル名\r\n") + "\x81\x81\x81"},
        {"shift+page down moves a page of lines", {Click(0, 0), ShiftKey(Move::PageDown)},
         Sjis("OK : R_____  C:\\表示\\ソース.txt\r\nＮＧ : 日本語のファイル名\r\n")},
        {"shift+page up at the top stays on the first line", {Click(0, 4), ShiftKey(Move::PageUp)}, ""},
        {"ctrl+shift+right: a word and the blanks after it", {Click(0, 0), ShiftKey(Move::WordRight)}, "OK "},
        {"ctrl+shift+right twice: a lone character is a word", {Click(0, 0), ShiftKey(Move::WordRight),
                                                                 ShiftKey(Move::WordRight)},
         "OK : "},
        {"ctrl+shift+left back over blanks to the word before", {Click(0, 13), ShiftKey(Move::WordLeft)},
         "R_____  "},
        {"ctrl+shift+right at a line's end goes to the next line", {Click(1, 25), ShiftKey(Move::WordRight)}, "\r\n"},
        {"a tab is one character", {Click(4, 1), Drag(4, 5)}, "\t"},
        {"select all", {Click(1, 3), All()}, Sjis("OK : R_____  C:\\表示\\ソース.txt\r\nＮＧ : 日本語のファイル名\r\n") +
                                                  "\x81\x81\x81\r\n\r\na\tb"},
    });
}

TEST(LogSelectionTest, LoneLeadBytesAreCharactersOfTheirOwn) {
    const AnsiString hyo = Sjis("表");
    AnsiString wide;
    for (int i = 0; i < 50000; ++i) wide += hyo;  // 100,000 bytes
    const AnsiString loneEnd = AnsiString(99999, 'y') + "\x81";
    // What is left without the first and last characters: cells 2 to 99,998 hold 99,996 / 2 =
    // 49,998 of them.
    AnsiString wideBut2;
    for (int i = 0; i < 49998; ++i) wideBut2 += hyo;
    // Pairs are formed from the start of the line: of three 0x81 bytes the first two are one
    // character and the third stands alone. Cell 99,997 is the right half of the character in
    // cells 99,996-99,997, so a click there goes to its end and leaves one character to select.
    RunCases({"\x81\x81\x81", "a\x81", "\x81", wide, loneEnd}, {
        {"a lead byte takes the byte after it, whatever it is", {Click(0, 0), Drag(0, 1)}, "\x81\x81"},
        {"the lone lead byte at the end", {Click(0, 2), ShiftKey(Move::Right)}, "\x81"},
        {"shift+end over the whole line", {Click(0, 0), ShiftKey(Move::LineEnd)}, "\x81\x81\x81"},
        {"shift+left from the end takes the lone one only", {Click(0, 3), ShiftKey(Move::Left)}, "\x81"},
        {"double click on the lone lead byte", {DoubleClick(0, 2)}, "\x81"},
        {"after a letter", {Click(1, 1), ShiftKey(Move::LineEnd)}, "\x81"},
        {"double click on a line of one lone lead byte", {DoubleClick(2, 0)}, "\x81"},
        {"a line that is one lead byte, and the break before it", {Click(1, 2), Drag(2, 1)}, "\r\n\x81"},
        {"100,000 bytes of kanji dragged over but the ends", {Click(3, 2), Drag(3, 99998)}, wideBut2},
        {"double click on 100,000 bytes of kanji", {DoubleClick(3, 50000)}, wide},
        {"ctrl+shift+right over 100,000 bytes of kanji", {Click(3, 0), ShiftKey(Move::WordRight)}, wide},
        {"shift+end from the middle of a kanji", {Click(3, 99997), ShiftKey(Move::LineEnd)}, hyo},
        {"double click on 99,999 letters before a lone lead byte", {DoubleClick(4, 5)}, AnsiString(99999, 'y')},
        {"the lone lead byte after them", {Click(4, 99999), ShiftKey(Move::LineEnd)}, "\x81"},
        {"down from the end of 100,000 bytes", {Click(3, 100000), ShiftKey(Move::Down)}, "\r\n" + AnsiString(99999, 'y') + "\x81"},
    });
}

TEST(LogSelectionTest, AnEmptyLogHasNothingToSelect) {
    RunCases({}, {});
    const OneLineAtATime none({});
    LogSelection sel;
    sel.SelectAll(none);
    sel.DoubleClick(none, {3, 3});
    sel.DragTo(none, {5, 0});
    for (Move m : {Move::Left, Move::Right, Move::WordLeft, Move::WordRight, Move::Up, Move::Down, Move::PageUp,
                   Move::PageDown, Move::LineStart, Move::LineEnd, Move::TextStart, Move::TextEnd})
        sel.MoveCaret(none, m, true);
    EXPECT_TRUE(sel.Empty());
    EXPECT_EQ(sel.SelectedText(none), "");
}

TEST(LogSelectionTest, ASelectionIsKeptToLinesThatChanged) {
    const OneLineAtATime before({Sjis("表示の行"), "abc"});
    LogSelection sel;
    sel.Click(before, {0, 2}, false);
    sel.DragTo(before, {1, 3});
    ASSERT_EQ(sel.SelectedText(before), Sjis("示の行\r\nabc"));

    // Fewer and shorter lines: the ends fall back to what is there, never
    // inside a character.
    const OneLineAtATime after({Sjis("表示")});
    EXPECT_EQ(sel.SelectedText(after), Sjis("示"));
    const OneLineAtATime split({"x" + Sjis("表示")});  // byte 2 is now inside 表
    // The anchor at byte 2 falls back to 1, where 表 starts. The caret reaches the line's end at 5
    // because reading the selection against the shorter lines left the stored positions alone; had
    // it been moved to byte 4 then, it would now fall back to 3 and give 表 alone.
    EXPECT_EQ(sel.SelectedText(split), Sjis("表示"));
    sel.MoveCaret(split, Move::Right, true);
    EXPECT_EQ(sel.Caret().line, 0u);
    // The caret is already at the end of the text and cannot go right: 1 + 2 + 2 = 5 bytes.
    EXPECT_EQ(sel.Caret().byte, 5u);
}

// What the view paints as selected, line by line.
TEST(LogSelectionTest, EachLineSaysWhatOfItIsSelected) {
    const OneLineAtATime text({"abcd", "", "efgh"});
    LogSelection sel;
    // The anchor ends up below the caret, so InLine has to put the two in order itself.
    sel.Click(text, {2, 2}, false);
    sel.DragTo(text, {0, 1});
    const struct {
        std::size_t line, bytes, from, to;
        bool lineBreak;
    } rows[] = {{0, 4, 1, 4, true}, {1, 0, 0, 0, true}, {2, 4, 0, 2, false}, {3, 4, 0, 0, false}};
    for (const auto& r : rows) {
        const LogSelection::LineSpan span = sel.InLine(r.line, r.bytes);
        EXPECT_EQ(span.from, r.from) << "line " << r.line;
        EXPECT_EQ(span.to, r.to) << "line " << r.line;
        EXPECT_EQ(span.lineBreak, r.lineBreak) << "line " << r.line;
    }
}

}  // namespace
