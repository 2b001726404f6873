// The SMB services (libsmbclient) against a real, private smbd on loopback
// (lib-samba.sh): every R H S A word written to a file and to a folder is
// what they read back and what smbclient's allinfo shows, and a search
// lists what the server has, in the order and form of the local services.
// Workers have a connection each, all open at once, on one login whose
// password is asked once; a refused login is tried once for all of them.
// Needs root, samba and smbclient; skips and says why without them.
#ifdef KOVIRA_SMB

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "PosixTestSupport.h"
#include "platform/files/posix/PosixFileSystem.h"
#include "platform/files/smb/SmbFileSystem.h"

namespace posixtest {
namespace {

// Gives each test its own smbd, serving a fresh temporary folder on loopback, and an
// `SmbFileSystem` that talks to it. Tests make files directly in `share` on the local disk, reach
// them as SMB paths through `At`, and ask the server side for its view through `Shown` and
// `Count`.
class SmbFileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A true result here means that the script found Samba missing, with the reason in `why`.
        // The skip leaves SetUp before `started` is set, so TearDown has no server to stop.
        if (Shell("samba_unavailable", &why)) GTEST_SKIP() << "no Samba server here: " << why;
        MakeFolder(share);
        ASSERT_TRUE(Shell("samba_start " + Quote(dir.Path()) + " " + Quote(share))) << "smbd did not start";
        // Set after the assertion, which returns from SetUp on failure. GoogleTest runs TearDown
        // even then, and this flag keeps it from stopping a server that did not start.
        started = true;
        std::ifstream portFile(dir / "port");
        portFile >> port;
        smb.SetLogin(SmbLogin());  // anonymous: the share takes guests
    }
    void TearDown() override {
        if (started) EXPECT_TRUE(Shell("samba_stop " + Quote(dir.Path())));
    }
    // The list form of a path in the share: smb:\\127.0.0.1:PORT\share\...
    AnsiString At(const std::string& name) const {
        AnsiString path = "smb:\\\\127.0.0.1:" + port + "\\share";
        if (!name.empty()) path += "\\" + Cp932(name);
        // Replacing byte by byte holds in code page 932, because the slash (0x2F) is below the
        // range of second bytes (from 0x40), so no double-byte character is cut.
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    // Runs one of the shell functions on this test's folder and reads its output as a number. Text
    // that does not begin with a number counts as 0, so the check on the command itself is what
    // tells a failure from a true zero.
    int Count(const char* function) {
        std::string out;
        EXPECT_TRUE(Shell(std::string(function) + " " + Quote(dir.Path()), &out));
        return std::atoi(out.c_str());
    }
    // Users of the server's own passdb: the Unix user daemon.
    bool AddUser(const std::string& password) {
        // The id check comes first, so a machine without the user daemon gives false without
        // touching the server's password database. Callers skip their test on false.
        return Shell("id daemon >/dev/null 2>&1 && samba_add_user " + Quote(dir.Path()) + " daemon " + Quote(password));
    }
    // Returns the attribute words the server side reports, one for each name and in the order of
    // `names`, so a test can compare them with a plain vector.
    std::vector<long long> Shown(const std::vector<std::string>& names) {
        std::string script = "samba_attributes " + Quote(dir.Path());
        for (const std::string& name : names) script += " " + Quote(name);
        std::string out;
        EXPECT_TRUE(Shell(script, &out));
        std::vector<long long> words;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) words.push_back(ParseHexWord(line));
        // A missing output line becomes -1, which no 32-bit attribute word equals. The comparison
        // then fails at that name instead of reading past the end.
        words.resize(names.size(), -1);
        return words;
    }

    // Must stay above `share`, whose initializer uses it: members are built in the order of
    // declaration.
    TempFolder dir;
    const std::string share = dir / "share";
    std::string port;
    bool started = false;
    SmbFileSystem smb{PosixFiles()};
};

// Walks all 16 combinations of the four bits on the same file and folder. Each pass overwrites the
// word of the pass before, so bits must be cleared as well as set.
TEST_F(SmbFileSystemTest, EveryWordOfRhsaOnAFileAndAFolderIsReadBackAndShownByAllinfo) {
    MakeFile(share + "/f.txt");
    MakeFolder(share + "/d");
    const std::uint32_t bits[] = {fileattr::ReadOnly, fileattr::Hidden, fileattr::System, fileattr::Archive};
    for (unsigned combination = 0; combination < 16; ++combination) {
        // Bit i of `combination` picks bits[i]: 10 is binary 1010, which picks Hidden and Archive
        // and gives the word 0x22.
        std::uint32_t word = 0;
        for (unsigned i = 0; i < 4; ++i)
            if (combination & (1u << i)) word |= bits[i];
        SCOPED_TRACE("word " + std::to_string(word));
        ASSERT_TRUE(smb.SetAttributes(At("f.txt"), word)) << Show(smb.LastFailure());
        ASSERT_TRUE(smb.SetAttributes(At("d"), word)) << Show(smb.LastFailure());
        // A file without any of the four bits reads back as Normal, while a folder carries
        // Directory in every case. Word 0 therefore reads as 0x80 on the file and 0x10 on the
        // folder.
        const std::uint32_t file = word == 0 ? fileattr::Normal : word;
        const std::uint32_t folder = word | fileattr::Directory;
        EXPECT_EQ(file, smb.GetAttributes(At("f.txt")));
        EXPECT_EQ(folder, smb.GetAttributes(At("d")));
        EXPECT_EQ((std::vector<long long>{file, folder}), Shown({"f.txt", "d"}));
    }
}

TEST_F(SmbFileSystemTest, SearchesListWhatTheServerHasAsTheLocalServicesDo) {
    MakeFolder(share + "/sub");
    // Made out of order, so a sorted listing cannot come from the order of creation. The second
    // byte of 表 in code page 932 is 0x5C, the same as the path separator, so a path must not be
    // split there.
    for (const char* name : {"b.txt", "a.txt", "表.txt"}) MakeFile(share + "/sub/" + name);
    MakeFolder(share + "/sub/empty");
    MakeFolder(share + "/sub/z");
    ASSERT_TRUE(smb.SetAttributes(At("sub/a.txt"), fileattr::Hidden | fileattr::Archive));
    ASSERT_TRUE(smb.SetAttributes(At("sub/z"), fileattr::System));
    struct Case {
        const char* pattern;
        // Expected words include the type bit: the folder z, set to System, is listed as 0x14, and
        // a file with nothing set as 0x80.
        std::vector<std::pair<std::string, std::uint32_t>> entries;  // name (UTF-8), word
    } cases[] = {
        {"sub/*",
         {{"a.txt", 0x22}, {"b.txt", 0x80}, {"empty", 0x10}, {"z", 0x14}, {"表.txt", 0x80}}},
        {"sub/z/.", {{".", 0x14}}},
        {"sub/empty/*", {{".", 0x10}}},
        {"sub/a.txt", {{"a.txt", 0x22}}},
    };
    PosixFileSystem& local = static_cast<PosixFileSystem&>(PosixFiles());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::pair<std::string, std::uint32_t>> got, locally;
        DirEntry entry;
        // FindFirst has already filled `entry` with the first match when it returns, which is why
        // the loop below records an entry before it calls Next.
        auto search = smb.FindFirst(At(c.pattern), entry);
        ASSERT_TRUE(search) << Show(smb.LastFailure());
        do got.emplace_back(Show(entry.Name), entry.Attributes);
        while (search->Next(entry));
        std::vector<std::pair<std::string, std::uint32_t>> want;
        // Both sides go through Show, so the names are compared in one form and a mismatch prints
        // readably.
        for (const auto& [name, word] : c.entries) want.emplace_back(Show(Cp932(name)), word);
        EXPECT_EQ(want, got);
        // The same names in the same order as the local services give them.
        auto own = local.FindFirst(ListPath(share + "/" + c.pattern), entry);
        ASSERT_TRUE(own);
        // Just the names are compared with the local services, so the word is filled with 0.
        do locally.emplace_back(Show(entry.Name), 0);
        while (own->Next(entry));
        // Must stop the test on a mismatch, since the loop below indexes both vectors by the size
        // of `got`.
        ASSERT_EQ(locally.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(locally[i].first, got[i].first);
    }
    DirEntry entry;
    EXPECT_FALSE(smb.FindFirst(At("missing/*"), entry));
    EXPECT_EQ(ENOENT, smb.LastFailureCode());
    EXPECT_EQ(fileattr::Invalid, smb.GetAttributes(At("missing")));
    EXPECT_EQ(ENOENT, smb.LastFailureCode());
}

TEST_F(SmbFileSystemTest, WorkersConnectEachAtOnceOnALoginWhosePasswordIsAskedOnce) {
    // Holds the characters that separate user, password, host and port in smbclient's login form
    // and in URLs, plus a blank, so a password pasted unescaped into either would be cut.
    const std::string password = "p%w@r:d 1";
    if (!AddUser(password)) GTEST_SKIP() << "no Unix user daemon to log in as";
    SmbLogin login;
    login.User = "daemon";
    int asked = 0;
    // Captures `asked` and `password` by reference, so both must outlive every instance that may
    // still ask.
    login.Ask = [&](const std::string&, std::string& typed) {
        ++asked;
        typed = password;
        return true;
    };
    // A separate instance, because the fixture's `smb` already has the anonymous login.
    SmbFileSystem main(PosixFiles());
    main.SetLogin(login);
    constexpr int Workers = 8;
    std::vector<std::unique_ptr<FileSystem>> workers;
    for (int i = 0; i < Workers; ++i) {
        workers.push_back(main.NewWorker());
        ASSERT_TRUE(workers.back());
        MakeFile(share + "/f" + std::to_string(i) + ".txt");
    }
    EXPECT_EQ(0, Count("samba_clients")) << "a worker connects when it is first used";
    // Each worker writes a word of its own to a file of its own, all at once.
    const std::uint32_t words[] = {0x01, 0x02, 0x04, 0x20, 0x03, 0x06, 0x21, 0x27};
    // Sized before the threads start, so each writes its own element and nothing is moved under
    // another. A worker whose write fails leaves 0, which is not among `words`.
    std::vector<std::uint32_t> read(Workers, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < Workers; ++i)
        threads.emplace_back([&, i] {
            const AnsiString path = At("f" + std::to_string(i) + ".txt");
            if (workers[i]->SetAttributes(path, words[i])) read[i] = workers[i]->GetAttributes(path);
        });
    // The count of clients below needs every worker to have connected, and `workers` still holds
    // the instances at that point.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(1, asked);
    EXPECT_EQ(Workers, Count("samba_clients")) << "a connection each, all open";
    EXPECT_EQ(0, Count("samba_failed_logins"));
    std::vector<std::string> names;
    std::vector<long long> want;
    for (int i = 0; i < Workers; ++i) {
        EXPECT_EQ(words[i], read[i]) << i;
        names.push_back("f" + std::to_string(i) + ".txt");
        want.push_back(words[i]);
    }
    EXPECT_EQ(want, Shown(names));
    // The instance they came from connects on the same login, unasked.
    EXPECT_EQ(0x01u, main.GetAttributes(At("f0.txt")));
    EXPECT_EQ(1, asked);
}

TEST_F(SmbFileSystemTest, ARefusedLoginIsTriedOnceForTheRunAndEveryWorker) {
    if (!AddUser("right")) GTEST_SKIP() << "no Unix user daemon to log in as";
    MakeFile(share + "/a.txt");
    SmbLogin login;
    login.User = "daemon";
    login.Password = "wrong";
    // Marks the password as supplied. No Ask callback is set, so the wrong password is the one
    // that goes to the server.
    login.PasswordGiven = true;
    SmbFileSystem main(PosixFiles());
    main.SetLogin(login);
    std::vector<std::unique_ptr<FileSystem>> workers;
    for (int i = 0; i < 8; ++i) workers.push_back(main.NewWorker());
    // Nine slots for nine threads: eight workers and `main`, which the null entry stands for.
    workers.push_back(nullptr);  // the slot of `main` itself
    std::vector<int> refused(workers.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers.size(); ++i)
        threads.emplace_back([&, i] {
            FileSystem& files = workers[i] ? *workers[i] : main;
            DirEntry entry;
            for (int call = 0; call < 3; ++call) {
                // The failure code is read straight after the failing call on the same instance,
                // before another call can replace it. Three kinds of call in three rounds make the
                // 9 refusals expected for each slot.
                if (files.GetAttributes(At("a.txt")) == fileattr::Invalid && files.LastFailureCode() == EACCES) ++refused[i];
                if (!files.FindFirst(At("*"), entry) && files.LastFailureCode() == EACCES) ++refused[i];
                if (!files.SetAttributes(At("a.txt"), fileattr::Hidden) && files.LastFailureCode() == EACCES) ++refused[i];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(std::vector<int>(workers.size(), 9), refused) << "every call refused with the server's answer";
    EXPECT_EQ(1, Count("samba_failed_logins"));
    EXPECT_EQ(0, Count("samba_clients"));
    // Still Normal, so none of the attempts to set Hidden reached the file.
    EXPECT_EQ(std::vector<long long>{0x80}, Shown({"a.txt"}));
}

}  // namespace
}  // namespace posixtest

#endif
