// A restore or a verify gives the same result whatever number of workers
// does its rows: the lines in the same order, the same counts, the same
// undo rows (in any order) and the same final state of every object. Each
// case runs with 1, 2 and 8 workers over the fake files, whose calls sleep
// random times so that the workers' calls interleave in other orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "restore/RestoreRun.h"

namespace {

using enginetest::RecordingEvents;
using enginetest::Show;

const char* const ListFile = "C:\\l.csv";
const char* const UndoFile = "C:\\u.csv";

AnsiString AbsoluteHeader() { return Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n"; }
AnsiString Row(const AnsiString& path, const AnsiString& letters) {
    return "\"\",\"" + path + "\",2024/01/02 03:04:05," + letters + "\r\n";
}

// Events that record everything and may stop the run or fail once some
// rows are told.
class Recorder : public RecordingEvents {
public:
    std::size_t StopAfter = 0;   // 0: never
    std::size_t ThrowAfter = 0;  // 0: never
    bool StopRequested() override { return StopAfter != 0 && Lines.size() >= StopAfter; }
    void RowLogged(const AnsiString& line) override {
        RecordingEvents::RowLogged(line);
        if (ThrowAfter != 0 && Lines.size() == ThrowAfter) throw Exception("the front end failed");
    }
};

// What a run leaves for anybody to see.
struct Result {
    std::vector<std::string> lines;
    std::vector<std::uint32_t> cryptErrors;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    std::vector<int> counts;  // rows, OK, NG, not found, undo rows, stopped
    std::string fault;
    std::map<std::string, std::uint32_t> words;  // every object of the tree
    std::vector<std::string> undoRows;           // sorted; the header first
};

struct Case {
    const char* name;
    // The tree, the list at ListFile and the settings.
    std::function<void(FakeFileSystem&, OptionSet&)> build;
    bool verify = false;
    bool undo = false;
    std::size_t stopAfter = 0;
    std::size_t throwAfter = 0;
};

void Walk(FakeFileSystem& fs, const AnsiString& folder, std::map<std::string, std::uint32_t>& words) {
    DirEntry e;
    auto search = fs.FindFirst(folder + "\\*", e);
    if (!search) return;
    do {
        if (e.Name == "." || e.Name == "..") continue;
        const AnsiString path = folder + "\\" + e.Name;
        words[Show(path)] = e.Attributes;
        if (e.Attributes & fileattr::Directory) Walk(fs, path, words);
    } while (search->Next(e));
}

Result RunCase(const Case& c, unsigned jobs, std::size_t stopAfter, std::uint32_t seed = 1, unsigned delay = 0) {
    FakeFileSystem fs;
    OptionSet options;
    c.build(fs, options);
    options.Jobs = jobs;
    fs.SetRandomDelays(seed, delay);
    Recorder events;
    events.StopAfter = stopAfter;
    events.ThrowAfter = c.throwAfter;
    Result r;
    RestoreOutcome outcome;
    try {
        outcome = c.verify ? RunVerify(fs, options, ListFile, events)
                           : RunRestore(fs, options, ListFile, events, c.undo ? UndoFile : "");
    } catch (const Exception& e) {
        r.fault = Show(e.Message);
    }
    fs.SetRandomDelays(0, 0);
    for (const AnsiString& line : events.Lines) r.lines.push_back(Show(line));
    r.cryptErrors = events.CryptErrors;
    r.progress = events.ProgressCalls;
    r.counts = {outcome.Rows, outcome.OkCount, outcome.NgCount, outcome.NotFoundCount,
                static_cast<int>(outcome.UndoRows), outcome.Stopped};
    Walk(fs, "C:\\t", r.words);
    if (c.undo) {
        const AnsiString undo = fs.Content(UndoFile);
        for (std::size_t at = 0; at < undo.size();) {
            const std::size_t end = undo.find("\r\n", at);
            r.undoRows.push_back(Show(undo.substr(at, end - at)));
            at = end + 2;
        }
        std::sort(r.undoRows.begin() + 1, r.undoRows.end());
    }
    return r;
}

void ExpectSame(const Result& got, const Result& want, const std::string& what) {
    EXPECT_EQ(got.lines, want.lines) << what;
    EXPECT_EQ(got.cryptErrors, want.cryptErrors) << what;
    EXPECT_EQ(got.progress, want.progress) << what;
    EXPECT_EQ(got.counts, want.counts) << what;
    EXPECT_EQ(got.fault, want.fault) << what;
    EXPECT_EQ(got.words, want.words) << what;
    EXPECT_EQ(got.undoRows, want.undoRows) << what;
}

// Runs the case with `jobs` workers and the same case in one thread,
// stopped after as many rows as the workers' run told: the two agree.
Result RunAndCompare(const Case& c, unsigned jobs, std::uint32_t seed, unsigned delay) {
    const Result got = RunCase(c, jobs, c.stopAfter, seed, delay);
    const bool stopped = got.counts[5] != 0;
    const Result want = RunCase(c, 1, stopped ? static_cast<std::size_t>(got.counts[0]) : 0);
    ExpectSame(got, want, std::string(c.name) + " with " + std::to_string(jobs) + " workers, seed " + std::to_string(seed));
    return got;
}

// A scrambled tree: three folders of five files, each object with a word
// of its own, and a list that asks other letters of every one of them,
// some more than once and by other spellings, of a folder as "d" and
// "d\.", of objects that are not there and of one that refuses.
void Scrambled(FakeFileSystem& fs, OptionSet& options, std::uint32_t seed, const AnsiString& listed = "C:\\t",
               int files = 5, int again = 6) {
    std::minstd_rand random(seed);
    const char* const letters[] = {"", "A", "R", "H", "S", "RA", "HS", "RHSA", "AC", "E", "HA", "RHS"};
    const std::uint32_t words[] = {0x20, 0x21, 0x22, 0x27, 0x24, 0x820, 0x4020, 0x01, 0x06};
    const auto pick = [&](auto& table) { return table[random() % (sizeof table / sizeof table[0])]; };
    fs.AddFolder("C:\\t", 0x10);
    std::vector<AnsiString> objects;
    for (int d = 0; d < 3; ++d) {
        const AnsiString folder = "\\d" + IntToStr(d);
        fs.AddFolder("C:\\t" + folder, 0x10 | (pick(words) & 0x7));
        objects.push_back(folder);
        for (int f = 0; f < files; ++f) {
            const AnsiString file = folder + "\\f" + IntToStr(f) + ".txt";
            fs.AddFile("C:\\t" + file, pick(words));
            objects.push_back(file);
        }
    }
    fs.DenySetAttributes("C:\\t\\d2\\f1.txt");
    AnsiString list = AbsoluteHeader();
    for (const AnsiString& o : objects) list += Row(listed + o, pick(letters));
    for (int i = 0; i < again; ++i) list += Row(listed + objects[random() % objects.size()], pick(letters));
    list += Row(listed + "\\d1\\f2.txt", "RH");                 // the same row again
    list += Row(AnsiUpperCase(listed) + "\\D1\\F2.TXT", "S");  // another spelling
    list += Row(listed + "\\d0\\.", "H");                      // the folder's own row
    list += Row(listed + "\\d0", "RS");
    list += Row(listed + "\\d2\\f1.txt", "A");                 // refuses again
    list += Row(listed + "\\gone.txt", "A");
    list += ",,,A\r\n";                                        // a row without a name
    fs.AddFile(ListFile, 0x20, 0, list);
    options.ListFile = ListFile;
}

std::vector<Case> Cases() {
    const auto scrambled = [](FakeFileSystem& fs, OptionSet& options) { Scrambled(fs, options, 7); };
    return {
        {"restore", scrambled},
        {"restore with an undo list", scrambled, false, true},
        {"verify", scrambled, true},
        {"a stop in the middle", scrambled, false, true, 5},
        {"a stop at the first row", scrambled, false, true, 1},
        {"a conversion",
         [](FakeFileSystem& fs, OptionSet& options) {
             Scrambled(fs, options, 11, "D:\\old");
             options.SrcPath = "D:\\OLD";
             options.ConvPath = "C:\\t";
         },
         false, true},
        {"failed encryption calls",
         [](FakeFileSystem& fs, OptionSet& options) {
             Scrambled(fs, options, 13);
             fs.SetEncryptResult(CryptOutcome::Failed, 5);
             fs.SetDecryptResult(CryptOutcome::Failed, 6);
         }},
        // Long enough for batches of many rows, whose objects come again
        // in other batches.
        {"a long list", [](FakeFileSystem& fs, OptionSet& options) { Scrambled(fs, options, 19, "C:\\t", 150, 300); },
         false, true},
        {"a long list stopped", [](FakeFileSystem& fs, OptionSet& options) { Scrambled(fs, options, 23, "C:\\t", 150, 300); },
         false, true, 200},
        {"services that cannot tell identities",
         [](FakeFileSystem& fs, OptionSet& options) {
             Scrambled(fs, options, 29, "C:\\t", 40, 120);
             fs.CannotIdentify();
         },
         false, true},
        {"policies instead of letters",
         [](FakeFileSystem& fs, OptionSet& options) {
             Scrambled(fs, options, 17);
             options.Attributes->Hidden = AttributePolicy::AllOn;
             options.Attributes->ReadOnly = AttributePolicy::Unchanged;
             options.Attributes->Archive = AttributePolicy::AllOff;
         },
         false, true},
    };
}

TEST(RestoreWorkersTest, TheResultIsTheOneThreadsWhateverTheWorkers) {
    for (const Case& c : Cases())
        for (const unsigned jobs : {2u, 8u})
            for (std::uint32_t seed = 1; seed <= 5; ++seed) RunAndCompare(c, jobs, seed, seed == 1 ? 0 : 100);
}

// The undo list restored with the default settings and `jobs` workers
// gives every object of the tree back the word it had `before`.
void ExpectUndoneTo(FakeFileSystem& fs, const std::map<std::string, std::uint32_t>& before, unsigned jobs) {
    OptionSet defaults;
    defaults.Jobs = jobs;
    RecordingEvents back;
    EXPECT_EQ(RunRestore(fs, defaults, UndoFile, back).NgCount, 0);
    std::map<std::string, std::uint32_t> after;
    Walk(fs, "C:\\t", after);
    EXPECT_EQ(after, before);
}

// The one-thread run itself, so that the comparisons above compare what a
// user expects: each object ends with its last row's word, the refusing
// object is not in the undo list, and the undo list takes everything back.
TEST(RestoreWorkersTest, OneThreadsResultIsWhatTheRowsAsk) {
    const Case c{"restore with an undo list", [](FakeFileSystem& fs, OptionSet& o) { Scrambled(fs, o, 7); }, false, true};
    const Result r = RunCase(c, 1, 0);
    EXPECT_EQ(r.words.at("C:\\t\\d1\\f2.txt"), 0x04u) << "the last of its rows, by another spelling";
    EXPECT_EQ(r.words.at("C:\\t\\d0") & 0x7, 0x05u) << "the folder's last row";
    for (const std::string& line : r.lines)
        if (line.find("d2\\f1.txt") != std::string::npos) EXPECT_EQ(line.substr(0, 5), "NG : ") << line;
    for (const std::string& row : r.undoRows) EXPECT_EQ(row.find("d2\\f1.txt"), std::string::npos) << row;
    EXPECT_EQ(r.counts[4] + 1, static_cast<int>(r.undoRows.size()));

    FakeFileSystem fs;
    OptionSet options;
    c.build(fs, options);
    std::map<std::string, std::uint32_t> before;
    Walk(fs, "C:\\t", before);
    options.Jobs = 8;
    RecordingEvents events;
    RunRestore(fs, options, ListFile, events, UndoFile);
    ExpectUndoneTo(fs, before, 8);
}

// A front end that fails midway ends the run: the rows in flight finish,
// every object changed has its undo row, and nothing is left running.
TEST(RestoreWorkersTest, AFailingFrontEndLeavesTheUndoRowsOfEveryChange) {
    for (const unsigned jobs : {1u, 2u, 8u}) {
        SCOPED_TRACE(jobs);
        FakeFileSystem fs;
        OptionSet options;
        Scrambled(fs, options, 7);
        std::map<std::string, std::uint32_t> before;
        Walk(fs, "C:\\t", before);
        options.Jobs = jobs;
        fs.SetRandomDelays(3, 100);
        Recorder events;
        events.ThrowAfter = 4;
        EXPECT_THROW(RunRestore(fs, options, ListFile, events, UndoFile), Exception);
        fs.SetRandomDelays(0, 0);
        EXPECT_EQ(events.Lines.size(), 4u);
        ExpectUndoneTo(fs, before, jobs);
    }
}

// One worker is the run of one thread, call for call. More make the same
// calls in other orders, and each restore row one Identify more (its
// object's order), which the undo list then takes instead of its own. A
// verify's rows need no order and make no more calls.
TEST(RestoreWorkersTest, OneWorkerMakesTheOneThreadsCallsAndMoreOneIdentifyARow) {
    enum Kind { Restore, Undo, Verify };
    const auto calls = [](unsigned jobs, Kind kind) {
        FakeFileSystem fs;
        fs.AddFolder("C:\\t");
        fs.AddFile("C:\\t\\a.txt", 0x20);
        fs.AddFile("C:\\t\\b.txt", 0x21);
        fs.AddFile(ListFile, 0x20, 0, AbsoluteHeader() + Row("C:\\t\\a.txt", "H") + Row("C:\\t\\b.txt", "RA"));
        OptionSet options;
        options.Jobs = jobs;
        RecordingEvents events;
        fs.ClearCalls();
        if (kind == Verify) RunVerify(fs, options, ListFile, events);
        else RunRestore(fs, options, ListFile, events, kind == Undo ? UndoFile : "");
        return fs.Calls();
    };
    using Calls = std::vector<std::string>;
    EXPECT_EQ(calls(1, Undo),
              (Calls{"OpenForReading(C:\\l.csv)", "GetAttributes(C:\\)", "GetAttributes(C:\\u.csv)",
                     "CreateNewFile(C:\\u.csv)", "GetAttributes(C:\\t\\a.txt)", "Identify(C:\\t\\a.txt)",
                     "SetAttributes(C:\\t\\a.txt,0x80)", "SetAttributes(C:\\t\\a.txt,0x2)", "GetAttributes(C:\\t\\a.txt)",
                     "GetAttributes(C:\\t\\b.txt)"}));
    for (const Kind kind : {Restore, Undo, Verify}) {
        Calls one = calls(1, kind), eight = calls(8, kind);
        if (kind == Restore) one.insert(one.end(), {"Identify(C:\\t\\a.txt)", "Identify(C:\\t\\b.txt)"});
        if (kind == Undo) one.push_back("Identify(C:\\t\\b.txt)");  // b.txt is right already: no undo row
        std::sort(one.begin(), one.end());
        std::sort(eight.begin(), eight.end());
        EXPECT_EQ(eight, one) << kind;
    }
}

// How many workers a restore takes when the user does not say: one per
// core, 16 where each call is a round trip, but at most 2 with an undo list
// on a local disk, which takes one row at a time; what the user asks holds.
TEST(RestoreWorkersTest, AnUndoListOnALocalDiskTakesTwoWorkersUnlessTheUserSaysHowMany) {
    class Counting : public FakeFileSystem {
    public:
        bool Remote = false;
        unsigned Made = 0;
        std::unique_ptr<FileSystem> NewWorker() override {
            ++Made;
            return FakeFileSystem::NewWorker();
        }
        bool RoundTrips(const AnsiString&) override { return Remote; }
    };
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 256u);
    // A pool is made only of two workers or more.
    const auto pool = [](unsigned jobs) { return jobs > 1 ? jobs : 0u; };
    const struct {
        const char* name;
        unsigned asked;
        bool undo, remote;
        unsigned made;
    } cases[] = {
        {"undo list, local, not said", 0, true, false, pool(std::min(cores, 2u))},
        {"no undo list, local, not said", 0, false, false, pool(cores)},
        {"undo list, local, -j 8", 8, true, false, 8},
        {"undo list, round trips, not said", 0, true, true, 16},
    };
    for (const auto& c : cases) {
        Counting fs;
        OptionSet options;
        Scrambled(fs, options, 7);
        fs.Remote = c.remote;
        options.Jobs = c.asked;
        RecordingEvents events;
        RunRestore(fs, options, ListFile, events, c.undo ? UndoFile : "");
        EXPECT_EQ(fs.Made, c.made) << c.name;
    }
}

// The stress test: many small runs with 8 workers and random delays, each
// the one-thread run's, a stop now and then included.
TEST(RestoreWorkersTest, AThousandScrambledRunsGiveTheOneThreadsResult) {
    for (std::uint32_t run = 1; run <= 1000; ++run) {
        const Case c{"scrambled",
                     [run](FakeFileSystem& fs, OptionSet& o) {
                         Scrambled(fs, o, run);
                         fs.CannotIdentify(run % 3 == 0);
                     },
                     run % 5 == 0, run % 5 != 0, run % 4 == 0 ? run % 20 + 1 : 0};
        RunAndCompare(c, 8, run, 50);
        if (testing::Test::HasFailure()) break;
    }
}

}  // namespace
