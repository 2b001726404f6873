// The Linux `kovira` as an administrator runs it, on a tree of 100,000
// entries on the local disk (bench/PosixTree.h), each case against the
// least any program doing the same job must do in one thread:
//   record-linux-100k     `kovira record TREE -o LIST -j 1`, against the bare
//                         C walk (readdir, lstat, lgetxattr on full paths)
//   record-linux-100k-j2  the same with 2 workers, against the same walk
//                         (goal <= 0.7)
//   restore-linux-100k    `kovira restore LIST -b TREE -j 1` on a tree where
//                         every entry differs from the list, against the bare
//                         calls a row needs: lgetxattr, lsetxattr, lgetxattr
//   restore-linux-100k-j2 the same with 2 workers (goal <= 0.7)
//   restore-linux-100k-undo, restore-linux-100k-undo-j2  the same two with an
//                         undo list, whose rows are written one at a time,
//                         each before its object changes
//   bare-restore-linux-100k-2t  the bare calls in two threads, each half of
//                         the entries: what two threads can gain at all
// One line per case:
//   <case> <unit>/s=<n> ratio=<kovira time / bare time> kovira_s=<s> bare_s=<s> [goal]
// kovira runs as a child process, its start, list file and log lines (to
// /dev/null) included; times are the best of three with the tree in the
// page cache. With --keep DIR the tree and the list stay in DIR and a line
// "tree TREE LIST ENTRIES" says where, for scripts/bench.sh to time other
// tools on them.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "PosixTree.h"

#ifndef KOVIRA_CLI
#error "KOVIRA_CLI, the path of the Linux kovira, comes from the build"
#endif

extern char** environ;

namespace {

constexpr int Runs = 3;
constexpr int Folders = 1000;  // 1,000 folders + 99,000 files

// Runs kovira with `args`, stdout and stderr to /dev/null; true on exit 0.
bool Kovira(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(KOVIRA_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KOVIRA_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every entry of the tree with the user.DOSATTRIB text the list keeps for
// it ("0x0" where it had none: what a restore leaves on a scrambled entry).
struct Entry {
    std::string path;
    std::string value;
};

std::vector<Entry> EntriesOf(const std::string& tree) {
    std::vector<Entry> entries;
    bench::BareWalk(tree, [&](const std::string& path) {
        char value[256];
        const ssize_t n = lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
        entries.push_back({path, n > 0 ? std::string(value, static_cast<std::size_t>(n)) : "0x0"});
    });
    return entries;
}

// H and S on every entry: no row of the list has that, so each one differs.
void Scramble(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) lsetxattr(e.path.c_str(), "user.DOSATTRIB", "0x6", 3, 0);
    sync();
}

// `goal`: the most the ratio may be, 0 for none.
void Report(const char* name, const char* unit, std::size_t count, double kovira, double bare, double goal = 0) {
    std::printf("%s %s/s=%.0f ratio=%.2f kovira_s=%.3f bare_s=%.3f", name, unit, static_cast<double>(count) / kovira,
                kovira / bare, kovira, bare);
    if (goal > 0) std::printf(" %s (goal <= %.1f)", kovira / bare <= goal ? "holds" : "NOT MET", goal);
    std::printf("\n");
    std::fflush(stdout);
}

constexpr double WorkersGoal = 0.7;

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    const bool keep = argc == 3 && std::strcmp(argv[1], "--keep") == 0;
    if (keep) {
        root = argv[2];
    } else {
        root = bench::MakeTempFolder("kovira-cli-bench");
        if (root.empty()) return 1;
    }
    const std::string tree = root + "/tree";
    const std::string list = root + "/list.csv";
    mkdir(tree.c_str(), 0755);
    bench::MakePosixTree(tree, Folders);
    // Written back before any timing, so that no case pays for another's
    // dirty inodes.
    sync();

    std::size_t entries = 0;
    const double bareWalk = bench::BestSeconds(Runs, [&] { entries = bench::BareWalk(tree); });
    bool ok = true;
    // One worker and two, their passes alternating.
    double record = 1e30, record2 = 1e30;
    for (int i = 0; i < Runs && ok; ++i) {
        auto start = bench::Clock::now();
        ok = Kovira({"record", tree, "-o", list, "-j", "1"});
        record = std::min(record, bench::SecondsSince(start));
        start = bench::Clock::now();
        ok = Kovira({"record", tree, "-o", list, "-j", "2"}) && ok;
        record2 = std::min(record2, bench::SecondsSince(start));
    }
    if (!ok) {
        std::printf("record-linux-100k: kovira record failed (%s)\n", KOVIRA_CLI);
        return 1;
    }
    Report("record-linux-100k", "entries", entries, record, bareWalk);
    Report("record-linux-100k-j2", "entries", entries, record2, bareWalk, WorkersGoal);

    const std::vector<Entry> all = EntriesOf(tree);
    double bareRestore = 1e30, bareRestore2 = 1e30, restore = 1e30, restore2 = 1e30, undo = 1e30, undo2 = 1e30;
    const std::string undoList = root + "/undo.csv";
    // The bare calls of every `step`-th entry from `first`.
    const auto bare = [&](std::size_t first, std::size_t step) {
        char value[256];
        for (std::size_t i = first; i < all.size(); i += step) {
            const Entry& e = all[i];
            lgetxattr(e.path.c_str(), "user.DOSATTRIB", value, sizeof value);
            lsetxattr(e.path.c_str(), "user.DOSATTRIB", e.value.data(), e.value.size(), 0);
            lgetxattr(e.path.c_str(), "user.DOSATTRIB", value, sizeof value);
        }
    };
    for (int i = 0; i < Runs; ++i) {
        Scramble(all);
        auto start = bench::Clock::now();
        bare(0, 1);
        bareRestore = std::min(bareRestore, bench::SecondsSince(start));

        Scramble(all);
        start = bench::Clock::now();
        std::thread other(bare, 1, 2);
        bare(0, 2);
        other.join();
        bareRestore2 = std::min(bareRestore2, bench::SecondsSince(start));

        for (const bool withUndo : {false, true})
            for (const char* jobs : {"1", "2"}) {
                Scramble(all);
                std::vector<std::string> args{"restore", list, "-b", tree, "-j", jobs};
                // An undo list is never replaced: each run makes it anew.
                unlink(undoList.c_str());
                if (withUndo) args.push_back("--undo=" + undoList);
                start = bench::Clock::now();
                ok = Kovira(args);
                double& best = withUndo ? (jobs[0] == '1' ? undo : undo2) : (jobs[0] == '1' ? restore : restore2);
                best = std::min(best, bench::SecondsSince(start));
                if (!ok) {
                    std::printf("restore-linux-100k: kovira restore -j %s%s failed (%s)\n", jobs,
                                withUndo ? " --undo" : "", KOVIRA_CLI);
                    return 1;
                }
            }
    }
    // The list's rows: every entry and the tree's own row.
    Report("restore-linux-100k", "rows", all.size() + 1, restore, bareRestore);
    Report("restore-linux-100k-j2", "rows", all.size() + 1, restore2, bareRestore, WorkersGoal);
    Report("bare-restore-linux-100k-2t", "rows", all.size(), bareRestore2, bareRestore);
    Report("restore-linux-100k-undo", "rows", all.size() + 1, undo, bareRestore);
    Report("restore-linux-100k-undo-j2", "rows", all.size() + 1, undo2, bareRestore);

    if (keep) {
        std::printf("tree %s %s %zu\n", tree.c_str(), list.c_str(), entries);
    } else {
        std::system(("rm -rf '" + root + "'").c_str());
    }
    return 0;
}
