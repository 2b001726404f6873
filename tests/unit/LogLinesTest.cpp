/*
 * Checks that a log keeps its text byte for byte, cuts it into the right lines and measures them,
 * whether it arrives as added lines, as one text or as the shared blocks of a list walk. Expected
 * values come from a memo control fed the same steps, from a second log given the same text in one
 * piece, or from tables of cases. Most texts are compared in the form Show gives them, so that a
 * stray CR or LF can be read in a failure message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filelist/FileListMaker.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextBlocks.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LogLines.h"
#include "platform/ui/LogSelection.h"
#include "ShownBytes.h"

namespace {

std::vector<AnsiString> AllLines(const LogLines& log) {
    std::vector<AnsiString> lines;
    for (std::size_t i = 0; i < log.LineCount(); ++i) lines.emplace_back(log.Line(i));
    return lines;
}

// CR LF comes out as the four characters \r\n, so expected texts that are compared with its result
// are written with doubled backslashes.
std::string Show(std::string_view s) { return ShownBytes(s); }

enum class Op { Add, Clear, Set };
struct Step {
    Op op;
    AnsiString text;
};

// A case lists the expected lines but not the expected text, because the memo that runs the same
// steps supplies that.
struct JoinCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<AnsiString> lines;
};

// The log's text must stay byte for byte what the memo holds today, so
// that a copy or a WM_GETTEXT reads the same as before.
TEST(LogLinesTest, TextIsWhatTheMemoHoldsAfterTheSameSteps) {
    const AnsiString japanese = Sjis("ＮＧ : 表\\x.txt");  // 表 ends in a 0x5C byte
    // A CR LF goes in front of an added line unless the text is empty or already ends in CR LF; a
    // lone CR or LF is not such an end. Set "a\n" and add "b": the text is a, LF, CR LF, b, so the
    // lines are "a", "", "b". After "list\r\n" the line "more" joins directly and takes the place
    // of the empty last line.
    const JoinCase cases[] = {
        {"lines joined by CR LF", {{Op::Add, "a"}, {Op::Add, "b"}, {Op::Add, "c"}}, {"a", "b", "c"}},
        {"empty line on an empty log adds nothing",
         {{Op::Add, ""}, {Op::Add, "x"}, {Op::Add, ""}, {Op::Add, "y"}},
         {"x", "y"}},
        {"clear drops every line", {{Op::Add, "old"}, {Op::Clear, ""}, {Op::Add, "new"}}, {"new"}},
        {"lines after a set text join it", {{Op::Add, "a"}, {Op::Set, "x\r\ny"}, {Op::Add, "z"}}, {"x", "y", "z"}},
        {"text ending in CR LF takes no second break", {{Op::Set, "list\r\n"}, {Op::Add, "more"}}, {"list", "more"}},
        {"text ending in CR LF shows an empty last line", {{Op::Set, "list\r\n"}}, {"list", ""}},
        {"text ending in a lone LF still gets CR LF", {{Op::Set, "a\n"}, {Op::Add, "b"}}, {"a", "", "b"}},
        {"text ending in a lone CR still gets CR LF", {{Op::Set, "a\r"}, {Op::Add, "b"}}, {"a", "", "b"}},
        {"a line holding CR LF is two lines", {{Op::Add, "a\r\nb"}, {Op::Add, "c"}}, {"a", "b", "c"}},
        {"a line ending in CR LF joins the next directly", {{Op::Add, "a\r\n"}, {Op::Add, "b"}}, {"a", "b"}},
        {"double-byte text with a 0x5C trail byte", {{Op::Add, japanese}, {Op::Add, japanese}}, {japanese, japanese}},
        {"set empty text", {{Op::Add, "a"}, {Op::Set, ""}}, {}},
        {"lines ending in lone breaks",
         {{Op::Add, "a\r"}, {Op::Add, "b\n"}, {Op::Add, "\nc"}, {Op::Add, "\r"}, {Op::Add, "d"}},
         {"a", "", "b", "", "", "c", "", "", "d"}},
        {"lines of every length after a set text",
         {{Op::Set, "head"}, {Op::Add, "1"}, {Op::Add, "22"}, {Op::Add, "333"}, {Op::Add, "4444"},
          {Op::Add, "55555"}, {Op::Add, "666666"}, {Op::Add, "7777777"}, {Op::Add, ""}, {Op::Add, "x"}},
         {"head", "1", "22", "333", "4444", "55555", "666666", "7777777", "x"}},
    };
    // Own blocks of every size: a block boundary must never change a line.
    for (const std::size_t blockBytes : {LogLines::OwnBlockBytes, std::size_t{1}, std::size_t{5}, std::size_t{9}})
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(blockBytes);
        TMemo memo;
        LogLines log(LogLines::MaxTextBytes, blockBytes);
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Op::Add:
                memo.AddLine(step.text);
                // True means that the line was not refused, not that the text grew: an empty line
                // on an empty log returns true as well.
                EXPECT_TRUE(log.AddLine(step.text)) << c.name;
                break;
            case Op::Clear:
                memo.Clear();
                log.Clear();
                break;
            case Op::Set:
                memo.SetMemoText(step.text);
                EXPECT_TRUE(log.SetText(step.text)) << c.name;
                break;
            }
        }
        EXPECT_EQ(Show(log.Text()), Show(memo.Text())) << c.name;
        EXPECT_EQ(log.TextLength(), memo.Text().size()) << c.name;
        EXPECT_EQ(AllLines(log), c.lines) << c.name;
        AnsiString joined;  // each line with its own break gives the text again
        // LineBreak gives the break as it stands in the text, and nothing for a last line without
        // one: "list\r\n" is "list" with CR LF, then "" with nothing.
        for (std::size_t i = 0; i < log.LineCount(); ++i) joined += AnsiString(log.Line(i)) + AnsiString(log.LineBreak(i));
        EXPECT_EQ(Show(joined), Show(log.Text())) << c.name;
    }
}

struct SplitCase {
    const char* name;
    AnsiString text;
    std::vector<AnsiString> lines;
};

TEST(LogLinesTest, AdoptedTextIsCutAtEveryKindOfBreak) {
    // CR LF is one break, and a CR or LF outside such a pair is a break of its own. In "\r\r\n\n"
    // the breaks are CR, CR LF and LF, and three breaks make four empty lines. Empty text is the
    // exception with no line at all. A lead byte before a break must not swallow the CR or LF as
    // its trail byte.
    const SplitCase cases[] = {
        {"empty text has no line", "", {}},
        {"one line without a break", "a", {"a"}},
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"final CR LF gives an empty last line", "a\r\nb\r\n", {"a", "b", ""}},
        {"lone LF and lone CR", "a\nb\rc", {"a", "b", "c"}},
        {"CR then CR LF are two breaks", "a\r\r\nb", {"a", "", "b"}},
        {"LF then CR are two breaks", "a\n\rb", {"a", "", "b"}},
        {"only breaks", "\r\r\n\n", {"", "", "", ""}},
        {"lead byte before CR LF stays in its line", "x\x81\r\ny", {"x\x81", "y"}},
        {"lead byte before a lone LF stays in its line", "x\x81\ny", {"x\x81", "y"}},
        {"lead byte at the very end", "x\x81", {"x\x81"}},
        {"Japanese lines", Sjis("表示\r\nｶﾅ\r\n"), {Sjis("表示"), Sjis("ｶﾅ"), ""}},
    };
    for (const SplitCase& c : cases) {
        LogLines log;
        ASSERT_TRUE(log.SetText(c.text)) << c.name;
        EXPECT_EQ(Show(log.Text()), Show(c.text)) << c.name;
        EXPECT_EQ(AllLines(log), c.lines) << c.name;
        // Copied whole, the lines come back with CR LF between them.
        LogSelection all;
        all.SelectAll(log);
        AnsiString joined;
        // The break goes before each line but the first, so a final empty line still leaves a CR
        // LF at the end. "a\nb\rc" is copied with CR LF between its lines, while Text() keeps the
        // lone breaks.
        for (std::size_t i = 0; i < c.lines.size(); ++i) joined += (i ? "\r\n" : "") + c.lines[i];
        EXPECT_EQ(Show(all.SelectedText(log)), Show(joined)) << c.name;
    }
}

TEST(LogLinesTest, AdoptsTheTextsBufferAndEndsItAtAZeroByte) {
    // Long enough to need a buffer on the heap; a short string may be kept inside the string
    // object, and its address would change on a move.
    AnsiString list(100000, 'x');
    list += "\r\nlast";
    // Taken after the append, which may move the characters to a larger buffer.
    const char* buffer = list.data();
    LogLines log;
    ASSERT_TRUE(log.SetText(std::move(list)));
    EXPECT_EQ(log.Line(0).data(), buffer);
    EXPECT_EQ(log.LineCount(), 2u);

    LogLines cut;
    // The length of 9 carries the string past its zero byte; built from the literal alone it would
    // end there, and the log's own cut would not be tested.
    ASSERT_TRUE(cut.SetText(AnsiString("a\r\nb\0c\r\nd", 9)));
    EXPECT_EQ(Show(cut.Text()), "a\\r\\nb");
    EXPECT_EQ(AllLines(cut), (std::vector<AnsiString>{"a", "b"}));
    ASSERT_TRUE(cut.AddLine(std::string_view("x\0y", 3)));
    EXPECT_EQ(Show(cut.Text()), "a\\r\\nb\\r\\nx");
}

// Rows go in one at a time, and a row longer than blockBytes stays in one piece: with a size of 1
// each row gets a block of its own.
std::shared_ptr<const TextBlocks> BlocksOf(std::size_t blockBytes, const std::vector<AnsiString>& rows) {
    auto blocks = std::make_shared<TextBlocks>(blockBytes);
    for (const AnsiString& row : rows) blocks->AppendRow(row);
    return blocks;
}

// Whether every line lies inside the blocks, where the list put it (an
// empty line has no bytes to lie anywhere).
bool LinesAreInBlocks(const LogLines& log, const TextBlocks& blocks) {
    // Views into the blocks themselves, so comparing addresses tells a shared line from a copy
    // with the same bytes.
    const std::vector<std::string_view> pieces = blocks.Pieces();
    for (std::size_t i = 0; i < log.LineCount(); ++i) {
        const std::string_view line = log.Line(i);
        if (line.empty()) continue;
        bool inside = false;
        for (std::string_view p : pieces)
            inside = inside || (line.data() >= p.data() && line.data() + line.size() <= p.data() + p.size());
        if (!inside) return false;
    }
    return true;
}

// Everything a view reads of the lines: each line and its break, widths,
// the text and what a copy of all of it gives.
void ExpectSameLines(LogLines& log, LogLines& whole, const char* name) {
    EXPECT_EQ(AllLines(log), AllLines(whole)) << name;
    // The loop below indexes both logs, so it must not run when the counts differ. A failed ASSERT
    // returns from this helper only; the calling test goes on.
    ASSERT_EQ(log.LineCount(), whole.LineCount()) << name;
    for (std::size_t i = 0; i < log.LineCount(); ++i)
        EXPECT_EQ(Show(log.LineBreak(i)), Show(whole.LineBreak(i))) << name << " line " << i;
    EXPECT_EQ(log.MaxLineCells(), whole.MaxLineCells()) << name;
    EXPECT_EQ(log.TextLength(), whole.TextLength()) << name;
    EXPECT_EQ(Show(log.Text()), Show(whole.Text())) << name;
    LogSelection all, wholeAll;
    all.SelectAll(log);
    wholeAll.SelectAll(whole);
    EXPECT_EQ(Show(all.SelectedText(log)), Show(wholeAll.SelectedText(whole))) << name;
}

struct BlocksCase {
    const char* name;
    std::size_t blockBytes;
    std::vector<AnsiString> rows;
    bool shared;  // the lines stay in the blocks; else the log holds a copy
};

TEST(LogLinesTest, SharedBlocksGiveTheLinesOfTheSameTextSetWhole) {
    const AnsiString hyo = Sjis("表");
    // Lines can stay in the blocks when each block ends in a complete break and no zero byte cuts
    // the text. "a\r" and "\nb\r\n" split one CR LF: read apart they would give two breaks and an
    // extra empty line, so the log has to hold a copy. A line running over two blocks needs one
    // too, since Line() hands out a single view.
    const BlocksCase cases[] = {
        {"rows of a list in small blocks", 24, {"\"a\",\"a\",,A\r\n", "\"" + hyo + "\",\"" + hyo + "\",,H\r\n", "x\ty\r\n"}, true},
        {"a block of its own for each row", 1, {"first\r\n", "\r\n", "last\r\n"}, true},
        {"one large block", TextBlocks::DefaultBlockBytes, {"a\r\n", "b\r\n"}, true},
        {"lone LF and lone CR ending blocks", 1, {"a\n", "b\r", "c\r\n"}, true},
        {"no blocks", 8, {}, true},
        {"CR ending a block, LF starting the next", 2, {"a\r", "\nb\r\n"}, false},
        {"a line across two blocks", 2, {"ab", "cd\r\n"}, false},
        {"a last block without a break", 4, {"a\r\n", "bcde"}, false},
        {"a zero byte ends the text", 4, {"a\r\n", AnsiString("b\0c\r\n", 5), "d\r\n"}, false},
    };
    for (const BlocksCase& c : cases) {
        const std::shared_ptr<const TextBlocks> blocks = BlocksOf(c.blockBytes, c.rows);
        LogLines log, whole;
        ASSERT_TRUE(log.SetBlocks(blocks)) << c.name;
        ASSERT_TRUE(whole.SetText(blocks->Joined())) << c.name;
        ExpectSameLines(log, whole, c.name);
        if (log.LineCount() != 0) {
            EXPECT_EQ(LinesAreInBlocks(log, *blocks), c.shared) << c.name;
        }

        // Lines added after it join it as they join a text set whole.
        for (const char* line : {"added", "", "more\r\nlines"}) {
            // After a list that ends in a break, "added" fills the empty last line; after "bcde" a
            // CR LF comes first; with no blocks it becomes the first line.
            EXPECT_TRUE(log.AddLine(line)) << c.name;
            EXPECT_TRUE(whole.AddLine(line)) << c.name;
        }
        ExpectSameLines(log, whole, c.name);
    }
}

TEST(LogLinesTest, AWalksListIsSharedLineForLineAndLetGoWithTheText) {
    FakeFileSystem fs;
    fs.AddFolder("E:\\out");
    fs.AddFolder("D:\\w");
    for (int d = 0; d < 5; ++d) {
        const AnsiString folder = "D:\\w\\" + Sjis("表") + IntToStr(d);
        fs.AddFolder(folder, fileattr::Hidden);
        for (int f = 0; f < 20; ++f) fs.AddFile(folder + "\\file" + IntToStr(f) + ".txt", fileattr::Archive);
    }
    RunEvents events;
    FileListOutcome outcome = CreateFileList(fs, events, ListKind::Absolute, "D:\\w", "E:\\out\\l.csv", 256);
    // The list has to cross many block ends, or the sharing would hardly be tested.
    ASSERT_GT(outcome.List.Pieces().size(), 10u);
    auto blocks = std::make_shared<const TextBlocks>(std::move(outcome.List));
    const std::weak_ptr<const TextBlocks> held = blocks;

    LogLines log, whole;
    // Moving the pointer in leaves the log as the sole owner, which the expiry check at the end
    // depends on.
    ASSERT_TRUE(log.SetBlocks(std::move(blocks)));
    ASSERT_TRUE(whole.SetText(fs.Content("E:\\out\\l.csv")));
    ASSERT_FALSE(held.expired()) << "the log keeps the blocks it shows";
    EXPECT_TRUE(LinesAreInBlocks(log, *held.lock()));
    // 21 is a folder's own row plus its 20 files, so the sum is 1 + 1 + 105 + 1 = 108.
    EXPECT_EQ(log.LineCount(), 1 + 1 + 5 * 21 + 1u);  // header, ".", the rows, the empty line after the last
    ExpectSameLines(log, whole, "walk");

    log.SetText("next");
    EXPECT_TRUE(held.expired()) << "a new text lets the blocks go";
}

struct CellsCase {
    const char* name;
    AnsiString line;
    std::size_t cells;
};

TEST(LogLinesTest, WidthCountsCellsOfAFixedPitchFont) {
    // In "a\tb" the tab follows one cell and fills up to eight, so "b" is the ninth. After eight
    // digits the tab already stands on a stop and takes eight more, giving 16. A tab after a lead
    // byte is its trail byte, so the pair is one character of two cells.
    const CellsCase cases[] = {
        {"ASCII", "abc", 3},
        {"double-byte characters take two cells", Sjis("表示"), 4},
        {"half-width katakana take one", Sjis("ｶﾅ"), 2},
        {"tab runs to the next multiple of eight", "a\tb", 9},
        {"tab after a double-byte character", Sjis("表") + "\t", 8},
        {"tab on a tab stop takes eight", "12345678\t", 16},
        {"lone lead byte at the end is one cell", "ab\x81", 3},
        {"lead byte takes the byte after it, even a tab", "\x81\t", 2},
    };
    for (const CellsCase& c : cases) {
        EXPECT_EQ(LogLineCells(c.line), c.cells) << c.name;
        LogLines log;
        log.SetText("x\r\n" + c.line + "\r\n");
        // The "x" line is one cell wide, hence the lower bound of 1.
        EXPECT_EQ(log.MaxLineCells(), std::max<std::size_t>(c.cells, 1)) << c.name;
    }

    // The byte after the line is there in memory but not in the line.
    const char bytes[] = "a\x81\x40";
    const std::string_view line(bytes, 2);
    EXPECT_EQ(LogCharAt(line, 1, 1).Bytes, 1u);
    EXPECT_EQ(LogCharAt(std::string_view(bytes, 3), 1, 1).Bytes, 2u);
}

TEST(LogLinesTest, WidestLineFollowsEveryChange) {
    LogLines log;
    log.AddLine("12345");
    log.AddLine("12");
    EXPECT_EQ(log.MaxLineCells(), 5u);
    // The last line grows when the next line comes after an ending CR LF.
    log.AddLine("\r\n");
    // The line before was itself a CR LF, so the text ends in a break. This one fills the empty
    // last line, whose width goes from 0 to 7.
    log.AddLine("1234567");
    EXPECT_EQ(log.MaxLineCells(), 7u);
    log.SetText("abc\r\nab");
    EXPECT_EQ(log.MaxLineCells(), 3u);
    log.Clear();
    EXPECT_EQ(log.MaxLineCells(), 0u);
    EXPECT_EQ(log.LineCount(), 0u);
    EXPECT_EQ(log.TextLength(), 0u);
}

TEST(LogLinesTest, LongLinesAndLoneLeadBytes) {
    const AnsiString hyo = Sjis("表");
    AnsiString wide;
    for (int i = 0; i < 50000; ++i) wide += hyo;  // 100,000 bytes
    const AnsiString ascii(100000, 'x');
    const AnsiString loneLead = AnsiString(99999, 'y') + "\x81";

    LogLines log;
    ASSERT_TRUE(log.AddLine(wide));
    ASSERT_TRUE(log.AddLine(loneLead));
    ASSERT_TRUE(log.AddLine(ascii));
    ASSERT_TRUE(log.AddLine("\x81"));
    ASSERT_TRUE(log.AddLine("end"));
    ASSERT_EQ(log.LineCount(), 5u);
    EXPECT_EQ(log.Line(0), wide);
    EXPECT_EQ(log.Line(1), loneLead);
    EXPECT_EQ(log.Line(2), ascii);
    EXPECT_EQ(log.Line(3), "\x81");
    EXPECT_EQ(log.Line(4), "end");
    EXPECT_EQ(log.MaxLineCells(), 100000u);
    EXPECT_EQ(log.TextLength(), 300000u + 1 + 3 + 4 * 2);

    // Adopted as one text, the same lines.
    LogLines adopted;
    // In one text the lone lead bytes stand right before a CR LF, which the cut must still find.
    ASSERT_TRUE(adopted.SetText(AnsiString(log.Text())));
    EXPECT_EQ(AllLines(adopted), AllLines(log));
    EXPECT_EQ(adopted.MaxLineCells(), 100000u);
}

TEST(LogLinesTest, AMillionEmptyLines) {
    const std::size_t million = 1000000;
    AnsiString breaks;
    for (std::size_t i = 0; i < million; ++i) breaks += "\r\n";

    LogLines log;
    ASSERT_TRUE(log.SetText(breaks));
    ASSERT_EQ(log.LineCount(), million + 1);
    for (std::size_t i = 0; i < log.LineCount(); ++i) {
        if (!log.Line(i).empty()) {
            ADD_FAILURE() << "line " << i << " is not empty";
            break;
        }
    }
    EXPECT_EQ(log.TextLength(), 2 * million);
    EXPECT_EQ(log.MaxLineCells(), 0u);
    LogSelection all;
    all.SelectAll(log);
    EXPECT_EQ(all.SelectedText(log), breaks);

    LogLines bare;
    ASSERT_TRUE(bare.SetText(AnsiString(million, '\n')));
    EXPECT_EQ(bare.LineCount(), million + 1);
    LogSelection lastTwo;
    // Starts on the last line but one, so the selection holds a single break, copied as CR LF
    // although the text has a lone LF there.
    lastTwo.Click(bare, {million - 1, 0}, false);
    lastTwo.MoveCaret(bare, LogSelection::Move::TextEnd, true);
    EXPECT_EQ(lastTwo.SelectedText(bare), "\r\n");

    // Added one by one to an empty log they add nothing, as in the memo.
    LogLines added;
    for (std::size_t i = 0; i < million; ++i) added.AddLine("");
    EXPECT_EQ(added.LineCount(), 0u);
    EXPECT_EQ(added.TextLength(), 0u);
}

TEST(LogLinesTest, AMillionAddedLinesInOrder) {
    const std::size_t million = 1000000;
    LogLines log;
    for (std::size_t i = 0; i < million; ++i) log.AddLine("OK : R_____  C:\\" + std::to_string(i));
    ASSERT_EQ(log.LineCount(), million);
    // The stride samples eleven lines, from 0 to 999,910; the last line is checked on its own
    // below.
    for (std::size_t i = 0; i < million; i += 99991)
        EXPECT_EQ(log.Line(i), "OK : R_____  C:\\" + std::to_string(i));
    EXPECT_EQ(log.Line(million - 1), "OK : R_____  C:\\999999");
    EXPECT_EQ(log.MaxLineCells(), std::string("OK : R_____  C:\\999999").size());
}

TEST(LogLinesTest, TextBeyondTheLimitIsRefusedAndTheOldOneStays) {
    LogLines log(10);
    ASSERT_TRUE(log.SetText("0123456789"));  // exactly the limit
    EXPECT_FALSE(log.SetText("0123456789A"));
    EXPECT_EQ(log.Text(), "0123456789");

    ASSERT_TRUE(log.SetText("abcd"));
    EXPECT_TRUE(log.AddLine("efgh"));  // 4 + 2 + 4
    // Would need 10 + 2 + 1 = 13 bytes.
    EXPECT_FALSE(log.AddLine("i"));
    EXPECT_EQ(Show(log.Text()), "abcd\\r\\nefgh");
    EXPECT_EQ(log.LineCount(), 2u);
}

}  // namespace
