/*
 * Pins down how command-line arguments turn into option settings. A table case starts from a fresh
 * record, passes its arguments one after another to ApplySwitch and hands the result to its own
 * small check. Separate tests cover the defaults, column values that are not numbers, the matching
 * of flag names and double-byte text around the conversion separator. A second table sends the
 * same argument down two ways, the search for path ranges in UTF-16 and ApplySwitch in code page
 * 932, and requires both to find the same paths. A change to the switch syntax therefore has to be
 * made in both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "settings/OptionSet.h"
#include "settings/Switches.h"

namespace {

// Used both for a reset record and for arguments that must have no effect. Columns count from 0,
// so -1 cannot be a real one and stands for "not set".
void ExpectDefaults(const OptionSet& o) {
    EXPECT_EQ(o.ListType, ListKind::Automatic);
    EXPECT_EQ(o.FileColumn, -1);
    EXPECT_EQ(o.AtbColumn, -1);
    EXPECT_FALSE(o.AutoQuit);
    EXPECT_TRUE(o.HasHeader);
    EXPECT_EQ(o.BasePath, "");
    EXPECT_EQ(o.SrcPath, "");
    EXPECT_EQ(o.ConvPath, "");
    EXPECT_EQ(o.ListFile, "");
    EXPECT_EQ(o.ListFolder, "");
    const AttributesSet& a = *o.Attributes;
    for (AttributePolicy p : {a.ReadOnly, a.Hidden, a.System, a.Archive, a.Compressed, a.Encrypted})
        EXPECT_EQ(p, AttributePolicy::RestoreFromList);
}

TEST(OptionSetTest, NewRecordAndResetRecordHoldTheDefaults) {
    OptionSet fresh;
    ExpectDefaults(fresh);

    OptionSet used;
    // The address is noted before the changes and compared after the reset, so a pointer to the
    // policies taken earlier still points at the live record.
    const AttributesSet* owned = used.Attributes.get();
    // Each value set here differs from its default, so one that SetDefaults missed would fail the
    // check. Of the six policies, two are changed.
    used.ListType = ListKind::Relative;
    used.FileColumn = 4;
    used.AtbColumn = 7;
    used.AutoQuit = true;
    used.HasHeader = false;
    used.BasePath = "D:\\b";
    used.SrcPath = "C:\\s";
    used.ConvPath = "D:\\c";
    used.ListFile = "x.csv";
    used.ListFolder = "D:\\work";
    used.Attributes->ReadOnly = AttributePolicy::AllOn;
    used.Attributes->Encrypted = AttributePolicy::AllOff;
    used.SetDefaults();
    ExpectDefaults(used);
    EXPECT_EQ(used.Attributes.get(), owned) << "the policies record is reset in place, never replaced";
}

// The state a case expects after its arguments; unset members keep defaults.
struct SwitchCase {
    const char* name;
    std::vector<const char*> args;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*expect)(const OptionSet&);
};

class SwitchTable : public ::testing::TestWithParam<SwitchCase> {};

// One record takes all arguments of a case, so later ones act on what earlier ones left: "/b:X"
// and then "/B:" ends with an empty base path.
TEST_P(SwitchTable, AppliesArgumentsLeftToRight) {
    OptionSet o;
    for (const char* a : GetParam().args) ApplySwitch(a, o);
    GetParam().expect(o);
}

// Flags are looked for after the first slash and need only begin with the name, so "/quiet" and
// "x/q" both count as q; switches with a value must start with the slash. For conversions ">"
// means old>new and "<" means new<old, and ">" is preferred: "A<B>C" splits into "A<B" and "C".
// Columns are typed from 1 and stored from 0, so "/f:3" gives 2, "$10" (hex 16) gives 15, and
// "/f:0" lands on -1, the value for "not set".
const SwitchCase kSwitchCases[] = {
    {"UpperAndLowerQuit", {"/Q"}, [](const OptionSet& o) { EXPECT_TRUE(o.AutoQuit); }},
    {"FlagWithTrailingText", {"/quiet", "/hdr"}, [](const OptionSet& o) { EXPECT_TRUE(o.AutoQuit); EXPECT_FALSE(o.HasHeader); }},
    {"FlagAfterOtherText", {"x/q"}, [](const OptionSet& o) { EXPECT_TRUE(o.AutoQuit); }},
    {"ListTypeAbsoluteAnyCase", {"/M:a"}, [](const OptionSet& o) { EXPECT_EQ(o.ListType, ListKind::Absolute); }},
    {"ListTypeRelativeAnyCase", {"/m:r"}, [](const OptionSet& o) { EXPECT_EQ(o.ListType, ListKind::Relative); }},
    {"ListTypeLongerWord", {"/m:Abs"}, [](const OptionSet& o) { EXPECT_EQ(o.ListType, ListKind::Absolute); }},
    {"FlagNameCutShort", {"/m:"}, [](const OptionSet& o) { EXPECT_EQ(o.ListType, ListKind::Automatic); }},
    {"ValueSwitchMustStartWithSlash", {"x/b:D:\\base"}, [](const OptionSet& o) { EXPECT_EQ(o.BasePath, ""); }},
    {"BasePath", {"/b:D:\\backup"}, [](const OptionSet& o) { EXPECT_EQ(o.BasePath, "D:\\backup"); }},
    {"BasePathEmptied", {"/b:X", "/B:"}, [](const OptionSet& o) { EXPECT_EQ(o.BasePath, ""); }},
    {"ConversionGreater", {"/c:C:\\old>D:\\new"}, [](const OptionSet& o) { EXPECT_EQ(o.SrcPath, "C:\\old"); EXPECT_EQ(o.ConvPath, "D:\\new"); }},
    {"ConversionLess", {"/c:D:\\new<C:\\old"}, [](const OptionSet& o) { EXPECT_EQ(o.SrcPath, "C:\\old"); EXPECT_EQ(o.ConvPath, "D:\\new"); }},
    {"ConversionSeparatorLastIgnored", {"/c:C:\\old>"}, [](const OptionSet& o) { EXPECT_EQ(o.SrcPath, ""); EXPECT_EQ(o.ConvPath, ""); }},
    {"ConversionEmptySource", {"/c:>D:\\new"}, [](const OptionSet& o) { EXPECT_EQ(o.SrcPath, ""); EXPECT_EQ(o.ConvPath, "D:\\new"); }},
    {"ConversionGreaterWinsOverEarlierLess", {"/c:A<B>C"}, [](const OptionSet& o) { EXPECT_EQ(o.SrcPath, "A<B"); EXPECT_EQ(o.ConvPath, "C"); }},
    {"ConversionWithoutSeparator", {"/c:abc"}, [](const OptionSet& o) { EXPECT_EQ(o.SrcPath, ""); }},
    {"PolicyUpper", {"/s:RH"}, [](const OptionSet& o) { EXPECT_EQ(o.Attributes->ReadOnly, AttributePolicy::AllOn); EXPECT_EQ(o.Attributes->Hidden, AttributePolicy::AllOn); EXPECT_EQ(o.Attributes->System, AttributePolicy::RestoreFromList); }},
    {"PolicyLowerWithComma", {"/S:r,h"}, [](const OptionSet& o) { EXPECT_EQ(o.Attributes->ReadOnly, AttributePolicy::AllOn); EXPECT_EQ(o.Attributes->Hidden, AttributePolicy::AllOn); }},
    {"PolicyNoLetters", {"/s:xyz"}, [](const OptionSet& o) { EXPECT_EQ(o.Attributes->ReadOnly, AttributePolicy::RestoreFromList); EXPECT_EQ(o.Attributes->Encrypted, AttributePolicy::RestoreFromList); }},
    {"PolicyAllSix", {"/i:rhsace"}, [](const OptionSet& o) { const auto& a = *o.Attributes; for (auto p : {a.ReadOnly, a.Hidden, a.System, a.Archive, a.Compressed, a.Encrypted}) EXPECT_EQ(p, AttributePolicy::Unchanged); }},
    {"LaterPolicyWins", {"/s:R", "/r:R"}, [](const OptionSet& o) { EXPECT_EQ(o.Attributes->ReadOnly, AttributePolicy::AllOff); }},
    {"ColumnOffsetOne", {"/f:3", "/a:4"}, [](const OptionSet& o) { EXPECT_EQ(o.FileColumn, 2); EXPECT_EQ(o.AtbColumn, 3); }},
    {"ColumnZeroMeansNotSet", {"/f:0"}, [](const OptionSet& o) { EXPECT_EQ(o.FileColumn, -1); }},
    {"ColumnNegativeStoredUnchecked", {"/f:-5"}, [](const OptionSet& o) { EXPECT_EQ(o.FileColumn, -6); }},
    {"ColumnHexAndBlanks", {"/f:$10", "/a:  0x2"}, [](const OptionSet& o) { EXPECT_EQ(o.FileColumn, 15); EXPECT_EQ(o.AtbColumn, 1); }},
    {"UnknownIgnored", {"/z", "extra", "", "\"", "/"}, [](const OptionSet& o) { ExpectDefaults(o); }},
    {"WorkedExample", {"/m:R", "/b:D:\\backup", "/i:A", "/s:R", "/f:2", "/a:4", "/q"}, [](const OptionSet& o) {
         EXPECT_EQ(o.ListType, ListKind::Relative); EXPECT_EQ(o.BasePath, "D:\\backup"); EXPECT_EQ(o.Attributes->Archive, AttributePolicy::Unchanged);
         EXPECT_EQ(o.Attributes->ReadOnly, AttributePolicy::AllOn); EXPECT_EQ(o.FileColumn, 1); EXPECT_EQ(o.AtbColumn, 3); EXPECT_TRUE(o.AutoQuit);
         // These two were named by no argument and must still hold their defaults.
         EXPECT_TRUE(o.HasHeader); EXPECT_EQ(o.Attributes->Hidden, AttributePolicy::RestoreFromList); }},
};

// The case name becomes part of the test's name, so it must be unique within the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Switches, SwitchTable, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnSwitchTest, NonIntegerValueRaisesConversionErrorAndKeepsTarget) {
    // Covers a word, no value, a number with text after it, a blank, a number too large for 32
    // bits and a lone lead byte.
    for (const char* bad : {"/a:abc", "/a:", "/a:1x", "/a: ", "/a:99999999999", "/a:\x81"}) {
        OptionSet o;
        // A value other than the default -1, so that a reset would be noticed as well as a
        // half-converted number.
        o.AtbColumn = 5;
        try {
            ApplySwitch(bad, o);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const EConvertError& e) {
            // Drops the three characters "/a:". The message quotes the value as it was typed: "/a:
            // " must be reported with its blank, and "/a:" as an empty pair of quotes.
            const AnsiString value = AnsiString(bad).substr(3);
            EXPECT_EQ(e.Message, "'" + value + "'" + Sjis(" は整数ではありません")) << bad;
        }
        EXPECT_EQ(o.AtbColumn, 5) << bad;
    }
}

TEST(FlagSwitchTest, NameComparedOnlyAfterFirstSlash) {
    EXPECT_FALSE(MatchFlagSwitch("q", "q"));
    EXPECT_FALSE(MatchFlagSwitch("/", "q"));
    // What follows the first slash is "b/q". It begins with "b", and the "q" behind the second
    // slash is not considered.
    EXPECT_TRUE(MatchFlagSwitch("a/b/q", "b"));
    EXPECT_FALSE(MatchFlagSwitch("a/b/q", "q"));
    // The argument ends before the name does, which is no match. This is why "/m:" leaves the list
    // type alone.
    EXPECT_FALSE(MatchFlagSwitch("/m", "m:A"));
}

TEST(ConversionSwitchTest, SeparatorIsNeverATrailByte) {
    // 0x83 0x3E is one double-byte character whose second byte is ">".
    OptionSet o;
    // The ">" after the lead byte is skipped with it, which leaves no separator, so nothing is
    // stored. In the literal, ">" also ends the hex escape; a letter from a to f there would be
    // read as part of the number.
    ApplySwitch("/c:\x83>x", o);
    EXPECT_EQ(o.SrcPath, "");
    // The first ">" belongs to the character before it, so the split falls on the second.
    ApplySwitch("/c:\x83>a>b", o);
    EXPECT_EQ(o.SrcPath, "\x83>a");
    EXPECT_EQ(o.ConvPath, "b");
}

// Where an argument's paths lie, found on its UTF-16 text, must be exactly
// the paths ApplySwitch takes from its code page 932 text: the command line
// takes those by short names when code page 932 cannot hold them.
struct PathRangeCase {
    const char* name;
    // Position on the command line: 0 is the program, 1 the list file, and switches start at 2. At
    // 1 the text is a path whatever it looks like, even "/b:x".
    int index;
    const char* argument;  // UTF-8
    // An empty string here is a path that was given but is empty, as in "/b:". An empty vector
    // means the argument holds no path at all.
    std::vector<const char*> paths;  // UTF-8, left to right
};

// 表 and ソ are here because their second byte in code page 932 is 0x5C, the backslash, which code
// that looks at single bytes would take for a folder separator.
const PathRangeCase kPathRangeCases[] = {
    {"ListFileIsOnePath", 1, "D:\\データ\\一覧.csv", {"D:\\データ\\一覧.csv"}},
    {"ListFileThatLooksLikeASwitch", 1, "/b:x", {"/b:x"}},
    {"BasePath", 2, "/b:D:\\表\\", {"D:\\表\\"}},
    {"BasePathUpperCase", 3, "/B:C:\\x", {"C:\\x"}},
    {"EmptyBasePath", 2, "/b:", {""}},
    {"UndoList", 2, "/u:C:\\ソ\\undo.csv", {"C:\\ソ\\undo.csv"}},
    {"ConversionOldToNew", 2, "/c:C:\\ソース>D:\\新", {"C:\\ソース", "D:\\新"}},
    {"ConversionNewFromOld", 2, "/C:D:\\新<C:\\旧", {"D:\\新", "C:\\旧"}},
    {"ConversionGreaterBeforeLess", 2, "/c:a<b>c", {"a<b", "c"}},
    {"ConversionEmptySource", 2, "/c:>D:\\x", {"", "D:\\x"}},
    {"ConversionSeparatorLastIsNone", 2, "/c:C:\\表>", {}},
    {"ConversionWithoutSeparator", 2, "/c:C:\\表", {}},
    {"PolicyIsNoPath", 2, "/i:RH", {}},
    {"ColumnIsNoPath", 2, "/f:3", {}},
    {"FlagIsNoPath", 2, "/q", {}},
    {"ValueNameLaterIsNoSwitch", 2, "x/b:C:\\y", {}},
};

class PathRangeTable : public ::testing::TestWithParam<PathRangeCase> {};

TEST_P(PathRangeTable, RangesHoldThePathsApplySwitchTakes) {
    const PathRangeCase& c = GetParam();
    const AnsiString argument = Utf8ToCp932(c.argument);
    // Made from the code page 932 text and not straight from the UTF-8, so both ways of reading
    // start from the same characters.
    const std::u16string wide = Cp932ToUtf16(argument);
    std::vector<AnsiString> found;
    for (const TextRange& r : PathRangesOfArgument(c.index, wide)) {
        // Checked before the text is cut out: with Begin past End the unsigned length would wrap
        // around, and with Begin past the text substr would throw. End itself is not part of the
        // range.
        ASSERT_LE(r.Begin, r.End);
        ASSERT_LE(r.End, wide.size());
        found.push_back(Utf16ToCp932(wide.substr(r.Begin, r.End - r.Begin)));
    }
    std::vector<AnsiString> expected;
    for (const char* path : c.paths) expected.push_back(Utf8ToCp932(path));
    EXPECT_EQ(found, expected);
    // The list file is not a switch. Passing "/b:x" from position 1 to ApplySwitch would set a
    // base path that the command line never asked for.
    if (c.index < 2) return;

    OptionSet o;
    ApplySwitch(argument, o);
    std::vector<AnsiString> taken;
    // Decided by the argument and not by BasePath being filled, because "/b:" also gives a path,
    // an empty one.
    if (argument.compare(0, 3, "/b:") == 0 || argument.compare(0, 3, "/B:") == 0) taken.push_back(o.BasePath);
    if (!o.UndoFile.empty()) taken.push_back(o.UndoFile);
    // One filled half is enough to count both: "/c:>D:\x" gives an empty source and "D:\x", and
    // the table expects the two.
    if (!o.SrcPath.empty() || !o.ConvPath.empty()) taken = {o.SrcPath, o.ConvPath};
    // The record knows source and replacement but not which was written first, and "<" puts the
    // replacement first. The order in the text has already been compared above, so here both sides
    // are sorted.
    std::sort(taken.begin(), taken.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(taken, expected);
}

INSTANTIATE_TEST_SUITE_P(Switches, PathRangeTable, ::testing::ValuesIn(kPathRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own argument gives no range although its text is a path.
TEST(PathRangeTest, ProgramPathHasNone) { EXPECT_TRUE(PathRangesOfArgument(0, u"C:\\kovira.exe").empty()); }

}  // namespace
