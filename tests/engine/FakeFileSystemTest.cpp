/*
 * Pins down how the in-memory file services behave, so that engine tests built on them meet the
 * answers Windows would give. Each test builds its own small tree, acts on it through the calls
 * the engine uses, then reads back attribute words, contents, directory entries or the recorded
 * call texts. Objects are set up first and faults such as denials, locks or forced results are
 * switched on afterwards, because they change what later calls return. The last test drives the
 * same tree through worker views from several threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"

namespace {

using Strings = std::vector<std::string>;

// One spelling check: the object is created under `added` and looked up as `asked`; `name` only
// labels a failure.
struct SpellingCase {
    const char* name;
    AnsiString added;
    AnsiString asked;
};

// Every spelling a caller may use for one object reaches the same node, and
// a 0x5C trail byte (表 is 0x95 0x5C) never splits a name.
TEST(FakeFileSystemTest, PathSpellingsNameTheSameObject) {
    const SpellingCase cases[] = {
        {"letter case", "C:\\Data\\a.txt", "c:\\DATA\\A.TXT"},
        {"long drive form", "C:\\Data\\a.txt", "\\\\?\\C:\\Data\\a.txt"},
        {"long UNC form", "\\\\srv\\share\\d\\f.txt", "\\\\?\\UNC\\srv\\share\\d\\f.txt"},
        {"dot folds away", "C:\\Data", "C:\\Data\\."},
        {"dot dot", "C:\\Data\\a.txt", "C:\\Data\\sub\\..\\a.txt"},
        {"slashes", "C:\\Data\\a.txt", "C:/Data/a.txt"},
        {"relative to current", "C:\\a.txt", "a.txt"},
        {"trail byte 0x5C", "C:\\" + Sjis("表") + "\\x", "C:\\" + Sjis("表") + "\\x"},
    };
    for (const SpellingCase& c : cases) {
        // A fresh tree for each case, so a hit cannot come from an object that an earlier case
        // added.
        FakeFileSystem fs;
        fs.AddFile(c.added, fileattr::Hidden);
        // Hidden is the marker that proves the lookup met the added object, since a parent folder
        // made along the way carries Directory alone. Masking Directory keeps the check to that
        // marker.
        EXPECT_EQ(fs.Attributes(c.asked) & ~fileattr::Directory, fileattr::Hidden) << c.name;
    }
    FakeFileSystem fs;
    // Adding a file also makes its missing parent folders. Were the path cut at the trail byte, a
    // folder named by the lone byte 0x95 would appear, and the last check looks for exactly that.
    fs.AddFile("C:\\" + Sjis("表") + "\\x");
    EXPECT_EQ(fs.Attributes("C:\\" + Sjis("表")), fileattr::Directory) << "the trail byte did not end the folder name";
    EXPECT_EQ(fs.Attributes("C:\\\x95"), fileattr::Invalid);
}

// A write through SetAttributes replaces only the settable bits: Directory, Compressed and
// Encrypted keep the state they had, whatever the caller passes. An object with no bits at all
// reads as Normal, and a refused write leaves the old word in place.
TEST(FakeFileSystemTest, AttributeWordBehavesLikeWindows) {
    FakeFileSystem fs;
    fs.AddFile("C:\\d\\plain.txt");
    fs.AddFile("C:\\d\\c.txt", fileattr::Compressed | fileattr::ReadOnly | fileattr::Hidden);
    EXPECT_EQ(fs.Attributes("C:\\d"), fileattr::Directory);
    EXPECT_EQ(fs.Attributes("C:\\d\\plain.txt"), fileattr::Normal);

    // The word starts as Compressed, ReadOnly and Hidden; writing Normal drops the last two and
    // leaves Compressed.
    EXPECT_TRUE(fs.SetAttributes("C:\\d\\c.txt", fileattr::Normal));
    EXPECT_EQ(fs.Attributes("C:\\d\\c.txt"), fileattr::Compressed) << "0x80 clears R,H,S,A only";
    EXPECT_TRUE(fs.SetAttributes("C:\\d\\plain.txt", fileattr::Encrypted | fileattr::Directory | fileattr::System));
    EXPECT_EQ(fs.Attributes("C:\\d\\plain.txt"), fileattr::System) << "directory and encrypted bits are not written";
    EXPECT_TRUE(fs.SetAttributes("C:\\d", fileattr::Hidden));
    EXPECT_EQ(fs.Attributes("C:\\d"), fileattr::Directory | fileattr::Hidden);

    // The denial is set for this one path, and the word must still be the System written before
    // it. The missing file below fails without any denial.
    fs.DenySetAttributes("C:\\d\\plain.txt");
    EXPECT_FALSE(fs.SetAttributes("C:\\d\\plain.txt", fileattr::Normal));
    EXPECT_EQ(fs.Attributes("C:\\d\\plain.txt"), fileattr::System);
    EXPECT_FALSE(fs.SetAttributes("C:\\d\\gone.txt", fileattr::Normal));
}

TEST(FakeFileSystemTest, CompressionAndEncryptionExcludeEachOther) {
    FakeFileSystem fs;
    fs.AddFile("C:\\f.txt");
    std::uint32_t error = 0;

    // Compression is asked for with the long path form and read back with the short one; both
    // reach the same file.
    EXPECT_TRUE(fs.SetCompression("\\\\?\\C:\\f.txt", 1));
    EXPECT_EQ(fs.Attributes("C:\\f.txt"), fileattr::Compressed);
    EXPECT_EQ(fs.Encrypt("C:\\f.txt", error), CryptOutcome::Succeeded);
    EXPECT_EQ(fs.Attributes("C:\\f.txt"), fileattr::Encrypted) << "encrypting leaves the file uncompressed";
    // The call reports success although nothing changes, so a caller can learn the real state only
    // by reading the attributes again.
    EXPECT_TRUE(fs.SetCompression("\\\\?\\C:\\f.txt", 1));
    EXPECT_EQ(fs.Attributes("C:\\f.txt"), fileattr::Encrypted) << "an encrypted file does not compress";
    EXPECT_EQ(fs.Decrypt("C:\\f.txt", error), CryptOutcome::Succeeded);
    EXPECT_EQ(fs.Attributes("C:\\f.txt"), fileattr::Normal);

    // ReadOnly blocks both operations by the file's own state, and the error is 6009 without any
    // forced result.
    fs.SetAttributes("C:\\f.txt", fileattr::ReadOnly);
    EXPECT_FALSE(fs.SetCompression("\\\\?\\C:\\f.txt", 1)) << "a read-only file cannot be opened for writing";
    EXPECT_EQ(fs.Encrypt("C:\\f.txt", error), CryptOutcome::Failed);
    EXPECT_EQ(error, 6009u);

    // From here the outcome is forced. ReadOnly is cleared first, so that the failure and its
    // error 5 can come only from the setting and not from the file.
    fs.SetEncryptResult(CryptOutcome::Failed, 5);
    fs.SetAttributes("C:\\f.txt", fileattr::Normal);
    EXPECT_EQ(fs.Encrypt("C:\\f.txt", error), CryptOutcome::Failed);
    EXPECT_EQ(error, 5u);
    fs.SetDecryptResult(CryptOutcome::Unavailable);
    EXPECT_EQ(fs.Decrypt("C:\\f.txt", error), CryptOutcome::Unavailable);
    fs.SetCompressionUnsupported();
    EXPECT_FALSE(fs.SetCompression("\\\\?\\C:\\f.txt", 1));
    EXPECT_EQ(fs.Attributes("C:\\f.txt"), fileattr::Normal);

    // The filter takes several call names and returns the matches in the order they were made, not
    // grouped by name. Refused and failed calls are recorded too, which is why there are nine
    // entries, and each path stays as the caller spelled it.
    EXPECT_EQ(fs.Calls({"SetCompression", "Encrypt", "Decrypt"}),
              (Strings{"SetCompression(\\\\?\\C:\\f.txt,1)", "Encrypt(C:\\f.txt)", "SetCompression(\\\\?\\C:\\f.txt,1)",
                       "Decrypt(C:\\f.txt)", "SetCompression(\\\\?\\C:\\f.txt,1)", "Encrypt(C:\\f.txt)",
                       "Encrypt(C:\\f.txt)", "Decrypt(C:\\f.txt)", "SetCompression(\\\\?\\C:\\f.txt,1)"}));
    EXPECT_EQ(fs.Calls({"SetAttributes"}).front(), "SetAttributes(C:\\f.txt,0x1)");
}

// Collects the names a pattern yields, in search order. A search that cannot start gives an empty
// list, so a caller cannot tell an unreadable folder from one without matches.
Strings Names(FakeFileSystem& fs, const AnsiString& pattern) {
    Strings names;
    DirEntry e;
    auto search = fs.FindFirst(pattern, e);
    if (!search) return names;
    // FindFirst has already filled the first entry, so it is stored before Next is asked; a plain
    // while loop would lose it.
    do names.push_back(e.Name);
    while (search->Next(e));
    return names;
}

TEST(FakeFileSystemTest, SearchesListInInsertionOrderWithDotEntries) {
    FakeFileSystem fs;
    fs.AddFolder("C:\\w", fileattr::Hidden, 42);
    fs.AddFile("C:\\w\\z.txt");
    fs.AddFolder("C:\\w\\B");
    fs.AddFile("C:\\w\\a.txt");
    // Adding an existing path again changes the file but keeps its place: z.txt still comes before
    // B and a.txt below.
    fs.AddFile("C:\\w\\z.txt", fileattr::ReadOnly);  // replaced in place

    EXPECT_EQ(Names(fs, "C:\\w\\*"), (Strings{".", "..", "z.txt", "B", "a.txt"}));
    EXPECT_EQ(Names(fs, "C:\\w\\*.txt"), (Strings{"z.txt", "a.txt"}));
    EXPECT_EQ(Names(fs, "C:\\*"), (Strings{"w"})) << "a drive root has no dot entries";
    EXPECT_EQ(Names(fs, "C:\\."), Strings{});

    DirEntry own;
    // A pattern ending in a dot yields a single entry describing the folder itself, with the
    // attributes and the time 42 given at creation. The drive root has no such entry, hence the
    // empty result above.
    auto search = fs.FindFirst("C:\\w\\.", own);
    ASSERT_TRUE(search);
    EXPECT_EQ(own.Name, ".");
    EXPECT_EQ(own.Attributes, fileattr::Directory | fileattr::Hidden);
    EXPECT_EQ(own.LastWriteTime, 42u);
    EXPECT_FALSE(search->Next(own));
    // Destroying the search object is what closes it, so it must go before the open searches are
    // counted.
    search.reset();
    EXPECT_EQ(fs.OpenSearches(), 0);

    fs.MakeUnreadable("C:\\w\\B");
    EXPECT_FALSE(fs.FindFirst("C:\\w\\B\\*", own));
    EXPECT_EQ(Names(fs, "C:\\w\\*").size(), 5u) << "an unreadable folder is still listed by its parent";
    fs.Remove("C:\\w\\B");
    EXPECT_EQ(Names(fs, "C:\\w\\*"), (Strings{".", "..", "z.txt", "a.txt"}));
}

TEST(FakeFileSystemTest, FailedWritesKeepTheOldFile) {
    FakeFileSystem fs;
    fs.AddFile("C:\\l\\list.csv", fileattr::Archive, 0, "old");
    fs.FailWrites();
    EXPECT_THROW(fs.WriteWholeFile("C:\\l\\list.csv", "new"), EWriteError);
    EXPECT_THROW(fs.WriteWholeFile("C:\\l\\fresh.csv", "new"), EWriteError);
    EXPECT_EQ(fs.Content("C:\\l\\list.csv"), "old");
    EXPECT_FALSE(fs.Exists("C:\\l\\fresh.csv"));

    fs.FailWrites(false);
    fs.Lock("C:\\l\\list.csv");
    // EXPECT_THROW checks only the type; the message matters here as well, and it must be in code
    // page 932 with the full path in it.
    try {
        fs.WriteWholeFile("C:\\l\\list.csv", "new");
        ADD_FAILURE() << "a locked file was replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message, Sjis("ファイル C:\\l\\list.csv を作成できません"));
    }
    // A lock stops reading as well as replacing. Opening a folder as a file gives the same
    // exception type.
    EXPECT_THROW(fs.ReadWholeFile("C:\\l\\list.csv"), EFOpenError);
    EXPECT_THROW(fs.ReadWholeFile("C:\\l"), EFOpenError);
    // Unlike AddFile, a write does not make missing parent folders.
    EXPECT_THROW(fs.WriteWholeFile("C:\\nowhere\\x.csv", "x"), EFCreateError);

    fs.WriteWholeFile("C:\\l\\fresh.csv", "new");
    EXPECT_EQ(fs.ReadWholeFile("C:\\l\\fresh.csv"), "new");
}

TEST(FakeFileSystemTest, ReplacingAFileKeepsItsAttributesAndRefusesReadOnly) {
    // As ReplaceFile on Windows: what the old file had stays, A comes with
    // the new content; a read-only file is not replaced.
    FakeFileSystem fs;
    fs.AddFile("C:\\l\\hidden.csv", fileattr::Hidden | fileattr::System, 0, "old");
    // Starts with no bits, so the Archive found below can come only from the write.
    fs.AddFile("C:\\l\\plain.csv", 0, 0, "old");
    fs.AddFile("C:\\l\\readonly.csv", fileattr::ReadOnly | fileattr::Hidden, 0, "old");
    fs.WriteWholeFile("C:\\l\\hidden.csv", "new");
    fs.WriteWholeFile("C:\\l\\plain.csv", "new");
    fs.WriteWholeFile("C:\\l\\fresh.csv", "new");
    EXPECT_THROW(fs.WriteWholeFile("C:\\l\\readonly.csv", "new"), EFCreateError);
    EXPECT_EQ(fs.Attributes("C:\\l\\hidden.csv"), fileattr::Hidden | fileattr::System | fileattr::Archive);
    EXPECT_EQ(fs.Attributes("C:\\l\\plain.csv"), fileattr::Archive);
    EXPECT_EQ(fs.Attributes("C:\\l\\fresh.csv"), fileattr::Archive);
    EXPECT_EQ(fs.Content("C:\\l\\hidden.csv"), "new");
    EXPECT_EQ(fs.Content("C:\\l\\readonly.csv"), "old");
}

TEST(FakeFileSystemTest, ReparseTagsReachTheEntries) {
    FakeFileSystem fs;
    fs.AddFolder("C:\\w\\link");
    fs.AddFile("C:\\w\\plain");
    // A nonzero tag also sets bit 0x400 in the attribute word, and tag 0 at the end of the test
    // takes it away again.
    fs.SetReparseTag("C:\\w\\link", 0xA0000003);
    DirEntry e;
    auto search = fs.FindFirst("C:\\w\\l*", e);
    ASSERT_TRUE(search);
    EXPECT_EQ(e.Attributes, fileattr::Directory | 0x400u);
    EXPECT_EQ(e.ReparseTag, 0xA0000003u);
    search = fs.FindFirst("C:\\w\\p*", e);
    ASSERT_TRUE(search);
    EXPECT_EQ(e.ReparseTag, 0u);
    EXPECT_TRUE(fs.SetAttributes("C:\\w\\link", fileattr::Normal));
    EXPECT_EQ(fs.Attributes("C:\\w\\link"), fileattr::Directory | 0x400u) << "no restore can clear the reparse bit";
    fs.SetReparseTag("C:\\w\\link", 0);
    EXPECT_EQ(fs.Attributes("C:\\w\\link"), fileattr::Directory);
}

TEST(FakeFileSystemTest, LocalCalendarUsesTheOffset) {
    FakeFileSystem fs;
    // Nine hours ahead of UTC: 04:56 becomes 13:56 on the same day, while 23:30 on 29 February
    // becomes 08:30 on 1 March, which checks the carry over a leap day and a month. Fractions of a
    // second are dropped.
    fs.SetTimeZoneOffsetMinutes(9 * 60);
    CalendarTime t;
    ASSERT_TRUE(fs.ToLocalCalendar(126571857841234567ull, t));  // 2002-02-03 04:56:24.12 UTC
    EXPECT_EQ((std::vector<int>{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}),
              (std::vector<int>{2002, 2, 3, 13, 56, 24}));
    ASSERT_TRUE(fs.ToLocalCalendar(125963406000000000ull, t));  // 2000-02-29 23:30 UTC
    EXPECT_EQ((std::vector<int>{t.Year, t.Month, t.Day, t.Hour}), (std::vector<int>{2000, 3, 1, 8}));
    // A time with the top bit set has no calendar form; the next check makes one ordinary value
    // fail in the same way.
    EXPECT_FALSE(fs.ToLocalCalendar(0x8000000000000000ull, t));
    fs.MakeTimeUnconvertible(42);
    EXPECT_FALSE(fs.ToLocalCalendar(42, t));
}

// Workers are views of one tree and one record: what one writes the others
// read, and threads working at once (with random delays between their
// calls) lose no call and keep each thread's calls in its own order.
TEST(FakeFileSystemTest, WorkersShareTheTreeAndTheRecordFromManyThreads) {
    FakeFileSystem fs;
    fs.AddFile("C:\\w\\list.csv", 0, 0, "a,b\r\n");
    std::unique_ptr<FileSystem> worker = fs.NewWorker();
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->SetAttributes("C:\\w\\list.csv", fileattr::Hidden));
    EXPECT_EQ(fs.Attributes("C:\\w\\list.csv"), fileattr::Hidden);
    ObjectIdentity byFake, byWorker;
    ASSERT_TRUE(fs.Identify("C:\\w\\list.csv", byFake));
    ASSERT_TRUE(worker->NewWorker()->Identify("c:\\W\\LIST.CSV", byWorker));
    EXPECT_TRUE(byFake == byWorker);
    // The fake and its workers write to one record. Attributes, used by the tests to look at the
    // tree, leaves no entry, unlike the GetAttributes call below.
    EXPECT_EQ(fs.Calls(), (Strings{"SetAttributes(C:\\w\\list.csv,0x2)", "Identify(C:\\w\\list.csv)",
                                   "Identify(c:\\W\\LIST.CSV)"}));

    constexpr int threads = 8, objects = 20;
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < objects; ++i) fs.AddFile("C:\\w\\t" + std::to_string(t) + "\\" + std::to_string(i));
    // Drops the calls made so far, so that the counts below hold only what the threads did.
    fs.ClearCalls();
    fs.SetRandomDelays(7, 50);
    std::vector<std::unique_ptr<FileSystem>> workers;
    // The workers are all made before the first thread starts, so the vector no longer changes
    // while the threads index it.
    for (int t = 0; t < threads; ++t) workers.push_back(fs.NewWorker());
    std::vector<std::thread> running;
    // `t` is copied because the loop goes on changing it; what is captured by reference outlives
    // the threads, as they are joined in this scope.
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            FileSystem& files = *workers[t];
            for (int i = 0; i < objects; ++i) {
                const AnsiString path = "C:\\w\\t" + std::to_string(t) + "\\" + std::to_string(i);
                files.GetAttributes(path);
                // Values run from 1 to 7, so neighbouring objects differ and the word stays one
                // digit, written alike in decimal and hex. The expected text below relies on that.
                files.SetAttributes(path, 1u + static_cast<std::uint32_t>(i % 7));
                DirEntry e;
                // The search lives only within this statement, so it is closed before the file is
                // read, even with entries left.
                if (auto search = files.FindFirst("C:\\w\\*", e)) search->Next(e);
                files.ReadWholeFile("C:\\w\\list.csv");
            }
        });
    for (std::thread& t : running) t.join();
    fs.SetRandomDelays(0, 0);

    EXPECT_EQ(fs.OpenSearches(), 0);
    // One close for each round: 8 threads times 20 objects make 160. ReadWholeFile appears in the
    // record as OpenForReading, with the same count.
    EXPECT_EQ(fs.Calls({"FindClose"}).size(), static_cast<std::size_t>(threads * objects));
    EXPECT_EQ(fs.Calls({"OpenForReading"}).size(), static_cast<std::size_t>(threads * objects));
    for (int t = 0; t < threads; ++t) {
        // The closing backslash ties the match to one thread's folder. How the threads interleave
        // is not fixed, so only the order within each thread's own 40 calls is compared.
        const std::string folder = "C:\\w\\t" + std::to_string(t) + "\\";
        Strings mine, expected;
        for (const std::string& call : fs.Calls({"GetAttributes", "SetAttributes"}))
            if (call.find(folder) != std::string::npos) mine.push_back(call);
        for (int i = 0; i < objects; ++i) {
            const std::string path = folder + std::to_string(i);
            expected.push_back("GetAttributes(" + path + ")");
            expected.push_back("SetAttributes(" + path + ",0x" + std::to_string(1 + i % 7) + ")");
            // Each path is written by one thread only, so its final word is known whatever the
            // timing.
            EXPECT_EQ(fs.Attributes(path), 1u + static_cast<std::uint32_t>(i % 7)) << path;
        }
        EXPECT_EQ(mine, expected) << "thread " << t;
    }
}

}  // namespace
