/*
 * Checks where the About box gets its support address and mail address, and what it does with
 * them. LoadSupportInfo reads up to four lines from url.dat in the current folder, a value and its
 * check number twice, and falls back to a default for each value it cannot take. The box shows the
 * two texts held by the Global object and opens them through the user interface layer. The file
 * tests run on a fake file system installed for their duration; the box tests change Global and
 * put it back afterwards.
 */
#include <gtest/gtest.h>

#include "dialogs/Global.h"
#include "dialogs/SupportLinks.h"
#include "dialogs/uAbout.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "resources/resource.h"

namespace {

const AnsiString kDefaultUrl = "http://kovira.example.jp/support/";
const AnsiString kDefaultMail = "support@kovira.example.jp";

// Check numbers worked out by hand with K = 40503 and P = 999983.
const AnsiString kUrl = "http://www.kovira.example.org/help/";
const AnsiString kUrlCheck = "780943";
const AnsiString kMail = "help@kovira.example.org";
const AnsiString kMailCheck = "454594";

struct CheckCase {
    const char* name;
    AnsiString value;
    std::int32_t check;
};

// The number is (length + sum of the bytes) * K % P in 32 bits. For "A", 2673198 - 2 * 999983 =
// 673232. The katakana bytes sum to -292 as signed values, so (5 - 292) * 40503 = -11624361, and
// the remainder keeps the sign: -624548.
TEST(SupportLinkCheckNumber, MatchesTheNumbersWorkedOutByHand) {
    const CheckCase cases[] = {
        {"empty", "", 0},
        {"one letter", "A", 673232},  // (1 + 65) * 40503 = 2673198
        {"address", kUrl, 780943},
        // Bytes 0x80 and above count negative: 5 half-width katakana.
        {"negative bytes", Sjis("ｻﾎﾟｰﾄ"), -624548},
        // (500 + 500 * 122) * 40503 overflows 32 bits and wraps negative.
        {"wraps around", AnsiString(500, 'z'), -63464},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(supportlinks::CheckNumber(c.value), c.check);
        // The check line is the plain decimal text, minus sign included.
        EXPECT_EQ(supportlinks::CheckLine(c.value), std::to_string(c.check));
    }
}

struct UrlDatCase {
    const char* name;
    AnsiString content;
    AnsiString url;
    AnsiString mail;
};

class UrlDatTest : public testing::Test {
protected:
    // The destructor body takes the fake away again before fs itself is destroyed, so no later
    // test reaches a dead object.
    UrlDatTest() { SetFiles(&fs); }
    ~UrlDatTest() override { SetFiles(nullptr); }
    FakeFileSystem fs;
};

// Each pair stands or falls alone. A line counts when CR LF ends it; a check line must match the
// number's text exactly, while one that is missing or unended lets the value through unchecked. An
// empty value gives the default even when its check number 0 is right.
TEST_F(UrlDatTest, ValuesAreTakenWhenTheirCheckLineMatchesOrIsMissing) {
    // Half-width katakana are single bytes from 0xA1: their sum is negative.
    const AnsiString katakanaUrl = Sjis("ｻﾎﾟｰﾄ");
    const AnsiString katakanaCheck = "-624548";
    const UrlDatCase cases[] = {
        {"four correct lines", kUrl + "\r\n" + kUrlCheck + "\r\n" + kMail + "\r\n" + kMailCheck + "\r\n", kUrl,
         kMail},
        {"anything after the fourth line is ignored",
         kUrl + "\r\n" + kUrlCheck + "\r\n" + kMail + "\r\n" + kMailCheck + "\r\nmore\r\n", kUrl, kMail},
        {"edited address keeps the correct mail pair",
         "http://www.kovira.example.org/help2/\r\n" + kUrlCheck + "\r\n" + kMail + "\r\n" + kMailCheck + "\r\n",
         kDefaultUrl, kMail},
        {"edited mail keeps the correct address pair",
         kUrl + "\r\n" + kUrlCheck + "\r\n" + "x" + kMail + "\r\n" + kMailCheck + "\r\n", kUrl, kDefaultMail},
        {"address line only is taken unchecked", "http://anything.example/\r\n", "http://anything.example/",
         kDefaultMail},
        {"address without its CR LF", kUrl, kDefaultUrl, kDefaultMail},
        {"trailing space in a check line", kUrl + "\r\n" + kUrlCheck + " \r\n" + kMail + "\r\n" + kMailCheck + "\r\n",
         kDefaultUrl, kMail},
        {"leading zero in a check line", kUrl + "\r\n0" + kUrlCheck + "\r\n", kDefaultUrl, kDefaultMail},
        {"negative check number", katakanaUrl + "\r\n" + katakanaCheck + "\r\n", katakanaUrl, kDefaultMail},
        {"negative check number without its sign", katakanaUrl + "\r\n" + katakanaCheck.substr(1) + "\r\n",
         kDefaultUrl, kDefaultMail},
        {"fourth line without CR LF leaves the mail unchecked",
         kUrl + "\r\n" + kUrlCheck + "\r\n" + kMail + "\r\n" + "12345", kUrl, kMail},
        {"mail line without CR LF is not read", kUrl + "\r\n" + kUrlCheck + "\r\n" + kMail, kUrl, kDefaultMail},
        {"LF line ends", kUrl + "\n" + kUrlCheck + "\n" + kMail + "\n" + kMailCheck + "\n", kDefaultUrl,
         kDefaultMail},
        {"a bare CR does not end a line", kUrl + "\r" + kUrlCheck + "\r\n", kUrl + "\r" + kUrlCheck, kDefaultMail},
        {"empty values", "\r\n0\r\n\r\n0\r\n", kDefaultUrl, kDefaultMail},
        {"empty file", "", kDefaultUrl, kDefaultMail},
        {"value with a NUL byte", AnsiString("http://a\0b/\r\n", 13), AnsiString("http://a\0b/", 11),
         kDefaultMail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs.AddFile("C:\\url.dat", 0, 0, c.content);
        // Stale texts show that both fields are written in every case, defaults included.
        TGlobal global{"stale", "stale"};
        LoadSupportInfo(&global);
        EXPECT_EQ(global.SupportUrl, c.url);
        EXPECT_EQ(global.MailAddress, c.mail);
    }
}

TEST_F(UrlDatTest, FileIsLookedUpInTheCurrentFolderOnly) {
    const AnsiString content = kUrl + "\r\n" + kUrlCheck + "\r\n" + kMail + "\r\n" + kMailCheck + "\r\n";
    fs.AddFile("C:\\kovira\\url.dat", 0, 0, content);
    // The file exists, but in another folder, so the first load finds nothing; moving to that
    // folder and loading into the same object replaces the defaults.
    fs.SetCurrentFolder("C:\\elsewhere");
    TGlobal global;
    LoadSupportInfo(&global);
    EXPECT_EQ(global.SupportUrl, kDefaultUrl);
    EXPECT_EQ(global.MailAddress, kDefaultMail);

    fs.SetCurrentFolder("C:\\kovira");
    LoadSupportInfo(&global);
    EXPECT_EQ(global.SupportUrl, kUrl);
    EXPECT_EQ(global.MailAddress, kMail);
}

TEST_F(UrlDatTest, MissingOrUnreadableFileGivesTheDefaultsQuietly) {
    TGlobal global;
    LoadSupportInfo(&global);
    EXPECT_EQ(global.SupportUrl, kDefaultUrl);
    EXPECT_EQ(global.MailAddress, kDefaultMail);
    EXPECT_EQ(fs.Calls({"OpenForReading"}), std::vector<std::string>{}) << "a missing file is not opened";

    fs.AddFolder("C:\\url.dat");
    LoadSupportInfo(&global);
    EXPECT_EQ(global.SupportUrl, kDefaultUrl);
    EXPECT_EQ(fs.Calls({"OpenForReading"}), std::vector<std::string>{}) << "a folder is not a settings file";

    fs.Remove("C:\\url.dat");
    fs.AddFile("C:\\url.dat", 0, 0, kUrl + "\r\n" + kUrlCheck + "\r\n");
    // The content is correct, so the defaults can only come from the failed open; no exception
    // reaches the caller, and ReadWholeFile gives an empty text for such a file.
    fs.Lock("C:\\url.dat");
    LoadSupportInfo(&global);
    EXPECT_EQ(global.SupportUrl, kDefaultUrl);
    EXPECT_EQ(global.MailAddress, kDefaultMail);
    EXPECT_EQ(ReadWholeFile("C:\\url.dat"), "");
}

// --- The About box ---

class AboutBoxTest : public testing::Test {
protected:
    // The copy is taken before the body changes Global, and it is put back even when an assertion
    // ends the test early.
    AboutBoxTest() : saved_(*Global) {
        Global->SupportUrl = "http://www.kovira.example.org/help/";
        Global->MailAddress = "help@kovira.example.org";
    }
    ~AboutBoxTest() override { *Global = saved_; }

    HeadlessUi ui;
    TForm owner{0};

private:
    TGlobal saved_;
};

TEST_F(AboutBoxTest, ShowsVersionCopyrightAndTheLinksOfTheGlobalObject) {
    ui.ProductVersion = "1.1.0";
    ui.LegalCopyright = "Copyright (C) 2026 Kovira";
    // Constructing the box fills its texts, so the version values have to be set before; nothing
    // needs to be shown.
    TAboutBox box(&owner);
    EXPECT_EQ(box.TemplateId, IDD_ABOUTBOX);
    EXPECT_EQ(box.Caption, Sjis("バージョン情報"));
    EXPECT_EQ(box.ProductName.Text(), "Kovira");
    EXPECT_EQ(box.Version.Text(), "Version 1.1.0");
    EXPECT_EQ(box.Copyright.Text(), "Copyright (C) 2026 Kovira");
    EXPECT_EQ(box.Label1.Text(), "Support Page :");
    EXPECT_EQ(box.HTLabel1.Text(), "http://www.kovira.example.org/help/");
    EXPECT_EQ(box.Label2.Text(), "E-Mail :");
    EXPECT_EQ(box.HTLabel2.Text(), "help@kovira.example.org");
    EXPECT_EQ(box.DefaultButton, &box.OKButton);
    EXPECT_EQ(box.CancelButton, nullptr) << "Esc does not close the box";
}

TEST_F(AboutBoxTest, WithoutVersionInformationOnlyTheFixedTextsShow) {
    ui.ProductVersion = "";
    ui.LegalCopyright = "";
    TAboutBox box(&owner);
    EXPECT_EQ(box.Version.Text(), "Version ");
    EXPECT_EQ(box.Copyright.Text(), "");
}

TEST_F(AboutBoxTest, LinksOpenAsWebPageOrMailAndLeaveTheBoxOpen) {
    Global->SupportUrl = "https://secure.example/";  // not "http://": handed to the mail program
    TAboutBox first(&owner);
    first.HandleCommand(IDC_HTLABEL1);
    first.HandleCommand(IDC_HTLABEL2);
    EXPECT_EQ(first.ModalResult, mrNone);

    Global->SupportUrl = "http://www.kovira.example.org/help/";
    TAboutBox second(&owner);
    second.HandleCommand(IDC_HTLABEL1);
    EXPECT_EQ(ui.ShellOpened, (std::vector<AnsiString>{"mailto:https://secure.example/",
                                                       "mailto:help@kovira.example.org",
                                                       "http://www.kovira.example.org/help/"}));
}

TEST_F(AboutBoxTest, OkClosesTheBox) {
    // Plays the user while the box is open; the value returned here is what ShowModal gives back.
    // The link click leaves ModalResult alone, then OK sets it.
    ui.OnShowModal = [](TForm& form) {
        form.HandleCommand(IDC_HTLABEL2);
        form.HandleCommand(mb::IdOk);
        return form.ModalResult;
    };
    TAboutBox box(&owner);
    EXPECT_EQ(box.ShowModal(), mrOk);
    EXPECT_EQ(ui.ShellOpened.size(), 1u);
}

}  // namespace
