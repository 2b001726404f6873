/*
 * Drives the parameter dialog without a screen, with a headless UI and a fake file system in place
 * of the real ones. Most tests follow one path: fill `options`, open the dialog so that its
 * controls load from them, act on the controls, press OK and look at what was written back. The
 * dialog works on a pointer to the fixture's `options`, so a cancelled or refused dialog is
 * checked by comparing a text of the whole record before and after. Commands go through
 * HandleCommand where the reaction to a control matters, and modal runs are scripted through the
 * UI's OnShowModal hook.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/uDlgOpenParam.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "resources/resource.h"
#include "settings/OptionSet.h"

namespace {

// Every field of a settings record in one text, to see that nothing moved.
std::string Describe(const OptionSet& o) {
    // The policies are held behind a pointer, so they are printed one by one. Comparing the
    // pointer would miss a change in the record it points to.
    const AttributesSet& a = *o.Attributes;
    return "ListType=" + std::to_string(static_cast<int>(o.ListType)) + " FileColumn=" + std::to_string(o.FileColumn) +
           " AtbColumn=" + std::to_string(o.AtbColumn) + " AutoQuit=" + std::to_string(o.AutoQuit) +
           " HasHeader=" + std::to_string(o.HasHeader) + " BasePath=" + o.BasePath + " SrcPath=" + o.SrcPath +
           " ConvPath=" + o.ConvPath + " ListFile=" + o.ListFile + " ListFolder=" + o.ListFolder +
           " RHSACE=" + std::to_string(static_cast<int>(a.ReadOnly)) + std::to_string(static_cast<int>(a.Hidden)) + std::to_string(static_cast<int>(a.System)) +
           std::to_string(static_cast<int>(a.Archive)) + std::to_string(static_cast<int>(a.Compressed)) + std::to_string(static_cast<int>(a.Encrypted));
}

// Settings far from the defaults in every field.
void FillNonDefaults(OptionSet& o) {
    // A field left at its default here would weaken the tests that compare the whole record,
    // because an unwanted reset of it would go unseen.
    o.ListType = ListKind::Absolute;
    o.FileColumn = 2;
    o.AtbColumn = 5;
    o.AutoQuit = true;
    o.HasHeader = false;
    o.BasePath = "D:\\base";
    o.SrcPath = "C:\\old";
    o.ConvPath = "E:\\new";
    o.ListFile = "C:\\lists\\a.csv";
    o.ListFolder = "D:\\made";
    // Neighbouring attributes get different policies, so two groups swapped by mistake show up as
    // a wrong value.
    o.Attributes->ReadOnly = AttributePolicy::AllOn;
    o.Attributes->Hidden = AttributePolicy::AllOff;
    o.Attributes->System = AttributePolicy::Unchanged;
    o.Attributes->Archive = AttributePolicy::AllOn;
    o.Attributes->Compressed = AttributePolicy::Unchanged;
    o.Attributes->Encrypted = AttributePolicy::AllOff;
}

// Holds the settings record and the surroundings a dialog needs. Each test gets new ones, and Open
// may be called several times on the same `options`.
class OpenParamTest : public testing::Test {
protected:
    // The fake file system is installed for the whole process, so the destructor must take it out
    // again before `fs` goes away.
    OpenParamTest() { SetFiles(&fs); }
    ~OpenParamTest() override { SetFiles(nullptr); }

    // The dialog on the current `options`, as the menu command makes it.
    std::unique_ptr<TDlg_OpenWithParam> Open() {
        // Takes the address of `options`, so OK writes straight into the fixture's record, and the
        // returned dialog must not outlive the fixture.
        return std::make_unique<TDlg_OpenWithParam>(&owner, &options);
    }

    // Declared first, so the headless UI exists before the owner form is built and is still there
    // when that form is destroyed.
    HeadlessUi ui;
    FakeFileSystem fs;
    TForm owner{0};
    OptionSet options;
};

// --- Loading and OK, mapping by mapping ---

struct ListTypeLoadCase {
    const char* name;
    // A plain number instead of the enumeration, so the table can hold values outside it, such as
    // 3 and -1.
    std::int32_t listType;
    int item;
};

// The radio items are not in the order of the stored values: absolute is stored as 1 but is item
// 2, and relative is stored as 2 but is item 1. Values outside the known kinds fall back to item
// 0, automatic.
TEST_F(OpenParamTest, ListTypeSelectsItsRadioItem) {
    const ListTypeLoadCase cases[] = {
        {"automatic", 0, 0}, {"absolute", 1, 2}, {"relative", 2, 1}, {"three", 3, 0}, {"negative", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options.ListType = static_cast<ListKind>(c.listType);
        EXPECT_EQ(Open()->RadioGroup_ListType.ItemIndex(), c.item);
    }
}

// The way back from a radio item to the stored value, with -1 for a group in which nothing is
// selected.
struct ListTypeOkCase {
    const char* name;
    int item;
    std::int32_t listType;
};

TEST_F(OpenParamTest, OkStoresTheListTypeOfTheRadioItem) {
    const ListTypeOkCase cases[] = {
        {"automatic", 0, 0}, {"relative", 1, 2}, {"absolute", 2, 1}, {"none selected", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a value other than automatic, so the cases that expect 0 pass only if OK
        // really writes it.
        options.ListType = ListKind::Absolute;
        auto dlg = Open();
        dlg->RadioGroup_ListType.SetItemIndex(c.item);
        dlg->OKBtnClick();
        EXPECT_EQ(static_cast<int>(options.ListType), c.listType);
    }
}

// Checks both directions of the mapping for all six groups. Item 0 restores from the list, 1
// leaves unchanged, 2 sets all on and 3 sets all off.
TEST_F(OpenParamTest, EachPolicyGroupShowsAndStoresItsOwnAttribute) {
    FillNonDefaults(options);  // R on, H off, S unchanged, A on, C unchanged, E off
    auto dlg = Open();
    EXPECT_EQ(dlg->RadioGroup_R.ItemIndex(), 2);
    EXPECT_EQ(dlg->RadioGroup_H.ItemIndex(), 3);
    EXPECT_EQ(dlg->RadioGroup_S.ItemIndex(), 1);
    EXPECT_EQ(dlg->RadioGroup_A.ItemIndex(), 2);
    EXPECT_EQ(dlg->RadioGroup_C.ItemIndex(), 1);
    EXPECT_EQ(dlg->RadioGroup_E.ItemIndex(), 3);

    // Every group moves to an item other than the one it loaded, so a policy that OK failed to
    // store would keep its old value and be noticed.
    dlg->RadioGroup_R.SetItemIndex(3);
    dlg->RadioGroup_H.SetItemIndex(1);
    dlg->RadioGroup_S.SetItemIndex(0);
    dlg->RadioGroup_A.SetItemIndex(-1);
    dlg->RadioGroup_C.SetItemIndex(2);
    dlg->RadioGroup_E.SetItemIndex(1);
    dlg->OKBtnClick();
    const AttributesSet& a = *options.Attributes;
    EXPECT_EQ(a.ReadOnly, AttributePolicy::AllOff);
    EXPECT_EQ(a.Hidden, AttributePolicy::Unchanged);
    EXPECT_EQ(a.System, AttributePolicy::RestoreFromList);
    EXPECT_EQ(a.Archive, AttributePolicy::RestoreFromList) << "no item selected";
    EXPECT_EQ(a.Compressed, AttributePolicy::AllOn);
    EXPECT_EQ(a.Encrypted, AttributePolicy::Unchanged);
}

// The values tried lie just outside the four items, 4 above the last and -1 below the first. Both
// must show as the first item, not as a group with nothing selected.
TEST_F(OpenParamTest, PolicyOutsideItsRangeSelectsTheFirstItem) {
    options.Attributes->ReadOnly = static_cast<AttributePolicy>(4);
    options.Attributes->Encrypted = static_cast<AttributePolicy>(-1);
    auto dlg = Open();
    EXPECT_EQ(dlg->RadioGroup_R.ItemIndex(), 0);
    EXPECT_EQ(dlg->RadioGroup_E.ItemIndex(), 0);
}

// Expected state of a column's three controls for one stored column, which counts from zero and
// uses -1 for not set.
struct ColumnLoadCase {
    const char* name;
    std::int32_t column;
    bool checked;
    const char* text;
    int position;
};

TEST_F(OpenParamTest, ColumnsShowCountedFromOneWithTheirBoxChecked) {
    const ColumnLoadCase cases[] = {
        {"not set", -1, false, "1", 1},
        {"first column", 0, true, "1", 1},
        {"fifth column", 4, true, "5", 5},
        // The arrows stop at 100; the edit keeps the real setting.
        {"beyond the arrows", 149, true, "150", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both columns get the same value, so one table covers the file column and the attribute
        // column.
        options.FileColumn = c.column;
        options.AtbColumn = c.column;
        auto dlg = Open();
        EXPECT_EQ(dlg->CheckBox_FileColManSet.Checked(), c.checked);
        EXPECT_EQ(dlg->Edit_FileColManSet.Text(), c.text);
        EXPECT_EQ(dlg->UpDown_File.Position(), c.position);
        EXPECT_EQ(dlg->CheckBox_AtbColManSet.Checked(), c.checked);
        EXPECT_EQ(dlg->Edit_AtbColManSet.Text(), c.text);
        EXPECT_EQ(dlg->UpDown_Attribute.Position(), c.position);

        // OK reads the edit and not the arrows: column 149 shows as 150 with the arrows at 100,
        // and must still come back as 149. For a column not set, the cleared box gives -1 although
        // the edit shows 1.
        dlg->OKBtnClick();  // reopening and OK gives the same settings back
        EXPECT_EQ(options.FileColumn, c.column);
        EXPECT_EQ(options.AtbColumn, c.column);
    }
}

TEST_F(OpenParamTest, ColumnsAtTheEndsOfTheirRangeLoadWithoutOverflow) {
    // A switch can set any 32-bit column; counted from one, the highest has
    // no 32-bit successor. The edit shows it, the arrows stop at their end,
    // and OK refuses the number rather than wrap it round.
    const struct {
        const char* name;
        std::int32_t column;
        const char* text;
        int position;
        const char* refusal;  // UTF-8; empty: OK gives the column back
    } cases[] = {
        {"highest column", 0x7FFFFFFF, "2147483648", 100, "'2147483648' は整数ではありません"},
        {"lowest column", -0x7FFFFFFF - 1, "-2147483647", 1, "'-2147483647' は 1 以上の整数ではありません"},
        {"below the first", -2, "-1", 1, "'-1' は 1 以上の整数ではありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options.FileColumn = c.column;
        // A valid column, so the refusal below can come from the file column alone.
        options.AtbColumn = 0;
        auto dlg = Open();
        // Of the stored values only -1 means not set, so other negative columns still check the
        // box and show their number.
        EXPECT_TRUE(dlg->CheckBox_FileColManSet.Checked());
        EXPECT_EQ(dlg->Edit_FileColManSet.Text(), c.text);
        EXPECT_EQ(dlg->UpDown_File.Position(), c.position);
        try {
            // The two refusals differ by where reading fails: 2147483648 does not fit in 32 bits
            // and is reported as no integer, while -1, shown for column -2, is read as a number
            // but is below 1.
            dlg->OKBtnClick();
            ADD_FAILURE() << "OK went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, Utf8ToCp932(c.refusal));
        }
        EXPECT_EQ(options.FileColumn, c.column);
    }
}

// What the user leaves in the box and the edit, and the column OK must store for it.
struct ColumnOkCase {
    const char* name;
    bool checked;
    const char* text;
    std::int32_t column;
};

// A typed number is stored one lower, so 7 becomes column 6. With the box cleared the text is not
// read, so even x is no error and the column becomes -1.
TEST_F(OpenParamTest, OkReadsTheTypedColumnNumber) {
    const ColumnOkCase cases[] = {
        {"checked, left at 1", true, "1", 0},
        {"checked, 7", true, "7", 6},
        {"typed beyond the arrows", true, "150", 149},
        {"unchecked ignores the text", false, "7", -1},
        {"unchecked ignores a bad text", false, "x", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = Open();
        dlg->CheckBox_FileColManSet.SetChecked(c.checked);
        dlg->Edit_FileColManSet.SetText(c.text);
        dlg->CheckBox_AtbColManSet.SetChecked(c.checked);
        dlg->Edit_AtbColManSet.SetText(c.text);
        dlg->OKBtnClick();
        EXPECT_EQ(options.FileColumn, c.column);
        EXPECT_EQ(options.AtbColumn, c.column);
    }
}

// Stored paths and the boxes that must be checked for them when the dialog opens.
struct PathsLoadCase {
    const char* name;
    const char* base;
    const char* src;
    const char* conv;
    bool baseChecked, convChecked;
};

// The conversion box follows the source path alone. A target without a source leaves it unchecked,
// yet the target's text is still loaded into its edit.
TEST_F(OpenParamTest, PathBoxesAreCheckedByWhatIsSet) {
    const PathsLoadCase cases[] = {
        {"nothing", "", "", "", false, false},
        {"base path only", "D:\\b", "", "", true, false},
        {"conversion", "", "C:\\s", "E:\\c", false, true},
        {"target without source", "", "", "E:\\c", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options.BasePath = c.base;
        options.SrcPath = c.src;
        options.ConvPath = c.conv;
        auto dlg = Open();
        EXPECT_EQ(dlg->CheckBox_BasePath.Checked(), c.baseChecked);
        EXPECT_EQ(dlg->CheckBox_ConvPath.Checked(), c.convChecked);
        EXPECT_EQ(dlg->Edit_BasePath.Text(), c.base);
        EXPECT_EQ(dlg->Edit_SrcPath.Text(), c.src);
        EXPECT_EQ(dlg->Edit_ConvPath.Text(), c.conv);
    }
}

// The marks and the list type the user picks, and the paths that must be stored. An empty text
// means that the path is dropped.
struct PathsOkCase {
    const char* name;
    int listItem;
    bool baseChecked, convChecked;
    const char* base;
    const char* src;
    const char* conv;
};

// What OK stores depends on whether a box is checked, not on whether it is enabled. An absolute
// list disables the base path box, but a checked one still gives its path.
TEST_F(OpenParamTest, OkStoresPathsOfCheckedBoxesEvenWhenDisabled) {
    const PathsOkCase cases[] = {
        {"both checked, automatic", 0, true, true, "D:\\b", "C:\\s", "E:\\c"},
        {"both unchecked", 0, false, false, "", "", ""},
        {"base checked, then absolute disables it", 2, true, false, "D:\\b", "", ""},
        {"conversion checked, then relative disables it", 1, false, true, "", "C:\\s", "E:\\c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // OK in the case before has written its paths and list type, so the record must go back to
        // defaults.
        options.SetDefaults();
        auto dlg = Open();
        dlg->Edit_BasePath.SetText("D:\\b");
        dlg->Edit_SrcPath.SetText("C:\\s");
        dlg->Edit_ConvPath.SetText("E:\\c");
        dlg->CheckBox_BasePath.SetChecked(c.baseChecked);
        dlg->CheckBox_ConvPath.SetChecked(c.convChecked);
        // Picked after the boxes are set, so a box is disabled while it already carries its mark.
        dlg->RadioGroup_ListType.SetItemIndex(c.listItem);
        dlg->OKBtnClick();
        EXPECT_EQ(options.BasePath, c.base);
        EXPECT_EQ(options.SrcPath, c.src);
        EXPECT_EQ(options.ConvPath, c.conv);
    }
}

TEST_F(OpenParamTest, FlagsAndListPathRoundTrip) {
    FillNonDefaults(options);
    options.ListFile = " C:\\lists\\with blank.csv ";
    auto dlg = Open();
    // The box says the opposite of the setting: it is checked when HasHeader is false.
    EXPECT_TRUE(dlg->CheckBox_Header.Checked()) << "no header line";
    EXPECT_TRUE(dlg->CheckBox_AutoQuit.Checked());
    EXPECT_EQ(dlg->Edit_FileList.Text(), " C:\\lists\\with blank.csv ");

    dlg->OKBtnClick();
    EXPECT_FALSE(options.HasHeader);
    EXPECT_TRUE(options.AutoQuit);
    EXPECT_EQ(options.ListFile, " C:\\lists\\with blank.csv ") << "taken as typed, not trimmed";

    // The same dialog takes a second OK, which turns both flags round and shows that they are
    // stored and not just left alone.
    dlg->CheckBox_Header.SetChecked(false);
    dlg->CheckBox_AutoQuit.SetChecked(false);
    dlg->OKBtnClick();
    EXPECT_TRUE(options.HasHeader);
    EXPECT_FALSE(options.AutoQuit);
}

// A path edit's window: the typed text, and what taking it as a path gives
// (a short name in place of a name code page 932 cannot hold, or a refusal,
// which the window shows in its box).
class TypedPathPeer : public ControlPeer {
public:
    // `text` is what the edit shows, `usable` decides whether it can be taken as a path, and
    // `taken` is the path handed over when it can.
    TypedPathPeer(AnsiString text, bool usable, AnsiString taken)
        : text_(std::move(text)), usable_(usable), taken_(std::move(taken)) {}
    AnsiString GetText() override { return text_; }
    void SetText(const AnsiString& text) override { text_ = text; }
    void SetEnabled(bool) override {}
    void SetVisible(bool) override {}
    // On a refusal `out` is left as it was, and the false result is what must stop OK.
    bool TakePathText(AnsiString& out) override {
        if (!usable_) return false;
        out = taken_;
        return true;
    }

private:
    AnsiString text_;
    bool usable_;
    AnsiString taken_;
};

// One edit with an unusable path, the marks of the two boxes, and whether that edit is in use and
// must therefore keep the dialog open.
struct TypedPathCase {
    const char* name;
    int edit;  // IDC_EDIT_*: the edit whose typed path cannot be used
    bool baseChecked, convChecked;
    bool staysOpen;
};

// Each name also becomes part of a test name, so it must be unique and made of letters, digits or
// underscores.
const TypedPathCase kTypedPathCases[] = {
    {"ListFile", IDC_EDIT_FILELIST, false, false, true},
    {"BasePath", IDC_EDIT_BASEPATH, true, false, true},
    {"ConversionSource", IDC_EDIT_SRCPATH, false, true, true},
    {"ConversionDestination", IDC_EDIT_CONVPATH, false, true, true},
    // An unchecked edit is not used, so its text is not asked for.
    {"UncheckedBasePath", IDC_EDIT_BASEPATH, false, true, false},
    {"UncheckedConversion", IDC_EDIT_SRCPATH, true, false, false},
};

// Joins the dialog fixture with the parameter interface, so a case gets the fixture's members as
// well as GetParam.
class TypedPathTable : public OpenParamTest, public testing::WithParamInterface<TypedPathCase> {};

TEST_P(TypedPathTable, UnusablePathKeepsTheDialogOpenAndTheSettings) {
    const TypedPathCase& c = GetParam();
    FillNonDefaults(options);
    const std::string before = Describe(options);
    auto dlg = Open();
    // Both boxes load checked, because the filled record has a base path and a conversion source.
    // They are set here to what the case needs.
    dlg->CheckBox_BasePath.SetChecked(c.baseChecked);
    dlg->CheckBox_ConvPath.SetChecked(c.convChecked);
    // Every other edit gives the short-name form of its path, so OK shows
    // that the taken text, not the typed one, is what is kept.
    std::vector<std::unique_ptr<TypedPathPeer>> peers;
    // Typed and taken texts both carry the edit's own Id, so a path stored in the wrong setting
    // shows. Only the edit named by the case refuses its path.
    for (TEdit* edit : {&dlg->Edit_FileList, &dlg->Edit_BasePath, &dlg->Edit_SrcPath, &dlg->Edit_ConvPath}) {
        const AnsiString typed = "C:\\typed" + std::to_string(edit->Id);
        peers.push_back(std::make_unique<TypedPathPeer>(typed, edit->Id != c.edit, "C:\\SHORT~" + std::to_string(edit->Id)));
        // The edit keeps a plain pointer. The peers are held by unique_ptr, so they stay at the
        // same address when the vector grows.
        edit->Bind(peers.back().get());
    }
    // Goes through the button instead of calling its handler, so that ModalResult shows whether
    // the dialog would close.
    dlg->OKBtn.Click();
    if (c.staysOpen) {
        EXPECT_EQ(dlg->ModalResult, mrNone);
        // The whole record must be unchanged, including paths from edits that could be used: OK
        // may not store some of them and then stop at the unusable one.
        EXPECT_EQ(Describe(options), before);
    } else {
        EXPECT_EQ(dlg->ModalResult, mrOk);
        EXPECT_EQ(options.ListFile, "C:\\SHORT~" + std::to_string(IDC_EDIT_FILELIST));
        EXPECT_EQ(options.BasePath, c.baseChecked ? "C:\\SHORT~" + std::to_string(IDC_EDIT_BASEPATH) : "");
        EXPECT_EQ(options.SrcPath, c.convChecked ? "C:\\SHORT~" + std::to_string(IDC_EDIT_SRCPATH) : "");
        EXPECT_EQ(options.ConvPath, c.convChecked ? "C:\\SHORT~" + std::to_string(IDC_EDIT_CONVPATH) : "");
    }
    // The peers are declared after the dialog and so are destroyed before it. Unbinding keeps its
    // edits from pointing at freed peers.
    for (TEdit* edit : {&dlg->Edit_FileList, &dlg->Edit_BasePath, &dlg->Edit_SrcPath, &dlg->Edit_ConvPath})
        edit->Bind(nullptr);
}

// Names each test after its case, so a failure reads TypedPathTable with BasePath at its end
// rather than an index.
INSTANTIATE_TEST_SUITE_P(OpenParam, TypedPathTable, testing::ValuesIn(kTypedPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Enabling rules ---

// Names of the dependent controls that are enabled, in a fixed order.
std::string EnabledControls(const TDlg_OpenWithParam& d) {
    // The order of this table is the order of names in every expected text, so a control added
    // here changes the texts in the cases too.
    const std::pair<const char*, const TControl*> controls[] = {
        {"BaseBox", &d.CheckBox_BasePath},    {"BaseEdit", &d.Edit_BasePath},
        {"BaseButton", &d.Button_BasePath},   {"ConvBox", &d.CheckBox_ConvPath},
        {"SrcEdit", &d.Edit_SrcPath},         {"ConvEdit", &d.Edit_ConvPath},
        {"ConvButton", &d.Button_ConvDest},   {"FileEdit", &d.Edit_FileColManSet},
        {"FileArrows", &d.UpDown_File},       {"AtbEdit", &d.Edit_AtbColManSet},
        {"AtbArrows", &d.UpDown_Attribute},
    };
    std::string out;
    for (const auto& [name, control] : controls) {
        if (!control->Enabled()) continue;
        // Names are joined by single blanks with none at the start, and a dialog with none of
        // these controls enabled gives an empty text.
        if (!out.empty()) out += ' ';
        out += name;
    }
    return out;
}

// Two hooks around the opening of the dialog: `settings` changes the record before the controls
// load from it, and `user` acts on the open dialog. `enabled` is the text expected from
// EnabledControls.
struct EnablingCase {
    const char* name;
    std::function<void(OptionSet&)> settings;
    std::function<void(TDlg_OpenWithParam&)> user;  // what the user does in the open dialog
    const char* enabled;
};

// The list type governs the two path boxes, and each box governs its own edits and buttons. An
// automatic list allows both boxes, a relative one just the base path and an absolute one just the
// conversion.
TEST_F(OpenParamTest, EnablingRules) {
    const EnablingCase cases[] = {
        {"defaults", [](OptionSet&) {}, [](TDlg_OpenWithParam&) {}, "BaseBox ConvBox"},
        {"base path set", [](OptionSet& o) { o.BasePath = "D:\\b"; }, [](TDlg_OpenWithParam&) {},
         "BaseBox BaseEdit BaseButton ConvBox"},
        {"conversion set", [](OptionSet& o) { o.SrcPath = "C:\\s"; }, [](TDlg_OpenWithParam&) {},
         "BaseBox ConvBox SrcEdit ConvEdit ConvButton"},
        {"relative list", [](OptionSet& o) { o.ListType = ListKind::Relative; }, [](TDlg_OpenWithParam&) {}, "BaseBox"},
        {"absolute list", [](OptionSet& o) { o.ListType = ListKind::Absolute; }, [](TDlg_OpenWithParam&) {}, "ConvBox"},
        {"both columns set",
         [](OptionSet& o) {
             o.FileColumn = 1;
             o.AtbColumn = 3;
         },
         [](TDlg_OpenWithParam&) {}, "BaseBox ConvBox FileEdit FileArrows AtbEdit AtbArrows"},
        {"user checks the attribute column", [](OptionSet&) {},
         [](TDlg_OpenWithParam& d) { d.HandleCommand(IDC_CHECKBOX_ATBCOLMANSET); },
         "BaseBox ConvBox AtbEdit AtbArrows"},
        {"user picks absolute, then automatic", [](OptionSet&) {},
         [](TDlg_OpenWithParam& d) {
             // The buttons of the group count from one above its Id, so +3 is item 2, absolute,
             // and +1 is item 0, automatic. Going back must enable the base path box again.
             d.HandleCommand(IDC_RADIOGROUP_LISTTYPE + 3);
             d.HandleCommand(IDC_RADIOGROUP_LISTTYPE + 1);
         },
         "BaseBox ConvBox"},
        // A disabled box keeps its mark and leaves its edits as its own rule set them.
        {"base path set, then absolute", [](OptionSet& o) { o.BasePath = "D:\\b"; },
         [](TDlg_OpenWithParam& d) { d.HandleCommand(IDC_RADIOGROUP_LISTTYPE + 3); },
         "BaseEdit BaseButton ConvBox"},
        {"no list type item selected", [](OptionSet& o) { o.ListType = ListKind::Absolute; },
         [](TDlg_OpenWithParam& d) { d.RadioGroup_ListType.SetItemIndex(-1); }, "ConvBox"},
        {"everything set, then defaults button",
         [](OptionSet& o) {
             FillNonDefaults(o);
             // Moves away from the absolute type the filled record has, so the defaults button
             // must bring back the conversion box, which a relative list disables.
             o.ListType = ListKind::Relative;
         },
         [](TDlg_OpenWithParam& d) { d.HandleCommand(IDC_BUTTON_SETDEFAULT); }, "BaseBox ConvBox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from defaults, so the settings of the one before cannot enable
        // anything.
        options.SetDefaults();
        c.settings(options);
        auto dlg = Open();
        c.user(*dlg);
        EXPECT_EQ(EnabledControls(*dlg), c.enabled);
    }
    // No case presses OK, so the record still has the filled settings of the last one, with a
    // relative list. The base path box therefore opens enabled and checked, and picking absolute
    // then disables it.
    options.BasePath = "D:\\b";
    auto dlg = Open();
    dlg->HandleCommand(IDC_RADIOGROUP_LISTTYPE + 3);
    EXPECT_TRUE(dlg->CheckBox_BasePath.Checked()) << "disabling never clears the mark";
}

// --- Defaults button, Cancel and OK ---

TEST_F(OpenParamTest, DefaultsThenCancelLeavesOptionsAlone) {
    FillNonDefaults(options);
    const std::string before = Describe(options);
    // Plays the user during ShowModal: it sends the commands one after the other and returns the
    // form's own result, which ShowModal then gives to the test.
    ui.OnShowModal = [](TForm& form) {
        form.HandleCommand(IDC_BUTTON_SETDEFAULT);
        form.HandleCommand(mb::IdCancel);
        return form.ModalResult;
    };
    auto dlg = Open();
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(Describe(options), before);
}

// The defaults button clears the boxes but not the texts. The base path edit still shows its old
// folder, yet OK stores an empty path because its box is no longer checked.
TEST_F(OpenParamTest, DefaultsThenOkStoresDefaultsWithTheListPath) {
    FillNonDefaults(options);
    ui.OnShowModal = [](TForm& form) {
        form.HandleCommand(IDC_BUTTON_SETDEFAULT);
        form.HandleCommand(mb::IdOk);
        return form.ModalResult;
    };
    auto dlg = Open();
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(dlg->Edit_BasePath.Text(), "D:\\base") << "the defaults button leaves edit texts alone";
    // The list path is the one field expected to differ from a new record, because the defaults
    // button leaves it alone and OK stores it.
    OptionSet expected;
    expected.ListFile = "C:\\lists\\a.csv";
    EXPECT_EQ(Describe(options), Describe(expected));
}

// The list folder is where the folder pickers start. OK empties it, while the other settings come
// from the controls.
TEST_F(OpenParamTest, OkForgetsTheRememberedPickerFolder) {
    options.ListFolder = "D:\\made";
    auto dlg = Open();
    dlg->HandleCommand(mb::IdOk);
    EXPECT_EQ(dlg->ModalResult, mrOk);
    EXPECT_EQ(options.ListFolder, "");
}

// Texts for both column edits, of which one is bad, and the message that must name the bad one.
struct BadColumnCase {
    const char* name;
    const char* fileText;
    const char* atbText;
    const char* message;  // UTF-8
};

TEST_F(OpenParamTest, RefusedColumnKeepsTheDialogOpenAndOptionsUntouched) {
    const BadColumnCase cases[] = {
        {"file column not a number", "x", "2", "'x' は整数ではありません"},
        {"attribute column not a number", "2", "3a", "'3a' は整数ではありません"},
        {"empty text", "", "2", "'' は整数ではありません"},
        {"zero would mean automatic", "0", "2", "'0' は 1 以上の整数ではありません"},
        {"negative", "2", "-3", "'-3' は 1 以上の整数ではありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both columns are set in the filled record, so both boxes open checked and both texts are
        // read by OK.
        FillNonDefaults(options);
        const std::string before = Describe(options);
        auto dlg = Open();
        // A further pending change, from absolute to relative. It must not reach the record
        // either, which shows that the columns are checked before anything is stored.
        dlg->RadioGroup_ListType.SetItemIndex(1);
        dlg->Edit_FileColManSet.SetText(c.fileText);
        dlg->Edit_AtbColManSet.SetText(c.atbText);
        try {
            // The refusal leaves OK as an exception. Where the attribute column is the bad one,
            // the file column 2 has been typed correctly and still must not be stored.
            dlg->HandleCommand(mb::IdOk);
            ADD_FAILURE() << "OK went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, Utf8ToCp932(c.message));
        }
        // A result other than mrNone would close the dialog and take away the user's chance to
        // correct the number.
        EXPECT_EQ(dlg->ModalResult, mrNone);
        EXPECT_EQ(Describe(options), before);
    }
}

// The other refusal tests catch the base class Exception. This one pins the type for a text that
// is no number.
TEST_F(OpenParamTest, ConversionErrorIsAConvertError) {
    auto dlg = Open();
    dlg->CheckBox_FileColManSet.SetChecked(true);
    dlg->Edit_FileColManSet.SetText("x");
    EXPECT_THROW(dlg->OKBtnClick(), EConvertError);
}

// --- Browse buttons, list file button, preview, drop ---

struct BrowseCase {
    const char* name;
    int box;
    int button;
    // Points to a member rather than to an object, because the table is made before the dialog
    // whose edit it picks.
    TEdit TDlg_OpenWithParam::*edit;
};

TEST_F(OpenParamTest, BrowseButtonsStartAtTheListFolderAndFillTheirEdit) {
    const BrowseCase cases[] = {
        {"base path", IDC_CHECKBOX_BASEPATH, IDC_BUTTON_BASEPATH, &TDlg_OpenWithParam::Edit_BasePath},
        {"conversion target", IDC_CHECKBOX_CONVPATH, IDC_BUTTON_CONVDEST, &TDlg_OpenWithParam::Edit_ConvPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the browses recorded by the case before, so the count of two below is this case's
        // own.
        ui.FolderBrowses.clear();
        options.ListFolder = "D:\\made";
        auto dlg = Open();
        TEdit& edit = (*dlg).*(c.edit);
        // Gives the edit a folder that differs from the list folder, so a picker that started at
        // the typed text would be caught.
        edit.SetText("F:\\typed");
        // Checks the box first, because with neither path set the edit and its button start out
        // disabled.
        dlg->HandleCommand(c.box);

        // One answer for two presses: the first takes it, and the second finds none left, which
        // counts as a cancelled picker.
        ui.FolderAnswers = {"E:\\chosen"};
        dlg->HandleCommand(c.button);
        EXPECT_EQ(edit.Text(), "E:\\chosen");

        dlg->HandleCommand(c.button);  // cancelled
        EXPECT_EQ(edit.Text(), "E:\\chosen");

        ASSERT_EQ(ui.FolderBrowses.size(), 2u);
        for (const auto& browse : ui.FolderBrowses) {
            EXPECT_EQ(browse.InitialFolder, "D:\\made") << "the edit's text is not the start";
            EXPECT_EQ(browse.Owner, dlg.get());
            EXPECT_EQ(browse.Title, Sjis("指定ディレクトリ以下の全ファイルをリスト出力"));
        }
    }
}

TEST_F(OpenParamTest, ListFileButtonReplacesTheListPathOnlyWhenAFileIsPicked) {
    options.ListFile = "C:\\lists\\a.csv";
    auto dlg = Open();
    // The first press picks a file and the second, answered with nullopt, is cancelled and must
    // leave the picked path in place.
    ui.FileDialogAnswers = {FileDialogAnswer{"C:\\other\\b.csv"}, std::nullopt};
    dlg->HandleCommand(IDC_BUTTON_FILELIST);
    EXPECT_EQ(dlg->Edit_FileList.Text(), "C:\\other\\b.csv");
    dlg->HandleCommand(IDC_BUTTON_FILELIST);
    EXPECT_EQ(dlg->Edit_FileList.Text(), "C:\\other\\b.csv");

    // Stops here on a wrong count, since the checks below read the first recorded dialog.
    ASSERT_EQ(ui.FileDialogs.size(), 2u);
    EXPECT_FALSE(ui.FileDialogs[0].Save);
    EXPECT_EQ(ui.FileDialogs[0].Filter, Sjis("全てのファイル(*.*)|*.*"));
    EXPECT_EQ(ui.FileDialogs[0].InitialDir, "");
    EXPECT_EQ(ui.FileDialogs[0].FileName, "");
    EXPECT_TRUE(ui.FileDialogs[0].HideReadOnly) << "a list is only read";
    EXPECT_EQ(options.ListFile, "C:\\lists\\a.csv") << "nothing is written before OK";
}

TEST_F(OpenParamTest, PreviewShowsTheWholeListFile) {
    // The sample holds 表, whose second byte in code page 932 equals a backslash, to show that the
    // preview passes such lines through whole.
    const AnsiString list = Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n" +
                            Sjis("\"表.txt\",\"表.txt\",2002/02/03 04:56:24,RA") + "\r\n";
    fs.AddFile("C:\\lists\\a.csv", 0, 0, list);
    options.FileColumn = 3;
    const std::string before = Describe(options);
    auto dlg = Open();
    dlg->Edit_FileList.SetText("C:\\lists\\a.csv");
    dlg->HandleCommand(IDC_BUTTON_GETINFO);
    EXPECT_EQ(dlg->Memo_FileInfo.Lines(),
              (std::vector<AnsiString>{Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性"),
                                       Sjis("\"表.txt\",\"表.txt\",2002/02/03 04:56:24,RA")}));
    // The preview reads the path typed in the edit, but neither that path nor anything else may be
    // stored before OK.
    EXPECT_EQ(Describe(options), before);

    // Lines ended by LF or CR alone still show as lines.
    fs.AddFile("C:\\lists\\unix.csv", 0, 0, "a,RA\nb,H\rc,S\r\n");
    dlg->Edit_FileList.SetText("C:\\lists\\unix.csv");
    dlg->HandleCommand(IDC_BUTTON_GETINFO);
    EXPECT_EQ(dlg->Memo_FileInfo.Lines(), (std::vector<AnsiString>{"a,RA", "b,H", "c,S"}));
}

// The preview is read line by line while the dialog answers: asked again
// meanwhile it starts over with the path the edit holds then; a dialog that
// closes meanwhile stops it.
TEST_F(OpenParamTest, PreviewAskedAgainOrClosedWhileItIsReadStopsReading) {
    // Four lines, so a read stopped after the second leaves two that would show if it went on.
    fs.AddFile("C:\\lists\\a.csv", 0, 0, "a1\r\na2\r\na3\r\na4\r\n");
    fs.AddFile("C:\\lists\\b.csv", 0, 0, "b1\r\nb2\r\n");
    auto dlg = Open();
    dlg->Edit_FileList.SetText("C:\\lists\\a.csv");
    int pumps = 0;
    // Runs each time the dialog lets messages through while reading. Pump 2 comes after a2 and
    // starts b.csv from inside the first read. Its two lines take pumps 3 and 4, and the first
    // read must then end without adding a3, so the total stays at 4.
    ui.OnProcessMessages = [&] {
        if (++pumps != 2) return;
        dlg->Edit_FileList.SetText("C:\\lists\\b.csv");
        dlg->HandleCommand(IDC_BUTTON_GETINFO);
    };
    dlg->HandleCommand(IDC_BUTTON_GETINFO);
    EXPECT_EQ(dlg->Memo_FileInfo.Lines(), (std::vector<AnsiString>{"b1", "b2"}));
    EXPECT_EQ(pumps, 4) << "a.csv was read no further than its second line";

    // The counter starts again, so the second hook also acts after the second line.
    pumps = 0;
    dlg->Edit_FileList.SetText("C:\\lists\\a.csv");
    ui.OnProcessMessages = [&] {
        if (++pumps == 2) dlg->CancelBtn.Click();
    };
    // Cancel is pressed at the second pump, so a1 and a2 are already in the view and a3 and a4 are
    // not read into it.
    dlg->HandleCommand(IDC_BUTTON_GETINFO);
    EXPECT_EQ(dlg->ModalResult, mrCancel);
    EXPECT_EQ(dlg->Memo_FileInfo.Lines(), (std::vector<AnsiString>{"a1", "a2"}));
}

// A file that opens is shown first, so there is a text to keep. The view may be cleared only once
// the new file is open.
TEST_F(OpenParamTest, PreviewOfAFileThatCannotBeOpenedKeepsTheView) {
    fs.AddFile("C:\\lists\\a.csv", 0, 0, "old text\r\n");
    auto dlg = Open();
    dlg->Edit_FileList.SetText("C:\\lists\\a.csv");
    dlg->HandleCommand(IDC_BUTTON_GETINFO);

    dlg->Edit_FileList.SetText("C:\\lists\\missing.csv");
    try {
        dlg->HandleCommand(IDC_BUTTON_GETINFO);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message, Sjis("ファイル C:\\lists\\missing.csv は開けません"));
    }
    EXPECT_EQ(dlg->Memo_FileInfo.Lines(), std::vector<AnsiString>{"old text"});
    // The failed preview must not end the dialog, so the user can correct the path.
    EXPECT_EQ(dlg->ModalResult, mrNone);
}

TEST_F(OpenParamTest, DropTakesTheFirstPathWhole) {
    options.ListFile = "C:\\lists\\a.csv";
    auto dlg = Open();
    EXPECT_TRUE(dlg->AcceptsFiles());
    // Another page than the one with the list path is in front, so a drop must work from any tab.
    dlg->PageControl1.SetActivePage(3);
    dlg->DropFiles({"C:\\one.csv", "C:\\two.csv", "C:\\three.csv"});
    EXPECT_EQ(dlg->Edit_FileList.Text(), "C:\\one.csv");

    // No cut at 259 bytes, which would leave the path of another file or,
    // inside a double-byte character, a lone lead byte.
    for (const AnsiString& whole : {"C:\\" + AnsiString(300, 'a'), "C:\\" + AnsiString(255, 'a') + Sjis("表表"),
                                    "C:\\" + AnsiString(32000, 'a')}) {
        dlg->DropFiles({whole});
        EXPECT_EQ(dlg->Edit_FileList.Text(), whole);
    }
    const AnsiString kept = dlg->Edit_FileList.Text();
    // A drop without files must leave the edit as it is, and there is no first path to read.
    dlg->DropFiles({});
    EXPECT_EQ(dlg->Edit_FileList.Text(), kept);
    EXPECT_EQ(options.ListFile, "C:\\lists\\a.csv") << "a drop writes nothing before OK";
    EXPECT_TRUE(ui.FileDialogs.empty());
    EXPECT_TRUE(fs.Calls({"OpenForReading"}).empty()) << "a drop shows no preview";
}

// A dropped path takes the same way into the settings as a typed one, through OK, and the other
// settings come back as they were loaded.
TEST_F(OpenParamTest, DroppedFileThenOkBecomesTheListToRun) {
    FillNonDefaults(options);
    ui.OnShowModal = [](TForm& form) {
        form.DropFiles({"C:\\dropped.csv"});
        form.HandleCommand(mb::IdOk);
        return form.ModalResult;
    };
    auto dlg = Open();
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(options.ListFile, "C:\\dropped.csv");
    EXPECT_EQ(options.BasePath, "D:\\base");
    EXPECT_EQ(options.FileColumn, 2);
}

TEST_F(OpenParamTest, FormHasItsTabsAndButtons) {
    auto dlg = Open();
    EXPECT_EQ(dlg->TemplateId, IDD_OPENWITHPARAM);
    EXPECT_EQ(dlg->Caption, Sjis("ファイルリストをパラメータを指定して開く"));
    EXPECT_EQ(dlg->DefaultButton, &dlg->OKBtn);
    EXPECT_EQ(dlg->CancelButton, &dlg->CancelBtn);
    // Must stop the test on another count, since the captions below are read by index up to 3.
    ASSERT_EQ(dlg->PageControl1.Pages.size(), 4u);
    EXPECT_EQ(dlg->PageControl1.Pages[0].Caption, Sjis("ファイルリスト"));
    EXPECT_EQ(dlg->PageControl1.Pages[1].Caption, Sjis("リストの種類"));
    EXPECT_EQ(dlg->PageControl1.Pages[2].Caption, Sjis("リストの詳細"));
    EXPECT_EQ(dlg->PageControl1.Pages[3].Caption, Sjis("属性の詳細"));
    EXPECT_EQ(dlg->PageControl1.ActivePage(), 0);
    // Every control on a page is also bound by the form.
    for (const auto& page : dlg->PageControl1.Pages)
        for (TControl* c : page.Controls)
            EXPECT_NE(std::find(dlg->Controls.begin(), dlg->Controls.end(), c), dlg->Controls.end()) << c->Id;
    // The order of these texts is the mapping the policy tests rely on: an item moved here would
    // store another policy than the one its text names.
    EXPECT_EQ(dlg->RadioGroup_R.Items,
              (std::vector<AnsiString>{Sjis("リスト通りに復元"), Sjis("変更しない"), Sjis("全てON"), Sjis("全てOFF")}));
}

}  // namespace
