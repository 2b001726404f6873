// The texts of the windows live twice: in the .rc (what the templates and
// the menu show before the forms touch them) and in the forms (what they
// set at binding and what the headless tests see). Each form's texts are
// read here and held against the .rc files, parsed from the source folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/Global.h"
#include "dialogs/uAbout.h"
#include "dialogs/uDlgOpenParam.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "resources/resource.h"
#include "settings/OptionSet.h"
#include "shell/uMain.h"

#ifndef KOVIRA_RESOURCES_DIR
#error "KOVIRA_RESOURCES_DIR (the folder of the .rc files) comes from CMake"
#endif

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- a small reader of the .rc files ---

struct Token {
    std::string Text;
    bool IsString = false;
};

// Strings (with "" and the backslash escapes), words, single punctuation
// marks; comments and preprocessor lines are skipped.
std::vector<Token> Tokenize(const std::string& source) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    bool lineStart = true;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (lineStart && c == '#') {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '"') {
            lineStart = false;
            Token t{"", true};
            for (++i; i < source.size(); ++i) {
                if (source[i] == '"') {
                    if (i + 1 < source.size() && source[i + 1] == '"') {
                        t.Text += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (source[i] == '\\' && i + 1 < source.size()) {
                    const char e = source[++i];
                    t.Text += e == 't' ? '\t' : e == 'n' ? '\n' : e;
                    continue;
                }
                t.Text += source[i];
            }
            tokens.push_back(t);
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            lineStart = false;
            std::size_t end = i;
            while (end < source.size() &&
                   (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                ++end;
            tokens.push_back({source.substr(i, end - i), false});
            i = end;
        } else {
            lineStart = false;
            tokens.push_back({std::string(1, c), false});
            ++i;
        }
    }
    return tokens;
}

// "#define NAME number" lines of resource.h, and the ids windows.h gives.
std::map<std::string, int> ReadIds(const std::string& header) {
    std::map<std::string, int> ids{{"IDOK", 1}, {"IDCANCEL", 2}, {"IDC_STATIC", -1}};
    std::istringstream lines(header);
    std::string word, name;
    while (lines >> word) {
        if (word != "#define" || !(lines >> name)) continue;
        std::string value;
        lines >> value;
        if (!value.empty() && std::isdigit(static_cast<unsigned char>(value[0]))) ids[name] = std::stoi(value);
    }
    return ids;
}

struct RcMenu {
    std::vector<std::string> Popups;    // top-level captions, in order
    std::map<int, std::string> Items;   // item captions by command id
};

struct RcDialog {
    std::string Caption;
    // The item's text by control id; empty when the template gives it none
    // (an edit, an icon).
    std::map<int, std::optional<std::string>> Items;
};

class RcFiles {
public:
    RcFiles(const std::vector<std::string>& rcFiles, const std::string& header) : ids_(ReadIds(header)) {
        for (const std::string& file : rcFiles) Read(Tokenize(file));
    }
    std::map<int, RcMenu> Menus;
    std::map<int, RcDialog> Dialogs;

private:
    int IdOf(const std::string& name) const {
        if (std::isdigit(static_cast<unsigned char>(name[0]))) return std::stoi(name);
        if (ids_.count(name)) return ids_.at(name);
        ADD_FAILURE() << "unknown id " << name;
        return 0;
    }

    // NAME, number, or a sum such as "IDC_RADIOGROUP_R + 1"; `i` moves past it.
    int Id(const std::vector<Token>& t, std::size_t& i) const {
        int value = IdOf(t[i++].Text);
        while (i + 1 < t.size() && (t[i].Text == "+" || t[i].Text == "-")) {
            const int term = IdOf(t[i + 1].Text);
            value += t[i].Text == "+" ? term : -term;
            i += 2;
        }
        return value;
    }

    static void SkipBlock(const std::vector<Token>& t, std::size_t& i) {
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (t[i].Text == "BEGIN") ++depth;
            if (t[i].Text == "END" && --depth == 0) {
                ++i;
                return;
            }
        }
    }

    void Read(const std::vector<Token>& t) {
        for (std::size_t i = 0; i + 1 < t.size();) {
            if (t[i + 1].Text == "MENU") {
                const int id = IdOf(t[i].Text);
                i += 2;
                ReadMenu(t, i, Menus[id], 0);
            } else if (t[i + 1].Text == "DIALOGEX" || t[i + 1].Text == "DIALOG") {
                const int id = IdOf(t[i].Text);
                i += 2;
                ReadDialog(t, i, Dialogs[id]);
            } else if (t[i].Text == "BEGIN") {
                SkipBlock(t, i);
            } else {
                ++i;
            }
        }
    }

    void ReadMenu(const std::vector<Token>& t, std::size_t& i, RcMenu& menu, int depth) {
        while (i < t.size() && t[i].Text != "BEGIN") ++i;
        ++i;
        while (i < t.size() && t[i].Text != "END") {
            if (t[i].Text == "POPUP") {
                if (depth == 0) menu.Popups.push_back(t[i + 1].Text);
                i += 2;
                ReadMenu(t, i, menu, depth + 1);
            } else if (t[i].Text == "MENUITEM" && t[i + 1].IsString) {
                const std::string caption = t[i + 1].Text;
                i += 3;  // MENUITEM "caption" ,
                menu.Items[Id(t, i)] = caption;
            } else {
                ++i;  // SEPARATOR and the like
            }
        }
        ++i;
    }

    void ReadDialog(const std::vector<Token>& t, std::size_t& i, RcDialog& dialog) {
        for (; i < t.size() && t[i].Text != "BEGIN"; ++i)
            if (t[i].Text == "CAPTION") dialog.Caption = t[i + 1].Text;
        ++i;
        static const std::vector<std::string> textFirst = {
            "LTEXT",        "RTEXT",           "CTEXT",    "PUSHBUTTON",  "DEFPUSHBUTTON", "GROUPBOX",
            "AUTOCHECKBOX", "AUTORADIOBUTTON", "CHECKBOX", "RADIOBUTTON", "CONTROL"};
        while (i < t.size() && t[i].Text != "END") {
            const std::string& keyword = t[i].Text;
            if (keyword == "EDITTEXT") {
                ++i;
                dialog.Items[Id(t, i)] = std::nullopt;
            } else if (std::find(textFirst.begin(), textFirst.end(), keyword) != textFirst.end()) {
                // The text, then the id; an icon names its resource instead.
                const Token& text = t[i + 1];
                i += 3;
                const int id = Id(t, i);
                dialog.Items[id] = text.IsString ? std::optional<std::string>(text.Text) : std::nullopt;
            } else {
                ++i;  // coordinates, styles, classes
            }
        }
        ++i;
    }

    std::map<std::string, int> ids_;
};

// Every .rc file of the program, with the ids of resource.h.
const RcFiles& Resources() {
    static const RcFiles files = [] {
        std::vector<std::string> rcFiles;
        for (const auto& entry : std::filesystem::directory_iterator(KOVIRA_RESOURCES_DIR))
            if (entry.path().extension() == ".rc") rcFiles.push_back(ReadText(entry.path().string()));
        EXPECT_FALSE(rcFiles.empty()) << "no .rc file in " << KOVIRA_RESOURCES_DIR;
        return RcFiles(rcFiles, ReadText(KOVIRA_RESOURCES_DIR "/resource.h"));
    }();
    return files;
}

// --- the forms' side ---

struct HeldText {
    int Id;
    std::string Utf8;
    std::string What;  // for failure messages
};

// Reads what each control holds by the kind it is: it plays the backend's
// peer factory, hands out no peer, and so leaves every control unbound.
class TextCollector : public PeerFactory {
public:
    std::vector<HeldText> Texts;

    ControlPeer* MakeTextPeer(TControl& c) override { return Note(c.Id, c.Text(), "text"); }
    ControlPeer* MakeCheckBoxPeer(TCheckBox& c) override { return Note(c.Id, c.Text(), "check box"); }
    ControlPeer* MakeRadioGroupPeer(TRadioGroup& g) override {
        for (std::size_t i = 0; i < g.Items.size(); ++i)
            Note(g.FirstItemId + static_cast<int>(i), g.Items[i], "radio item");
        return Note(g.Id, g.Text(), "radio group");
    }
    ControlPeer* MakeUpDownPeer(TUpDown& c) override { return Note(c.Id, c.Text(), "up-down"); }
    ControlPeer* MakeMemoPeer(TMemo& c) override { return Note(c.Id, c.Text(), "memo"); }
    // Its tabs are the form's alone: the template's tab control is empty.
    ControlPeer* MakePageControlPeer(TPageControl& c) override { return Note(c.Id, c.Text(), "page control"); }
    ControlPeer* MakeLinkPeer(THTLabel& c) override { return Note(c.Id, c.Text(), "link"); }
    ControlPeer* MakeMenuItemPeer(TMenuItem& c) override { return Note(c.Id, c.Text(), "menu item"); }

private:
    ControlPeer* Note(int id, const AnsiString& text, const char* what) {
        Texts.push_back({id, Cp932ToUtf8(text), what});
        return nullptr;
    }
};

// Menu items of the forms that are popups in the .rc (which gives a popup
// no id): by position among the top-level popups.
struct PopupCase {
    int ItemId;
    std::size_t Index;
};
const PopupCase kPopups[] = {
    {IDM_FILE1, 0},
};

struct FormCase {
    const char* name;
    std::function<std::unique_ptr<TForm>(OptionSet&)> make;
};

const FormCase kForms[] = {
    {"main window", [](OptionSet&) { return std::make_unique<TMainForm>(); }},
    {"parameters dialog", [](OptionSet& o) { return std::make_unique<TDlg_OpenWithParam>(nullptr, &o); }},
    {"About box", [](OptionSet&) { return std::make_unique<TAboutBox>(nullptr); }},
};

class UiTextsTest : public testing::Test {
protected:
    // What the program fills in at run time (the version information and
    // the links of url.dat) is left empty: the rest is what the code holds.
    UiTextsTest() : saved_(*Global) {
        ui.ProductVersion.clear();
        ui.LegalCopyright.clear();
        Global->SupportUrl.clear();
        Global->MailAddress.clear();
    }
    ~UiTextsTest() override { *Global = saved_; }

    HeadlessUi ui;
    OptionSet options;

private:
    TGlobal saved_;
};

void CheckDialog(const TForm& form, const TextCollector& held, const RcDialog& dialog) {
    EXPECT_EQ(Cp932ToUtf8(form.Caption), dialog.Caption) << "caption";
    for (const HeldText& text : held.Texts) {
        const auto item = dialog.Items.find(text.Id);
        if (item == dialog.Items.end()) {
            ADD_FAILURE() << text.What << " " << text.Id << " has no item in the template";
            continue;
        }
        // An edit or an icon has no text in the template: what the form
        // puts there is its own.
        if (item->second) {
            EXPECT_EQ(text.Utf8, *item->second) << text.What << " " << text.Id;
        }
    }
}

void CheckMenu(const TextCollector& held, const RcMenu& menu) {
    for (const HeldText& text : held.Texts) {
        const auto item = menu.Items.find(text.Id);
        if (item != menu.Items.end()) {
            // The menu shows the shortcut after a tab; the form's caption is
            // the text before it.
            EXPECT_EQ(text.Utf8, item->second.substr(0, item->second.find('\t'))) << "menu item " << text.Id;
            continue;
        }
        const PopupCase* popup = nullptr;
        for (const PopupCase& p : kPopups)
            if (p.ItemId == text.Id) popup = &p;
        if (!popup) {
            ADD_FAILURE() << "menu item " << text.Id << " (" << text.Utf8 << ") is not in the menu";
        } else if (popup->Index >= menu.Popups.size()) {
            ADD_FAILURE() << "the menu has no popup " << popup->Index;
        } else {
            EXPECT_EQ(text.Utf8, menu.Popups[popup->Index]) << "popup " << popup->Index;
        }
    }
}

TEST_F(UiTextsTest, EveryTextTheFormsHoldIsTheTextOfTheirResource) {
    const RcFiles& rc = Resources();
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TForm> form = c.make(options);
        const auto dialog = rc.Dialogs.find(form->TemplateId);
        const auto menu = rc.Menus.find(form->TemplateId);
        if (dialog != rc.Dialogs.end()) {
            TextCollector held;
            for (TControl* control : form->Controls) control->BindTo(held);
            CheckDialog(*form, held, dialog->second);
        } else if (menu != rc.Menus.end()) {
            // A window without a template: its controls are made by the
            // backend, only its menu comes from the .rc.
            TextCollector held;
            for (TMenuItem* item : form->MenuItems) item->BindTo(held);
            CheckMenu(held, menu->second);
        } else {
            ADD_FAILURE() << "no dialog template or menu with id " << form->TemplateId;
        }
    }
}

// The reader itself, on a template that holds each kind of statement.
TEST(UiTextsRcReaderTest, ReadsCaptionsItemsAndMenus) {
    const RcFiles rc({R"rc(#pragma code_page(65001)
// a comment with "quotes"
7 DIALOGEX 0, 0, 100, 50
STYLE DS_MODALFRAME | WS_POPUP
CAPTION "題 ""quoted"""
FONT 9, "ＭＳ Ｐゴシック", 400, 0, 0x80
BEGIN
    LTEXT           "ラベル", ID_A, 1, 2, 3, 4
    EDITTEXT        ID_A + 1, 1, 2, 3, 4, ES_AUTOHSCROLL |
                    WS_DISABLED
    CONTROL         ICON_X, ID_A + 2, "Static", SS_ICON, 1, 2, 3, 4
    CONTROL         "", 9, UPDOWN_CLASS, UDS_AUTOBUDDY, 1, 2, 3, 4
    DEFPUSHBUTTON   "OK", IDOK, 1, 2, 3, 4
END
8 MENU
BEGIN
    POPUP "ファイル(&F)"
    BEGIN
        MENUITEM "開く(&O)\tCtrl+O", ID_A + 3
        MENUITEM SEPARATOR
    END
END
)rc"},
                     "#define ID_A 100\n#define ICON_X 1\n");
    ASSERT_EQ(rc.Dialogs.count(7), 1u);
    const RcDialog& d = rc.Dialogs.at(7);
    EXPECT_EQ(d.Caption, "題 \"quoted\"");
    EXPECT_EQ(d.Items.size(), 5u);
    EXPECT_EQ(d.Items.at(100), std::optional<std::string>("ラベル"));
    EXPECT_EQ(d.Items.at(101), std::nullopt);
    EXPECT_EQ(d.Items.at(102), std::nullopt);
    EXPECT_EQ(d.Items.at(9), std::optional<std::string>(""));
    EXPECT_EQ(d.Items.at(1), std::optional<std::string>("OK"));
    ASSERT_EQ(rc.Menus.count(8), 1u);
    EXPECT_EQ(rc.Menus.at(8).Popups, std::vector<std::string>{"ファイル(&F)"});
    EXPECT_EQ(rc.Menus.at(8).Items.at(103), "開く(&O)\tCtrl+O");
}

}  // namespace
