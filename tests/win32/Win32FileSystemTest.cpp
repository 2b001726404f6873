/*
 * Drives the file services against real files and folders, in a new folder for each fixture test,
 * and checks what they return, throw and leave on disk. The fixture makes the folder, the tests
 * work through its one file system object, and raw Windows calls stand in for other programs that
 * hold or create files. Paths travel as code page 932 bytes and are widened just for those raw
 * calls. Many tests end by listing the folder, so that a leftover temporary file shows. A few
 * tests at the end need no folder and check name, path and time rules by value.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Workers.h"
#include "platform/files/win32/Win32FileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "RealFolder.h"

namespace {

using Names = std::vector<AnsiString>;
// Archive is left out, so a word read back can be compared whatever that bit says. The threaded
// test writes the numbers 1 to 7 and expects them whole under this mask, so it needs these three
// to be the bits 1, 2 and 4.
constexpr std::uint32_t RHS = fileattr::ReadOnly | fileattr::Hidden | fileattr::System;

using realfiles::W;
using realfiles::RemoveTree;

// A fresh folder under the temporary folder for each test.
class Win32FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // Shared by the fixtures of one process. Together with the process id it keeps the folders
        // of tests and of parallel runs apart; it is raised before use, so the first folder ends
        // in -1.
        static int serial = 0;
        const std::wstring dir =
            std::wstring(temp) + L"kovira-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
        // Creating fails if the folder exists, so leftovers under the same name stop the test
        // instead of mixing into its listings.
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        // wchar_t is 16 bits on Windows, so the units are copied one by one. From here on the root
        // is held as code page 932 bytes, the form the tested calls take.
        root = Utf16ToCp932(std::u16string(dir.begin(), dir.end()));
    }
    void TearDown() override { RemoveTree(W(root)); }

    AnsiString Path(const AnsiString& relative) const { return root + "\\" + relative; }
    // Goes straight to Windows, so a fault in the tested class can't hide in the setup. The
    // assertion leaves just this helper: the test is marked failed but runs on.
    void MakeFolder(const AnsiString& relative) const { ASSERT_TRUE(CreateDirectoryW(W(Path(relative)).c_str(), nullptr)); }

    // Returns the matching names in sorted order. An empty result means that the search itself
    // found nothing; an existing empty folder still gives "." and "..".
    Names List(const AnsiString& pattern) {
        Names names;
        DirEntry e;
        auto search = files.FindFirst(pattern, e);
        if (!search) return names;
        // FindFirst has already filled the first entry, so it is stored before Next is asked for
        // another.
        do {
            names.push_back(e.Name);
        } while (search->Next(e));
        std::sort(names.begin(), names.end());  // the platform's order is its own
        return names;
    }

    // Tests that put non-ASCII names on the disk ask this first and skip when the volume can't
    // store them.
    bool VolumeHolds(const std::wstring& name) const { return realfiles::FolderHolds(W(root), name); }

    // googletest builds a new fixture for each test, so no failure code carries over from one test
    // to the next.
    Win32FileSystem files;
    AnsiString root;
};

struct AttributeCase {
    const char* name;
    // The word handed to SetAttributes; the field below is what must remain of it after masking.
    std::uint32_t word;
    std::uint32_t rhs;  // R, H and S as read back (Wine reports A on every file)
};

TEST_F(Win32FilesTest, AttributesReadBackAsWritten) {
    files.WriteWholeFile(Path("a.txt"), "x");
    // The cases run in this order on one file, so each write must replace the former bits, not add
    // to them: "system" follows "hidden" and expects System alone. The last case has three set
    // bits to clear.
    const AttributeCase cases[] = {
        {"hidden", fileattr::Hidden, fileattr::Hidden},
        {"system", fileattr::System, fileattr::System},
        {"read-only", fileattr::ReadOnly, fileattr::ReadOnly},
        {"all three", RHS | fileattr::Archive, RHS},
        {"normal clears", fileattr::Normal, 0},
    };
    for (const AttributeCase& c : cases) {
        EXPECT_TRUE(files.SetAttributes(Path("a.txt"), c.word)) << c.name;
        const std::uint32_t read = files.GetAttributes(Path("a.txt"));
        // Directory is in the mask so that a plain file reported as a folder fails too.
        EXPECT_EQ(read & (RHS | fileattr::Directory), c.rhs) << c.name;
    }

    MakeFolder("sub");
    EXPECT_TRUE(files.SetAttributes(Path("sub"), fileattr::Hidden));
    // Hidden was written without the Directory bit, yet the folder must still read back as one.
    EXPECT_EQ(files.GetAttributes(Path("sub")) & (RHS | fileattr::Directory), fileattr::Directory | fileattr::Hidden);
    EXPECT_EQ(files.GetAttributes(Path("sub\\.")), files.GetAttributes(Path("sub")));

    EXPECT_EQ(files.GetAttributes(Path("gone.txt")), fileattr::Invalid);
    // An empty path is refused and does not stand for the current folder.
    EXPECT_EQ(files.GetAttributes(""), fileattr::Invalid);
    EXPECT_FALSE(files.SetAttributes(Path("gone.txt"), fileattr::Normal));
}

// A worker's services reach the same files, keep their own refusal, and
// work beside each other from threads of their own.
TEST_F(Win32FilesTest, WorkersReachTheSameFilesWithFailuresOfTheirOwn) {
    files.WriteWholeFile(Path("a.txt"), "x");
    std::unique_ptr<FileSystem> worker = files.NewWorker();
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->SetAttributes(Path("a.txt"), fileattr::Hidden));
    EXPECT_EQ(files.GetAttributes(Path("a.txt")) & RHS, fileattr::Hidden);
    ObjectIdentity byFiles, byWorker;
    ASSERT_TRUE(files.Identify(Path("a.txt"), byFiles));
    // The other spelling is deliberate: identity must come from the file, not from the text of the
    // path.
    ASSERT_TRUE(worker->Identify(Path("A.TXT"), byWorker));
    EXPECT_TRUE(byFiles == byWorker);
    // Sets the code to a known 0, so that the check after the worker's failure proves that nothing
    // was written here.
    files.ClearFailure();
    EXPECT_EQ(worker->GetAttributes(Path("gone.txt")), fileattr::Invalid);
    EXPECT_EQ(worker->LastFailureCode(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(files.LastFailureCode(), 0) << "a worker's refusal is its own";

    constexpr int threads = 4, objects = 20;
    // The 80 files exist before a thread starts, so the threads do nothing but set attributes.
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < objects; ++i) files.WriteWholeFile(Path("t" + std::to_string(t) + "-" + std::to_string(i)), "x");
    std::vector<std::unique_ptr<FileSystem>> workers;
    for (int t = 0; t < threads; ++t) workers.push_back(files.NewWorker());
    std::vector<std::thread> running;
    // The lambda takes t by value because the loop goes on changing it. The rest is by reference,
    // which holds because the threads are joined in this scope.
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int i = 0; i < objects; ++i) {
                const AnsiString path = Path("t" + std::to_string(t) + "-" + std::to_string(i));
                // Gives 1 to 7 and never 0, so a file that was missed reads 0 and fails. Thread 3
                // with object 5 writes 1 + 8 % 7 = 2. For the same i two threads write different
                // values, so a mixed-up path shows.
                workers[t]->SetAttributes(path, 1u + static_cast<std::uint32_t>((t + i) % 7));
            }
        });
    // The words are read back after every thread has ended; reading earlier would race with the
    // writes.
    for (std::thread& t : running) t.join();
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < objects; ++i) {
            const AnsiString name = "t" + std::to_string(t) + "-" + std::to_string(i);
            EXPECT_EQ(files.GetAttributes(Path(name)) & RHS, 1u + static_cast<std::uint32_t>((t + i) % 7)) << name;
        }
}

TEST_F(Win32FilesTest, ReadingWhatIsNoFileGivesTheOpenMessage) {
    MakeFolder("folder.csv");
    // A missing file, a folder and a missing parent folder are different errors to Windows, but
    // must give the same exception and text.
    for (const AnsiString& path : {Path("missing.csv"), Path("folder.csv"), Path("no\\such\\dir.csv")}) {
        try {
            files.ReadWholeFile(path);
            // Reached when nothing was thrown. It records the failure and lets the remaining paths
            // run.
            ADD_FAILURE() << path << " was read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message, Sjis("ファイル ") + path + Sjis(" は開けません"));
        }
    }
}

TEST_F(Win32FilesTest, ReadingIsRefusedWhileAnotherProgramWrites) {
    files.WriteWholeFile(Path("list.csv"), "a\r\n");
    // This handle shares both reading and writing, so the refusal below can come just from the
    // reader, which does not accept a writer beside it.
    HANDLE writer = CreateFileW(W(Path("list.csv")).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_THROW(files.ReadWholeFile(Path("list.csv")), EFOpenError);
    CloseHandle(writer);
    // The same read works once the writer is gone, so the handle was the reason for the refusal.
    EXPECT_EQ(files.ReadWholeFile(Path("list.csv")), "a\r\n");
}

// A restore reads its list in pieces for the whole run: meanwhile nobody
// may write it (the rows would change under the run), and it reads again
// from the start after a rewind.
TEST_F(Win32FilesTest, FileOpenForReadingDeniesWritersUntilDropped) {
    files.WriteWholeFile(Path("list.csv"), "first\r\nsecond\r\n");
    // Tries to open the file as another program would. The probe shares everything and changes no
    // bytes, so it fails just when a handle already open denies writing.
    const auto writable = [&] {
        HANDLE h = CreateFileW(W(Path("list.csv")).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        CloseHandle(h);
        return true;
    };
    {
        const std::unique_ptr<ReadingFile> file = files.OpenForReading(Path("list.csv"));
        char piece[6];
        // Six bytes end between the CR and the LF of the first line: a piece is a run of bytes,
        // not a line.
        ASSERT_EQ(file->Read(piece, sizeof piece), 6u);
        EXPECT_EQ(std::string(piece, 6), "first\r");
        EXPECT_FALSE(writable());
        EXPECT_THROW(files.WriteWholeFile(Path("list.csv"), "x"), EFCreateError);
        file->Rewind();
        // After the rewind the 15 bytes arrive in pieces of at most 6, the last one shorter, and a
        // count of 0 ends the loop.
        std::string all;
        while (const std::size_t got = file->Read(piece, sizeof piece)) all.append(piece, got);
        EXPECT_EQ(all, "first\r\nsecond\r\n");
        EXPECT_EQ(file->Read(piece, sizeof piece), 0u) << "more after the end";
    }
    // Leaving the block destroyed the reader, and with it the hold on the file.
    EXPECT_TRUE(writable());
}

TEST_F(Win32FilesTest, WritingReplacesTheFileAndLeavesNothingBeside) {
    // The length 7 is given because the text starts with a zero byte, where a plain literal would
    // end. The seven are the zero, the comma, "x" with its two quotes, CR and LF.
    const AnsiString bytes = Sjis("ファイル名") + AnsiString("\0,\"x\"\r\n", 7);
    // Longer than the 17 bytes that follow, so an overwrite without cutting the file would leave
    // an old tail.
    files.WriteWholeFile(Path("list.csv"), "old content that is longer");
    files.WriteWholeFile(Path("list.csv"), bytes);
    EXPECT_EQ(files.ReadWholeFile(Path("list.csv")), bytes);
    EXPECT_EQ(List(Path("*")), (Names{".", "..", "list.csv"}));
}

// A list kept in blocks: empty pieces, one beyond the 1 MiB that a single
// WriteFile is given, a Japanese row. The file is their bytes in order.
TEST_F(Win32FilesTest, PiecesAreWrittenOneAfterTheOtherAsOneFile) {
    // More than 1,048,576 bytes, so this piece alone takes two writes.
    const AnsiString big(1500000, 'x');
    const AnsiString row = "\"" + Sjis("表") + "\",\"" + Sjis("表") + "\",,H\r\n";
    files.WriteWholeFile(Path("list.csv"), "old content");
    files.WriteWholeFilePieces(Path("list.csv"), {"", "head\r\n", big, "", row});
    const AnsiString written = files.ReadWholeFile(Path("list.csv"));
    EXPECT_EQ(written.size(), 6 + big.size() + row.size());
    // Compared as a plain condition, which keeps 1.5 million characters out of a failure message.
    EXPECT_TRUE(written == "head\r\n" + big + row);
    EXPECT_EQ(List(Path("*")), (Names{".", "..", "list.csv"}));
}

// What a run that ends abruptly leaves: every byte appended so far is in a
// file beside the target (its size shows them; the writer shares it with
// nobody), the target as it was. Dropped, the file goes.
TEST_F(Win32FilesTest, PendingFileIsOnTheDiskBesideTheTargetUntilPutInPlace) {
    files.WriteWholeFile(Path("undo.csv"), "old");
    // Asks for the size by name, without opening the file for its data, since the writer's handle
    // would refuse that. The high half is widened before the shift; -1 means the name was not
    // found.
    const auto sizeOf = [&](const AnsiString& name) -> long long {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(W(Path(name)).c_str(), GetFileExInfoStandard, &data)) return -1;
        return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    };
    {
        const std::unique_ptr<PendingFile> file = files.BeginFile(Path("undo.csv"));
        file->Append("head\r\n");
        file->Append("row1\r\n");
        file->Append("row2\r\n");
        // Each piece is 6 bytes, so the cut from 18 to 12 removes exactly row2. The next Append
        // must go on at byte 12, which the final text shows: row3 directly after row1.
        file->CutTo(12);
        EXPECT_EQ(file->Size(), 12u);
        Names names = List(Path("*"));
        ASSERT_EQ(names.size(), 4u);
        // The dots sort to places 0 and 1. The temporary name is not known here and may sort on
        // either side of the target, so it is whichever of the last two is not undo.csv.
        const AnsiString temp = names[2] == "undo.csv" ? names[3] : names[2];
        EXPECT_EQ(sizeOf(temp), 12) << "written through, nothing held back";
        EXPECT_EQ(files.ReadWholeFile(Path("undo.csv")), "old");
        file->Append("row3\r\n");
        file->PutInPlace();
    }
    EXPECT_EQ(files.ReadWholeFile(Path("undo.csv")), "head\r\nrow1\r\nrow3\r\n");
    {
        // Destroyed without PutInPlace: the target must keep its text and the temporary file must
        // go.
        const std::unique_ptr<PendingFile> dropped = files.BeginFile(Path("undo.csv"));
        dropped->Append("never placed");
    }
    EXPECT_EQ(files.ReadWholeFile(Path("undo.csv")), "head\r\nrow1\r\nrow3\r\n");
    EXPECT_EQ(List(Path("*")), (Names{".", "..", "undo.csv"})) << "a temporary file was left";

    // Held open by another program: refused before anything is written.
    HANDLE holder = CreateFileW(W(Path("undo.csv")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The refusal has to come from BeginFile, before a caller has spent work on bytes that can't
    // be placed.
    EXPECT_THROW(files.BeginFile(Path("undo.csv")), EFCreateError);
    CloseHandle(holder);
    EXPECT_EQ(List(Path("*")), (Names{".", "..", "undo.csv"}));

    // Made read-only while the bytes were coming: kept, as at the start.
    const std::unique_ptr<PendingFile> late = files.BeginFile(Path("undo.csv"));
    late->Append("new");
    // Changed after BeginFile accepted the target, so PutInPlace has to find it out by itself.
    ASSERT_TRUE(files.SetAttributes(Path("undo.csv"), fileattr::ReadOnly));
    EXPECT_THROW(late->PutInPlace(), EFCreateError);
    files.SetAttributes(Path("undo.csv"), fileattr::Normal);
    EXPECT_EQ(files.ReadWholeFile(Path("undo.csv")), "head\r\nrow1\r\nrow3\r\n");
}

TEST_F(Win32FilesTest, FailedReplaceKeepsTheOldFile) {
    files.WriteWholeFile(Path("list.csv"), "old");
    // Shares nothing and must stay open through the loop, or list.csv would simply be replaced.
    HANDLE holder = CreateFileW(W(Path("list.csv")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    files.WriteWholeFile(Path("readonly.csv"), "old");
    files.SetAttributes(Path("readonly.csv"), fileattr::ReadOnly);
    MakeFolder("dir.csv");
    // Four reasons for refusal: held open, read-only, a folder of that name, and a missing parent.
    // All must give one message.
    for (const AnsiString& path : {Path("list.csv"), Path("readonly.csv"), Path("dir.csv"), Path("no\\such.csv")}) {
        try {
            files.WriteWholeFile(path, "new");
            ADD_FAILURE() << path << " was written";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message, Sjis("ファイル ") + path + Sjis(" を作成できません"));
        }
    }
    // Closed before the check below, because reading list.csv would be refused while this handle
    // shares nothing.
    CloseHandle(holder);
    EXPECT_EQ(files.ReadWholeFile(Path("list.csv")), "old");
    EXPECT_EQ(files.ReadWholeFile(Path("readonly.csv")), "old");
    EXPECT_EQ(List(Path("*")), (Names{".", "..", "dir.csv", "list.csv", "readonly.csv"}));
}

TEST_F(Win32FilesTest, JapaneseNamesComeBackByteForByte) {
    if (!VolumeHolds(L"\u8868")) GTEST_SKIP() << "this Wine locale cannot store Japanese file names";
    const AnsiString file = Sjis("日本語のファイル.txt");
    const AnsiString folder = Sjis("表");  // its second byte is 0x5C
    const AnsiString inner = Sjis("ソース.csv");
    files.WriteWholeFile(Path(file), "1");
    MakeFolder(folder);
    // The path holds 0x5C bytes inside 表 and ソ as well as the real separator. Code that looks for
    // a backslash byte by byte would split it in the wrong place.
    files.WriteWholeFile(Path(folder + "\\" + inner), "2");

    Names expected{".", "..", file, folder};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(List(Path("*")), expected);
    EXPECT_EQ(List(Path(folder + "\\*")), (Names{".", "..", inner}));

    // On disk the names are the real characters, not what the system code page made of them.
    WIN32_FIND_DATAW d;
    // Searches with the wide call, so the stored name is seen without passing through the tested
    // conversion.
    HANDLE h = FindFirstFileW((W(root) + L"\\\u8868\\\u30BD*").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(d.cFileName), L"\u30BD\u30FC\u30B9.csv");
    FindClose(h);
}

TEST_F(Win32FilesTest, NameOutsideCodePage932NeverReachesAnotherFile) {
    if (!VolumeHolds(L"\u00E9")) GTEST_SKIP() << "this Wine locale cannot store non-ASCII file names";
    // "cafe.txt" is what a best-fit conversion would make of the other name.
    files.WriteWholeFile(Path("cafe.txt"), "plain");
    // Made hidden while cafe.txt is not. That one bit is what lets the loop tell the two files
    // apart.
    HANDLE h = CreateFileW((W(root) + L"\\caf\u00E9.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    DirEntry e;
    auto search = files.FindFirst(Path("*"), e);
    ASSERT_TRUE(search);
    int seen = 0;
    do {
        if (e.Name == "." || e.Name == "..") continue;
        ++seen;
        // The listed name may be refused, but if it opens something it must be the file it was
        // listed for. Were the accented file listed as cafe.txt, the lookup would reach the plain
        // one and Hidden would differ.
        const std::uint32_t word = files.GetAttributes(Path(e.Name));
        if (word != fileattr::Invalid) {
            EXPECT_EQ(word & fileattr::Hidden, e.Attributes & fileattr::Hidden) << e.Name << " names another file";
        }
    } while (search->Next(e));
    // Both files must be listed; a name that can't be converted is not left out.
    EXPECT_EQ(seen, 2);
}

TEST(EntryNameTest, ShortNameStandsInForANameCodePage932CannotHold) {
    struct Case {
        const char* name;
        // An empty short name means that the volume keeps none.
        std::u16string longName, shortName;
        AnsiString expected;
    };
    const Case cases[] = {
        {"Japanese long name kept", u"\u65E5\u672C.txt", u"", Sjis("日本.txt")},
        {"short name for an accented letter", u"caf\u00E9.txt", u"CAFE~1.TXT", "CAFE~1.TXT"},
        {"no short name: a question mark, never best fit", u"caf\u00E9.txt", u"", "caf?.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryNameCp932(c.longName, c.shortName), c.expected) << c.name;
}

TEST_F(Win32FilesTest, FolderDotPatternGivesTheFolderOwnEntry) {
    MakeFolder("sub");
    files.SetAttributes(Path("sub"), fileattr::Hidden);

    // Windows names this entry ".", Wine the folder's own name; callers name the row themselves.
    DirEntry own;
    auto search = files.FindFirst(Path("sub\\."), own);
    ASSERT_TRUE(search);
    EXPECT_EQ(own.Attributes & (fileattr::Directory | fileattr::Hidden), fileattr::Directory | fileattr::Hidden);
    // The pattern matches one entry, the folder itself, so the search ends after it.
    EXPECT_FALSE(search->Next(own));

    DirEntry listed;
    auto parent = files.FindFirst(Path("sub"), listed);
    ASSERT_TRUE(parent);
    EXPECT_EQ(listed.Name, "sub");
    // Equal write times tie both rows to the same folder, since the name of the first differs
    // between systems.
    EXPECT_EQ(own.LastWriteTime, listed.LastWriteTime);

    EXPECT_EQ(List(Path("sub\\*")), (Names{".", ".."}));
    // Cleared so that the code checked below can come just from the search for the missing folder.
    files.ClearFailure();
    EXPECT_EQ(List(Path("missing\\*")), Names{});
    EXPECT_EQ(files.LastFailureCode(), ERROR_PATH_NOT_FOUND) << "a search that finds nothing says why";
    // The first three characters of the root are the drive, as in C:\, so the pattern becomes C:\.
    // and must find nothing.
    EXPECT_EQ(List(root.substr(0, 3) + "."), Names{}) << "a drive root has no entry of its own";
}

TEST_F(Win32FilesTest, CompressionRequestFailsQuietlyAndReleasesTheObject) {
    files.WriteWholeFile(Path("a.txt"), "content");
    MakeFolder("sub");
    EXPECT_TRUE(files.SetCompression("\\\\?\\" + Path("a.txt"), 1));
    EXPECT_TRUE(files.SetCompression("\\\\?\\" + Path("sub"), 1)) << "folders open with backup semantics";
    EXPECT_TRUE(files.SetCompression("\\\\?\\" + Path("a.txt"), 0));
    // A missing object is answered with false, not with an exception.
    EXPECT_FALSE(files.SetCompression("\\\\?\\" + Path("gone.txt"), 1));
    // A handle left open (sharing write only) would refuse this read.
    EXPECT_EQ(files.ReadWholeFile(Path("a.txt")), "content");
}

TEST_F(Win32FilesTest, EncryptionFunctionsAreFound) {
    files.WriteWholeFile(Path("a.txt"), "content");
    std::uint32_t error = 0;
    // Any outcome but Unavailable passes, so the test does not depend on whether the volume can
    // encrypt. The text must read back the same either way.
    EXPECT_NE(files.Encrypt(Path("a.txt"), error), CryptOutcome::Unavailable);
    EXPECT_NE(files.Decrypt(Path("a.txt"), error), CryptOutcome::Unavailable);
    EXPECT_EQ(files.ReadWholeFile(Path("a.txt")), "content");
}

TEST(PathRootTest, ASharesOrADrivesPathByItsForm) {
    struct Case {
        const char* path;
        bool share;
        // The letter in upper case, however the path spells it: d:/data gives D. It is 0 without a
        // drive root, which includes C:a.txt, a path relative to that drive's current folder.
        char drive;
    } cases[] = {
        {"\\\\srv\\share\\a.txt", true, 0},
        {"//srv/share", true, 0},
        {"\\\\?\\UNC\\srv\\share\\a.txt", true, 0},
        {"\\\\?\\unc\\srv\\share", true, 0},
        {"C:\\data\\a.txt", false, 'C'},
        {"d:/data", false, 'D'},
        {"\\\\?\\e:\\data", false, 'E'},
        {"\\\\.\\pipe\\x", false, 0},
        {"\\\\?\\Volume{0}\\x", false, 0},
        {"a.txt", false, 0},
        {"C:a.txt", false, 0},
        {"\\data", false, 0},
    };
    for (const Case& c : cases) {
        const PathRoot root = RootOf(c.path);
        EXPECT_EQ(c.share, root.Share) << c.path;
        EXPECT_EQ(c.drive, root.Drive) << c.path;
    }
}

TEST_F(Win32FilesTest, ASharesPathIsARoundTripAndALocalDrivesIsNot) {
    EXPECT_TRUE(files.RoundTrips("\\\\srv\\share\\a.txt"));
    EXPECT_TRUE(files.RoundTrips("\\\\?\\UNC\\srv\\share"));
    // Holds where the temporary folder lies on a local fixed drive.
    EXPECT_FALSE(files.RoundTrips(root)) << "a drive the system calls fixed";
    EXPECT_FALSE(files.RoundTrips("a.txt")) << "the current folder's drive";
}

// This tier runs under Wine, where two threads' file calls gain little on
// one's: a run that chooses uses one worker on a local drive, while a share
// keeps its requests in flight and an asked number holds.
TEST_F(Win32FilesTest, UnderWineALocalRunChoosesOneWorker) {
    // Wine's ntdll exports this name. Elsewhere the test stops here, as the expectations below are
    // for Wine.
    ASSERT_NE(nullptr, GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) << "not under Wine";
    EXPECT_FALSE(files.CallsOverlap(root));
    // A job count of 0 leaves the choice to the function; the 8 further down is an explicit
    // request and must come back unchanged.
    EXPECT_EQ(1u, workers::Choose(files, root, 0));
    EXPECT_EQ(workers::RoundTripJobs, workers::Choose(files, "\\\\srv\\share\\a.txt", 0));
    EXPECT_EQ(8u, workers::Choose(files, root, 8));
}

TEST(LocalCalendarTest, OneOffsetForEveryDateAndSecondsCut) {
    Win32FileSystem files;
    const std::uint64_t january = 126571857849999999ull;  // 2002-02-03 04:56:24.9999999 UTC
    // 150 days in units of 100 ns: 86,400 seconds a day, 10,000,000 units a second. Starting with
    // an unsigned 64-bit factor keeps the product from overflowing an int.
    const std::uint64_t july = january + 150ull * 86400 * 10000000;
    CalendarTime a, b;
    ASSERT_TRUE(files.ToLocalCalendar(january, a));
    ASSERT_TRUE(files.ToLocalCalendar(july, b));
    EXPECT_EQ(a.Second, 24) << "fractions are dropped, not rounded";
    // A whole number of days lies between the two, so the clock times agree just when the same
    // offset was applied to both.
    EXPECT_EQ((std::vector<int>{a.Hour, a.Minute, a.Second}), (std::vector<int>{b.Hour, b.Minute, b.Second}))
        << "the offset in force now applies to summer and winter times alike";
    // With the top bit set the value is beyond what Windows converts, and the call must say so by
    // returning false.
    EXPECT_FALSE(files.ToLocalCalendar(0x8000000000000000ull, a));
}

}  // namespace
