// A walk with workers reading its folders ahead gives what the walk without
// them gives: the list's bytes, the events in their order (all on the
// calling thread), the counts, and an exception where it was thrown.

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "EngineTestSupport.h"

namespace filelisttest {
namespace {

using enginetest::Show;

const std::uint64_t T = FileTimeOf(2003, 3, 3, 3, 3, 3);

// The fake files with what the fake cannot hold itself: names without a
// code page 932 form, attributes that cannot be read, searches that throw.
// It also notes which threads opened folder searches. Its workers' calls
// come here too (they call the fake's own, virtual, functions).
class FaultyFiles : public FakeFileSystem {
public:
    std::map<AnsiString, std::string> Unrepresentable;  // full path: the name on disk
    std::map<AnsiString, AnsiString> Unreadable;         // full path: why
    AnsiString ThrowingFolder;                           // its search throws after its first entry
    AnsiString ThrowingSearch;                           // FindFirst of it throws
    AnsiString ThrowingVolume;                           // VolumeOf of it throws

    std::uint64_t VolumeOf(const AnsiString& path) override {
        if (path == ThrowingVolume) throw Exception("volume unknown: " + path);
        return FakeFileSystem::VolumeOf(path);
    }

    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override {
        const AnsiString folder = pattern.substr(0, pattern.size() - 1);
        if (pattern.back() == '*') {
            const std::lock_guard<std::mutex> lock(mutex_);
            searchThreads_.insert(std::this_thread::get_id());
        }
        if (!ThrowingSearch.empty() && pattern == ThrowingSearch + '*') throw Exception("search failed: " + pattern);
        std::unique_ptr<DirSearch> search = FakeFileSystem::FindFirst(pattern, first);
        if (!search) return nullptr;
        Alter(pattern.back() == '*' ? folder : AnsiString(), first);
        return std::make_unique<Altered>(*this, folder, std::move(search), pattern == ThrowingFolder + '*');
    }

    std::set<std::thread::id> SearchThreads() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return searchThreads_;
    }
    void ForgetSearchThreads() { searchThreads_.clear(); }

private:
    class Altered : public DirSearch {
    public:
        Altered(FaultyFiles& owner, AnsiString folder, std::unique_ptr<DirSearch> inner, bool throws)
            : owner_(owner), folder_(std::move(folder)), inner_(std::move(inner)), throws_(throws) {}
        bool Next(DirEntry& entry) override {
            if (throws_) throw Exception("listing failed: " + folder_);
            if (!inner_->Next(entry)) return false;
            owner_.Alter(folder_, entry);
            return true;
        }

    private:
        FaultyFiles& owner_;
        AnsiString folder_;
        std::unique_ptr<DirSearch> inner_;
        bool throws_;
    };

    void Alter(const AnsiString& folder, DirEntry& entry) const {
        const AnsiString path = folder + entry.Name;
        if (const auto it = Unrepresentable.find(path); it != Unrepresentable.end()) {
            entry.Name.clear();
            entry.Unrepresentable = true;
            entry.NativeName = it->second;
        }
        if (const auto it = Unreadable.find(path); it != Unreadable.end()) {
            entry.Attributes &= fileattr::Directory;
            entry.AttributesUnreadable = it->second;
        }
    }

    mutable std::mutex mutex_;
    std::set<std::thread::id> searchThreads_;
};

// Every event but Breathe, in order, as text; whether any came from another
// thread than the walk's.
class OrderEvents : public RunEvents {
public:
    std::size_t StopAt = 0;  // the StopRequested call that says yes; 0: none

    void Progress(std::size_t done, std::size_t total) override { Note("Progress " + IntToStr(static_cast<long long>(done)) + "/" + IntToStr(static_cast<long long>(total))); }
    void Breathe() override {
        ++Breaths;
        Check();
    }
    bool StopRequested() override {
        Check();
        return ++stopAsks_ == StopAt;
    }
    void FolderStarted(const AnsiString& folder) override { Note("FolderStarted " + folder); }
    void FolderUnreadable(const AnsiString& folder, int failureCode) override {
        Note("FolderUnreadable " + folder + " " + IntToStr(failureCode));
    }
    void EntryUnreadable(const AnsiString& path, const AnsiString& why) override {
        Note("EntryUnreadable " + path + ": " + why);
    }
    void NameUnrepresentable(const AnsiString& folder, const std::string& nativeName) override {
        Note("NameUnrepresentable " + folder + " " + nativeName);
    }

    std::vector<std::string> Said;
    std::size_t Breaths = 0;
    bool ElsewhereToo = false;

private:
    void Check() { ElsewhereToo |= std::this_thread::get_id() != walker_; }
    void Note(const AnsiString& what) {
        Check();
        Said.push_back(Show(what));
    }
    const std::thread::id walker_ = std::this_thread::get_id();
    std::size_t stopAsks_ = 0;
};

// What a walk gave, all of it compared between runs.
struct Result {
    std::string list;    // the saved list; empty when stopped or thrown
    std::string thrown;  // the message of what the walk threw
    std::vector<std::string> said;
    std::size_t breaths = 0;
    std::size_t rows = 0, unreadableEntries = 0, unrepresentable = 0, excluded = 0, otherFileSystems = 0;
    std::vector<std::string> unreadableFolders;
    bool stopped = false;
};

Result Walk(FaultyFiles& fs, unsigned jobs, const WalkChoice& choice, std::size_t stopAt = 0,
            ListKind kind = ListKind::Relative) {
    OrderEvents events;
    events.StopAt = stopAt;
    Result r;
    fs.Remove("E:\\out\\list.csv");
    try {
        const FileListOutcome o = CreateFileList(fs, events, kind, "D:\\w", "E:\\out\\list.csv",
                                                 TextBlocks::DefaultBlockBytes, choice, jobs);
        r.rows = o.Rows;
        r.unreadableEntries = o.UnreadableEntries;
        r.unrepresentable = o.UnrepresentableNames;
        r.excluded = o.ExcludedEntries;
        r.otherFileSystems = o.OtherFileSystems;
        for (const AnsiString& f : o.UnreadableFolders) r.unreadableFolders.push_back(Show(f));
        r.stopped = o.Stopped;
        r.list = Show(fs.Content("E:\\out\\list.csv"));
    } catch (const Exception& e) {
        r.thrown = Show(e.Message);
    }
    r.said = events.Said;
    r.breaths = events.Breaths;
    EXPECT_FALSE(events.ElsewhereToo) << "an event came from a worker's thread";
    EXPECT_EQ(fs.OpenSearches(), 0) << "a search outlived the walk";
    return r;
}

void ExpectSame(const Result& want, const Result& got) {
    EXPECT_EQ(got.list, want.list);
    EXPECT_EQ(got.thrown, want.thrown);
    EXPECT_EQ(got.said, want.said);
    // Breathe comes after every entry, and also while the walk waits.
    EXPECT_GE(got.breaths, want.breaths);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.unreadableFolders, want.unreadableFolders);
    EXPECT_EQ(got.unreadableEntries, want.unreadableEntries);
    EXPECT_EQ(got.unrepresentable, want.unrepresentable);
    EXPECT_EQ(got.excluded, want.excluded);
    EXPECT_EQ(got.otherFileSystems, want.otherFileSystems);
    EXPECT_EQ(got.stopped, want.stopped);
}

// Folders in folders, three deep, files among them.
void Nested(FaultyFiles& fs) {
    fs.AddFolder("D:\\w", 0, T);
    for (const char* top : {"a", "b", "c"}) {
        const AnsiString t = AnsiString("D:\\w\\") + top;
        fs.AddFile(t + ".txt", fileattr::Archive, T);
        fs.AddFolder(t, fileattr::Hidden, T);
        for (const char* mid : {"x", "y"}) {
            fs.AddFolder(t + "\\" + mid, 0, T);
            fs.AddFile(t + "\\" + mid + "\\f", fileattr::ReadOnly, T);
            fs.AddFolder(t + "\\" + mid + "\\deep", fileattr::System, T);
            fs.AddFile(t + "\\" + mid + "\\deep\\g", 0, T);
        }
        fs.AddFile(t + "\\z", 0, T);
    }
    fs.AddFolder("D:\\w\\empty", 0, T);
}

void UnreadableFolder(FaultyFiles& fs) {
    Nested(fs);
    fs.MakeUnreadable("D:\\w\\a\\x");
    fs.MakeUnreadable("D:\\w\\c");
}

void UnreadableAttributes(FaultyFiles& fs) {
    Nested(fs);
    fs.Unreadable["D:\\w\\a.txt"] = "access denied";
    fs.Unreadable["D:\\w\\b"] = "no such attribute";  // a folder: still walked
}

void UnrepresentableNames(FaultyFiles& fs) {
    Nested(fs);
    fs.Unrepresentable["D:\\w\\b.txt"] = "caf\xC3\xA9";
    fs.Unrepresentable["D:\\w\\b\\x"] = "\xE3\x80\x9C";  // a folder: not entered
}

void ReparsePoints(FaultyFiles& fs) {
    Nested(fs);
    fs.SetReparseTag("D:\\w\\a", 0xA0000003);  // a junction: listed, not entered
    fs.SetReparseTag("D:\\w\\b", 0x9000001A);  // a cloud placeholder: entered
}

void OtherVolume(FaultyFiles& fs) {
    Nested(fs);
    fs.SetVolume("D:\\w\\b", 2);
    fs.SetVolume("D:\\w\\c\\y", 3);
}

// D:\w with `folders` folders of `files` files each.
void FoldersOfFiles(FakeFileSystem& fs, int folders, int files) {
    fs.AddFolder("D:\\w", 0, T);
    for (int d = 0; d < folders; ++d) {
        const AnsiString folder = "D:\\w\\d" + IntToStr(d);
        fs.AddFolder(folder, 0, T);
        for (int f = 0; f < files; ++f) fs.AddFile(folder + "\\file" + IntToStr(f), 0, T);
    }
}

void ManyEntries(FaultyFiles& fs) { FoldersOfFiles(fs, 30, 80); }  // past ProgressEvery (1000) twice

void ThrowsInAListing(FaultyFiles& fs) {
    Nested(fs);
    fs.ThrowingFolder = "D:\\w\\b\\y\\";
}

void ThrowsForAVolume(FaultyFiles& fs) {
    Nested(fs);
    fs.ThrowingVolume = "D:\\w\\b";
}

void ThrowsInASearch(FaultyFiles& fs) {
    Nested(fs);
    fs.ThrowingSearch = "D:\\w\\c\\x\\";
}

struct WorkersCase {
    const char* name;
    void (*tree)(FaultyFiles&);
    // What the walk without workers must show (in an event, the list or
    // what it threw), so that the case holds what it is named after.
    const char* shows;
    std::vector<AnsiString> exclude;
    bool oneFileSystem = false;
    std::size_t stopAt = 0;
};

void PrintTo(const WorkersCase& c, std::ostream* os) { *os << c.name; }

const WorkersCase workersCases[] = {
    {"FoldersInFolders", Nested, "\"g\",\"c\\y\\deep\\g\"", {}},
    {"UnreadableFolders", UnreadableFolder, "FolderUnreadable D:\\w\\c\\", {}},
    {"AttributesThatCannotBeRead", UnreadableAttributes, "EntryUnreadable D:\\w\\b: no such attribute", {}},
    {"NamesWithoutACodePage932Form", UnrepresentableNames, "NameUnrepresentable D:\\w\\b\\ ", {}},
    {"ReparsePoints", ReparsePoints, "FolderStarted D:\\w\\b\\", {}},
    {"OneFileSystem", OtherVolume, "FolderStarted D:\\w\\c\\x\\", {}, true},
    {"Excluded", Nested, "FolderStarted D:\\w\\c\\", {"*.txt", "y", "c/x/"}},
    {"StopInTheMiddle", Nested, "FolderStarted D:\\w\\a\\x\\", {}, false, 9},
    {"StopAtTheFirstEntry", Nested, "FolderStarted D:\\w\\", {}, false, 1},
    {"ProgressPastAThousandRows", ManyEntries, "Progress 2000/0", {}},
    {"AListingThatThrows", ThrowsInAListing, "listing failed: D:\\w\\b\\y\\", {}},
    {"ASearchThatThrows", ThrowsInASearch, "search failed: D:\\w\\c\\x\\*", {}},
    {"AVolumeThatCannotBeTold", ThrowsForAVolume, "volume unknown: D:\\w\\b", {}, true},
};

class WorkersTest : public testing::TestWithParam<WorkersCase> {};

TEST_P(WorkersTest, SameListEventsAndCountsWithOneTwoAndEightWorkers) {
    const WorkersCase& c = GetParam();
    FaultyFiles fs;
    fs.AddFolder("E:\\out");
    c.tree(fs);
    WalkChoice choice;
    choice.Exclude = c.exclude;
    choice.OneFileSystem = c.oneFileSystem;

    const Result one = Walk(fs, 1, choice, c.stopAt);
    EXPECT_EQ(fs.SearchThreads(), std::set<std::thread::id>{std::this_thread::get_id()})
        << "one job: the walk reads its folders itself";
    std::string all = one.list + "\n" + one.thrown;
    for (const std::string& said : one.said) all += "\n" + said;
    ASSERT_NE(all.find(c.shows), std::string::npos) << all;
    for (unsigned jobs : {2u, 8u}) {
        SCOPED_TRACE(jobs);
        fs.ForgetSearchThreads();
        ExpectSame(one, Walk(fs, jobs, choice, c.stopAt));
        const std::set<std::thread::id> readers = fs.SearchThreads();
        EXPECT_EQ(readers.count(std::this_thread::get_id()), 0u) << "the folders were read by workers";
        EXPECT_FALSE(readers.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(FileList, WorkersTest, testing::ValuesIn(workersCases),
                         [](const testing::TestParamInfo<WorkersCase>& i) { return std::string(i.param.name); });

// A small tree of every kind of entry, shaped by a seeded generator.
void Scrambled(FaultyFiles& fs, std::uint32_t seed) {
    std::minstd_rand random(seed);
    fs.AddFolder("D:\\w", 0, T);
    std::vector<AnsiString> folders{"D:\\w"};
    for (int i = 0; i < 40; ++i) {
        const AnsiString parent = folders[random() % folders.size()];
        const AnsiString path = parent + "\\n" + IntToStr(i);
        const std::uint32_t attrs = static_cast<std::uint32_t>(random() % 8) & 0x7;
        if (random() % 3 == 0) {
            fs.AddFolder(path, attrs, T + i);
            folders.push_back(path);
        } else {
            fs.AddFile(path, attrs | fileattr::Archive, T + i);
        }
    }
    fs.MakeUnreadable(folders[folders.size() / 2]);
    fs.Unrepresentable[folders.back() + "\\n39"] = "\xC3\xA9";
    fs.Unreadable[folders[1] + "\\x"] = "denied";
    fs.AddFile(folders[1] + "\\x", 0, T);
}

TEST(FileListWorkers, AThousandRunsWithRandomDelaysGiveTheOneList) {
    FaultyFiles fs;
    fs.AddFolder("E:\\out");
    Scrambled(fs, 22);
    const Result one = Walk(fs, 1, WalkChoice());
    ASSERT_GT(one.rows, 20u);
    for (std::uint32_t run = 0; run < 1000; ++run) {
        fs.SetRandomDelays(run, 200);
        const Result eight = Walk(fs, 8, WalkChoice(), 0);
        ExpectSame(one, eight);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "run " << run;
            break;
        }
    }
}

// Events that are slow to take each folder and every few entries, so that
// workers race ahead of the walk as far as they may.
class SlowEvents : public RunEvents {
public:
    void FolderStarted(const AnsiString&) override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
    void Breathe() override {
        if (++breaths_ % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }

private:
    std::size_t breaths_ = 0;
};

TEST(FileListWorkers, EntriesReadAheadHoldNoMoreThanTheirBudget) {
    // About what a worker hands over of 100 entries.
    const std::size_t hundred = 100 * (sizeof(filelist::FolderReadAhead::Item) + 16);
    const struct {
        const char* name;
        int folders, files;
        std::size_t budget;
    } cases[] = {
        {"folders of 100 entries, a few ahead", 100, 100, 4 * hundred},
        {"nothing ahead but what the walk waits for", 100, 100, 1},
        {"one folder of 5,000 entries, read as the walk goes", 1, 5000, hundred},
    };
    const unsigned jobs = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileSystem fs;
        FoldersOfFiles(fs, c.folders, c.files);
        TextBlocks sequential;
        RunEvents quick;
        filelist::FolderWalk(fs, quick, ListKind::Relative, 5, sequential).AddFolderTree("D:\\w\\");

        TextBlocks list;
        SlowEvents events;
        filelist::FolderWalk walk(fs, events, ListKind::Relative, 5, list);
        walk.Jobs = jobs;
        walk.ReadAheadBytes = c.budget;
        walk.AddFolderTree("D:\\w\\");
        EXPECT_EQ(Show(list.Joined()), Show(sequential.Joined()));
        EXPECT_GT(walk.PeakReadAheadBytes(), 0u);
        // Past the budget each worker may hand over what it has read.
        EXPECT_LE(walk.PeakReadAheadBytes(), c.budget + (jobs + 1) * 2 * hundred);
    }
}

// Without the budget the same walk holds far more: the test above can fail.
TEST(FileListWorkers, WithoutABudgetTheWorkersReadFarAhead) {
    FakeFileSystem fs;
    FoldersOfFiles(fs, 100, 100);
    TextBlocks list;
    SlowEvents events;
    filelist::FolderWalk walk(fs, events, ListKind::Relative, 5, list);
    walk.Jobs = 8;
    walk.ReadAheadBytes = static_cast<std::size_t>(-1);
    walk.AddFolderTree("D:\\w\\");
    EXPECT_GT(walk.PeakReadAheadBytes(), 20 * 100 * sizeof(DirEntry));
}

// Workers that log in to a server before their first folder, one at a
// time, as the SMB services do (FileSystem::Prepare): a worker holds no
// folder while it logs in, and only as many log in as there are folders
// waiting. Here a login takes as long as the case says, or, after the
// first, "for ever": until the walk stops. Where each call is a round trip,
// the walk's own thread, whose services have logged in already, reads the
// root folder.
class LoggingIn : public FakeFileSystem {
public:
    std::chrono::milliseconds Takes{0};
    bool LaterNeverEnd = false;
    bool Trips = false;

    LoggingIn() { in_.insert(std::this_thread::get_id()); }
    bool RoundTrips(const AnsiString&) override { return Trips; }

    void Prepare(const AnsiString&, const std::atomic<bool>& stop) override {
        std::unique_lock<std::mutex> lock(turn_);
        if (logins_++ != 0 && LaterNeverEnd) {
            while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            std::this_thread::sleep_for(Takes);
        }
        const std::lock_guard<std::mutex> hold(mutex_);
        in_.insert(std::this_thread::get_id());
    }
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            if (pattern.back() == '*' && !in_.count(std::this_thread::get_id())) ++searchedBefore_;
        }
        return FakeFileSystem::FindFirst(pattern, first);
    }
    unsigned Logins() const { return logins_; }
    unsigned SearchedBeforeLogin() const { return searchedBefore_; }

private:
    std::mutex turn_;  // one login at a time
    std::atomic<unsigned> logins_{0};
    std::mutex mutex_;
    std::set<std::thread::id> in_;
    unsigned searchedBefore_ = 0;
};

TEST(FileListWorkers, WorkersLogInBeforeTheirFirstFolderAndOnlyForFoldersWaiting) {
    const struct {
        const char* name;
        int folders;
        std::chrono::milliseconds takes;
        bool never;
        unsigned fewest, most;  // logins
        bool trips;
    } cases[] = {
        {"one folder: one login, not one a worker", 0, std::chrono::milliseconds(20), false, 1, 1, false},
        {"40 folders: more workers log in as the folders wait", 40, std::chrono::milliseconds(1), false, 2, 8, false},
        {"a login that never ends holds up no folder", 40, std::chrono::milliseconds(0), true, 2, 8, false},
        {"round trips, one folder: the walk reads it, no worker logs in", 0, std::chrono::milliseconds(20), false, 0, 0,
         true},
        {"round trips, 40 folders: workers log in for the folders found", 40, std::chrono::milliseconds(1), false, 1, 8,
         true},
        {"round trips, a login that never ends holds up no folder", 40, std::chrono::milliseconds(0), true, 1, 8,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingIn fs;
        fs.Takes = c.takes;
        fs.LaterNeverEnd = c.never;
        fs.Trips = c.trips;
        FoldersOfFiles(fs, c.folders, 20);
        FakeFileSystem plain;
        FoldersOfFiles(plain, c.folders, 20);
        TextBlocks sequential;
        RunEvents quick;
        filelist::FolderWalk(plain, quick, ListKind::Relative, 5, sequential).AddFolderTree("D:\\w\\");

        TextBlocks list;
        filelist::FolderWalk walk(fs, quick, ListKind::Relative, 5, list);
        walk.Jobs = 8;
        walk.AddFolderTree("D:\\w\\");
        EXPECT_EQ(Show(list.Joined()), Show(sequential.Joined()));
        EXPECT_EQ(fs.SearchedBeforeLogin(), 0u);
        EXPECT_GE(fs.Logins(), c.fewest);
        EXPECT_LE(fs.Logins(), c.most);
    }
}

}  // namespace
}  // namespace filelisttest
