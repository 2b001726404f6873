#include "KoviraCli.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/RunEvents.h"
#include "engine/Workers.h"
#include "filelist/FileListMaker.h"
#include "platform/text/Errors.h"
#include "restore/FileRestore.h"
#include "restore/ListDiff.h"
#include "restore/RestoreRun.h"
#include "restore/UndoList.h"
#include "Catalogue.h"
#include "Messages.h"
#include "StdStreams.h"
#include "settings/AttributeTable.h"
#include "settings/OptionSet.h"
#include "settings/SwitchTable.h"
#include "settings/Switches.h"

#ifndef KOVIRA_VERSION
#error "KOVIRA_VERSION comes from the build"
#endif

namespace {

// Why a command cannot go on; the message goes to stderr with exit code 2.
struct Unusable {
    // The whole line to print, "kovira" prefix included; RunKoviraCli adds nothing to it.
    AnsiString message;
};

// The end of `s` in at most `maxBytes` bytes, never from the second byte of
// a double-byte character.
AnsiString TailToBytes(const AnsiString& s, std::size_t maxBytes) {
    std::size_t start = 0;
    while (s.size() - start > maxBytes) start += CharLen(s, start);
    return s.substr(start);
}

// The status line: at most ten redraws a second, and only on a terminal.
class StatusLine {
public:
    // With stderr redirected the line stays off for good, whatever the caller asked for, so no
    // redraws end up in a log file.
    StatusLine(Terminal& terminal, bool enabled) : terminal_(terminal), enabled_(enabled && terminal.ErrIsTerminal()) {}
    ~StatusLine() { Clear(); }

    bool Due() {
        if (!enabled_) return false;
        const auto now = Clock::now();
        if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return false;
        return true;
    }
    void Draw(std::size_t done, std::size_t total, const char* unit, const AnsiString& where) {
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - start_).count();
        AnsiString text = IntToStr(static_cast<long long>(done));
        if (total != 0) text += " / " + IntToStr(static_cast<long long>(total));
        text += unit;
        if (seconds > 0.05) text += "  " + IntToStr(static_cast<long long>(done / seconds)) + "/s";
        // One line that never wraps: the place is cut from its start, then
        // the counts from their end. A byte of code page 932 is a column.
        const std::size_t columns = terminal_.Columns();
        const std::size_t room = columns > 1 ? columns - 1 : 0;
        if (!where.empty()) {
            if (room == 0 || text.size() + 2 + where.size() <= room) {
                text += "  " + where;
            } else if (text.size() + 2 + 3 + 8 <= room) {
                text += "  ...";
                text += TailToBytes(where, room - text.size());
            }
        }
        if (room != 0 && text.size() > room) text = CutToBytes(text, room);
        terminal_.Status(text);
        drawn_ = true;
        last_ = now;
    }
    void Clear() {
        if (drawn_) terminal_.Status(AnsiString());
        drawn_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    Terminal& terminal_;
    const bool enabled_;
    bool drawn_ = false;
    // Set when the view is built, so the rate is an average since then, not the current speed.
    Clock::time_point start_ = Clock::now();
    // Has no meaning until drawn_ is true; Due tests drawn_ first for that reason.
    Clock::time_point last_;
};

class RestoreView : public RunEvents {
public:
    RestoreView(Terminal& terminal, PathStyle& paths, bool quiet)
        : terminal_(terminal), paths_(paths), quiet_(quiet), status_(terminal, !quiet) {}

    // The line is made here from the row's fields: the path in the
    // platform's form, and a restore's row that differs says what it got.
    void RowDone(const RowResult& row) override {
        const bool ng = row.Status != RowStatus::Ok;
        if (!quiet_ || ng) {
            line_.assign(ng ? "NG : " : "OK : ");
            if (row.Status != RowStatus::NotFound) {
                AppendMarks(line_, row.Wanted);
                if (row.Status == RowStatus::Differs) {
                    line_ += " -> ";
                    AppendMarks(line_, row.Found);
                }
            }
            line_ += "  ";
            paths_.AppendForUser(row.Path, line_);
            terminal_.Out(line_);
        }
        // What the file services refused on this row, and why. A system
        // error is said in the run's language from its code; a reason of
        // the file services' own is told as they give it.
        if (ng && row.FailureCode != 0)
            terminal_.Err(row.Status == RowStatus::NotFound
                              ? climsg::CannotReadAttributes(paths_.ForUser(row.Path), SystemReason(row.FailureCode))
                              : climsg::CannotChangeAttributes(paths_.ForUser(row.Path), SystemReason(row.FailureCode)));
        else if (ng && !row.Failure.empty())
            terminal_.Err(climsg::RowRefused(row.Failure));
        if (status_.Due()) {
            // The folder the rows are in now; a 0x5C trail byte is no separator.
            const std::size_t end = LastDelimiter("\\", AnsiString(row.Path));  // one-based
            folder_.clear();
            paths_.AppendForUser(end == 0 ? row.Path : row.Path.substr(0, end), folder_);
        }
    }
    void CryptFailed(std::uint32_t error) override {
        terminal_.Err(climsg::CryptFailed(error));
    }
    void Progress(std::size_t done, std::size_t total) override {
        total_ = total;
        if (status_.Due()) status_.Draw(done, total, " rows", folder_);
    }
    bool StopRequested() override { return terminal_.StopRequested(); }
    void Finish() { status_.Clear(); }
    std::size_t Total() const { return total_; }

private:
    Terminal& terminal_;
    PathStyle& paths_;
    const bool quiet_;
    StatusLine status_;
    AnsiString line_;    // reused from row to row
    AnsiString folder_;  // of the row before the next redraw
    std::size_t total_ = 0;
};

class RecordView : public RunEvents {
public:
    RecordView(Terminal& terminal, PathStyle& paths) : terminal_(terminal), paths_(paths), status_(terminal, true) {}

    void FolderStarted(const AnsiString& folder) override {
        folder_ = folder;
        if (status_.Due()) Draw();
    }
    void FolderUnreadable(const AnsiString& folder, int failureCode) override {
        terminal_.Err(climsg::FolderUnreadable(paths_.ForUser(folder), climsg::Reason(failureCode, "")));
    }
    void EntryUnreadable(const AnsiString& path, const AnsiString& why) override {
        terminal_.Err(climsg::EntryUnreadable(paths_.ForUser(path), why));
    }
    void NameUnrepresentable(const AnsiString& folder, const std::string& nativeName) override {
        // The name as its bytes, escaped: it has no code page 932 form to print.
        AnsiString shown;
        for (unsigned char c : nativeName) {
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                shown += static_cast<char>(c);
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
        }
        terminal_.Err(climsg::NameLeftOut(paths_.ForUser(folder), shown, nativeName));
    }
    void Progress(std::size_t done, std::size_t) override {
        rows_ = done;
        if (status_.Due()) Draw();
    }
    bool StopRequested() override { return terminal_.StopRequested(); }
    void Finish() { status_.Clear(); }

private:
    Terminal& terminal_;
    PathStyle& paths_;
    void Draw() { status_.Draw(rows_, 0, " entries", paths_.ForUser(folder_)); }

    StatusLine status_;
    AnsiString folder_;  // as the walk names it
    // Kept from the last Progress call because FolderStarted redraws without being given a count.
    std::size_t rows_ = 0;
};

// getopt_long works on a C argument vector; the texts stay code page 932.
class ArgVector {
public:
    // The order matters. getopt skips element 0, so a program name goes in front, and the pointers
    // are taken only once storage_ has its final size, since an insert may move the strings. The
    // closing null is what a C argument vector ends with.
    explicit ArgVector(const std::vector<AnsiString>& args) : storage_(args) {
        storage_.insert(storage_.begin(), "kovira");
        for (AnsiString& s : storage_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    // Leaves out the closing null pointer, as argc does.
    int Count() const { return static_cast<int>(storage_.size()); }
    char** Data() { return pointers_.data(); }

private:
    std::vector<AnsiString> storage_;
    // getopt reorders these pointers, not the strings. They point into storage_, so they and
    // optarg hold only while this object lives, and a copy of the object would still point into
    // the first one.
    std::vector<char*> pointers_;
};

// The switch of the table that `arg` is in exactly its form: "/h" whole, a
// value switch "/b:" followed by its value. Anything else after LIST, such
// as a Linux path /home/alice/docs, would otherwise be read as one (/h: no
// header) by the first "/" it holds.
const SwitchInfo* WindowsSwitchOf(const AnsiString& arg) {
    for (const SwitchInfo& s : SwitchTable) {
        if (!s.Name) continue;
        const AnsiString form = "/" + AnsiString(s.Name);
        if (s.Kind == SwitchKind::Flag ? SameText(arg, form)
                                       : arg.size() >= form.size() && SameText(arg.substr(0, form.size()), form))
            return &s;
    }
    return nullptr;
}

// How a row's option is named in messages: "-b/--base", "--keep".
AnsiString OptionName(const SwitchInfo& s) {
    const AnsiString longName = "--" + AnsiString(s.LongOption);
    return s.ShortOption ? AnsiString("-") + s.ShortOption + "/" + longName : longName;
}

// A column number from ColumnBase up, as the field counts it.
std::int32_t ColumnValue(const AnsiString& command, const AnsiString& option, const AnsiString& text) {
    std::int32_t number = 0, column = 0;
    if (!TryStrToInt(text, number) || !ColumnFromUser(number, column))
        throw Unusable{climsg::BadColumn(command, option, text)};
    return column;
}

// The long options take the six letters and nothing else: read leniently,
// as the switches are, --set=hidden would also name E and encrypt.
void ApplyPolicyLetters(const AnsiString& command, const AnsiString& option, const AnsiString& value,
                        AttributesSet& attributes, AttributePolicy policy) {
    std::vector<AttributePolicy AttributesSet::*> named;
    for (const char c : value) {
        const auto found = std::find_if(AttributeTable.begin(), AttributeTable.end(), [c](const AttributeInfo& a) {
            return c == a.Letter || c == static_cast<char>(a.Letter | 0x20);
        });
        if (found == AttributeTable.end()) throw Unusable{climsg::BadLetters(command, option, value)};
        named.push_back(found->Policy);
    }
    if (named.empty()) throw Unusable{climsg::BadLetters(command, option, value)};
    for (const auto policyOf : named) attributes.*policyOf = policy;
}

// What getopt refused, named as the user wrote it: "-z" of "-zzz", the
// long option itself, not the argument before it.
AnsiString BadOption(const AnsiString& command, int c, ArgVector& argv) {
    // An unknown long option leaves optopt 0; a missing value has moved
    // optind past its option. Inside "-zzz" optind has not moved yet.
    const AnsiString last = optind > 0 ? AnsiString(argv.Data()[optind - 1]) : AnsiString();
    AnsiString option;
    if (optopt == 0 || (c == ':' && last.compare(0, 2, "--") == 0)) option = last.substr(0, last.find('='));
    else option = AnsiString("-") + static_cast<char>(optopt);
    return c == ':' ? climsg::MissingValue(command, option) : climsg::UnknownOption(command, option);
}

// Why the file services refused: in their own words where they say more
// than the system's reason for the code (a server's hint, a URL they
// cannot use), else that reason, else `fallback`.
AnsiString FilesReason(const FileSystem& files, const AnsiString& fallback) {
    const AnsiString said = files.LastFailureReason();
    return said.empty() ? climsg::Reason(files.LastFailureCode(), fallback) : said;
}

// An error whose text is the window's (Japanese): what the file services
// said of it, in the run's language, where they said anything.
AnsiString FailureText(const Exception& e, FileSystem& files) {
    const AnsiString said = files.LastFailure();
    return said.empty() ? e.Message : said;
}

// A list or undo file that a run could not make or write: named as typed,
// with the system's reason.
AnsiString WriteFailure(const AnsiString& command, const Exception& e, const AnsiString& typed, FileSystem& files) {
    if (const auto* refused = dynamic_cast<const EUndoRefused*>(&e))
        return climsg::CannotCreate(command, typed,
                                    refused->Why == EUndoRefused::Reason::Taken ? climsg::UndoTakenReason()
                                                                                 : climsg::UndoIsTheListReason());
    const AnsiString reason = FilesReason(files, climsg::NoWriteReason());
    if (dynamic_cast<const EFCreateError*>(&e)) return climsg::CannotCreate(command, typed, reason);
    if (dynamic_cast<const EWriteError*>(&e)) return climsg::CannotWrite(command, typed, reason);
    return climsg::Prefix(command) + FailureText(e, files);
}

enum LongOnly { OptAbsolute = 1000, OptRelative, OptExclude, OptTable = 1100 /* + a row of SwitchTable */ };

// -j/--jobs: a whole number of workers, 1 to workers::MaxJobs, in decimal
// digits only ("4", not "+4", "4x" or "0x4"); anything else is refused, as
// a run with some other number than the one meant would be.
unsigned JobsValue(const AnsiString& command, const AnsiString& value) {
    unsigned long jobs = 0;
    bool digits = !value.empty() && value.size() <= 6;
    for (const char c : value) {
        if (c < '0' || c > '9') digits = false;
        else jobs = jobs * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!digits || jobs < 1 || jobs > workers::MaxJobs) throw Unusable{climsg::BadJobs(command, value, workers::MaxJobs)};
    return static_cast<unsigned>(jobs);
}


enum class ListRun { Restore, Verify };

// -A: the login on servers, from smbclient's authentication file.
void UseAuthenticationFile(const AnsiString& command, const AnsiString& typed, PathStyle& paths, ServerLogin* login) {
    if (typed.empty()) throw Unusable{climsg::EmptyValue(command, "-A/--authentication-file")};
    if (!login) throw Unusable{climsg::AuthFileWithoutServers(command)};
    AnsiString why;
    if (!login->UseAuthenticationFile(paths.FromUser(typed), why))
        throw Unusable{climsg::AuthFileUnusable(command, typed, why)};
}

int Record(std::vector<AnsiString> args, FileSystem& files, PathStyle& paths, Terminal& terminal, ServerLogin* login) {
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'}, {"absolute", no_argument, nullptr, OptAbsolute},
        {"relative", no_argument, nullptr, OptRelative}, {"exclude", required_argument, nullptr, OptExclude},
        {"one-file-system", no_argument, nullptr, 'x'}, {"authentication-file", required_argument, nullptr, 'A'},
        {"jobs", required_argument, nullptr, 'j'}, {nullptr, 0, nullptr, 0}};
    ArgVector argv(args);
    AnsiString output;
    ListKind kind = ListKind::Relative;
    WalkChoice choice;
    unsigned jobs = 0;
#ifdef _WIN32
    choice.IgnoreCase = true;  // as Windows compares names
#endif
    optind = 0;
    opterr = 0;
    for (int c; (c = getopt_long(argv.Count(), argv.Data(), ":o:xA:j:", longOptions, nullptr)) != -1;) {
        switch (c) {
        case 'o': output = optarg; break;
        case OptAbsolute: kind = ListKind::Absolute; break;
        case OptRelative: kind = ListKind::Relative; break;
        case OptExclude:
            if (AnsiString(optarg).empty()) throw Unusable{climsg::EmptyValue("record", "--exclude")};
            choice.Exclude.push_back(optarg);
            break;
        case 'x': choice.OneFileSystem = true; break;
        case 'A': UseAuthenticationFile("record", optarg, paths, login); break;
        case 'j': jobs = JobsValue("record", optarg); break;
        default: throw Unusable{BadOption("record", c, argv)};
        }
    }
    std::vector<AnsiString> rest(argv.Data() + optind, argv.Data() + argv.Count());
    if (rest.size() != 1) throw Unusable{climsg::RecordOneFolder()};
    if (rest[0].empty()) throw Unusable{climsg::EmptyValue("record", "FOLDER")};
    if (output.empty()) throw Unusable{climsg::RecordNeedsOutput()};

    if (login) login->WorkersAsked(jobs);
    const AnsiString folder = paths.FromUser(rest[0]);
    files.ClearFailure();
    const std::uint32_t attributes = files.GetAttributes(folder);
    if (attributes == fileattr::Invalid)
        throw Unusable{climsg::NotAFolder(rest[0], FilesReason(files, climsg::NoReadReason()))};
    if (!(attributes & fileattr::Directory)) throw Unusable{climsg::NotAFolder(rest[0], climsg::IsAFile())};
    const bool toStdout = output == "-";
    const AnsiString listFile = toStdout ? AnsiString(StdStreamPath) : paths.FromUser(output);
    // Known before the walk, not after it: a list that cannot be saved there.
    if (!toStdout) {
        const std::uint32_t existing = files.GetAttributes(listFile);
        if (existing != fileattr::Invalid && (existing & fileattr::Directory))
            throw Unusable{climsg::OutputUnusable(output, climsg::IsAFolder())};
        const AnsiString parent = ListFileFolder(listFile);
        const std::uint32_t parentAttributes = parent.empty() ? fileattr::Directory : files.GetAttributes(parent);
        if (parentAttributes == fileattr::Invalid || !(parentAttributes & fileattr::Directory))
            throw Unusable{climsg::OutputUnusable(output, climsg::FolderMissing())};
    }

    RecordView view(terminal, paths);
    FileListOutcome outcome;
    terminal.CatchStops();
    try {
        outcome = CreateFileList(files, view, kind, folder, listFile, TextBlocks::DefaultBlockBytes, choice, jobs);
    } catch (const Exception& e) {
        view.Finish();
        throw Unusable{WriteFailure("record", e, output, files)};
    }
    view.Finish();
    if (outcome.Stopped) {
        if (!terminal.StopCause().empty())
            terminal.Err(climsg::RecordStopped(terminal.StopCause(), paths.ForUser(listFile)));
        return terminal.StopStatus();
    }
    terminal.Err(climsg::EntriesListed(outcome.Rows, paths.ForUser(listFile)));
    // Left out by choice: said, and no failure.
    if (outcome.ExcludedEntries != 0) terminal.Err(climsg::Excluded(outcome.ExcludedEntries));
    if (outcome.OtherFileSystems != 0) terminal.Err(climsg::OtherFileSystems(outcome.OtherFileSystems));
    int code = ExitDone;
    if (!outcome.UnreadableFolders.empty()) {
        terminal.Err(climsg::FoldersUnreadable(outcome.UnreadableFolders.size()));
        for (const AnsiString& f : outcome.UnreadableFolders) terminal.Err("  " + paths.ForUser(f));
        code = ExitSomeFailed;
    }
    if (outcome.UnreadableEntries != 0) {
        terminal.Err(climsg::EntriesUnreadable(outcome.UnreadableEntries));
        code = ExitSomeFailed;
    }
    if (outcome.UnrepresentableNames != 0) {
        terminal.Err(climsg::NamesLeftOut(outcome.UnrepresentableNames));
        code = ExitSomeFailed;
    }
    return code;
}

int RunList(ListRun kind, std::vector<AnsiString> args, FileSystem& files, PathStyle& paths, Terminal& terminal,
            ServerLogin* login) {
    AnsiString command = kind == ListRun::Restore ? "restore" : "verify";
    // The long options are the switch table's, with --list-type beside them.
    static const std::vector<option> longOptions = [] {
        std::vector<option> all;
        for (std::size_t i = 0; i < SwitchTable.size(); ++i) {
            const SwitchInfo& s = SwitchTable[i];
            if (!s.LongOption) continue;
            const int id = s.ShortOption ? s.ShortOption : OptTable + static_cast<int>(i);
            all.push_back({s.LongOption, s.Kind == SwitchKind::Flag ? no_argument : required_argument, nullptr, id});
        }
        all.push_back({"list-type", required_argument, nullptr, 'm'});
        all.push_back({"authentication-file", required_argument, nullptr, 'A'});
        all.push_back({"jobs", required_argument, nullptr, 'j'});
        all.push_back({nullptr, 0, nullptr, 0});
        return all;
    }();
    static const std::string shortOptions = [] {
        std::string letters = ":m:A:j:";
        for (const SwitchInfo& s : SwitchTable)
            if (s.ShortOption) letters += s.Kind == SwitchKind::Flag ? std::string(1, s.ShortOption)
                                                                      : std::string(1, s.ShortOption) + ":";
        return letters;
    }();
    ArgVector argv(args);
    OptionSet options;
    optind = 0;
    opterr = 0;
    for (int c; (c = getopt_long(argv.Count(), argv.Data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
        const AnsiString value = optarg ? optarg : "";
        if (c == 'm') {
            if (value == "auto") options.ListType = ListKind::Automatic;
            else if (value == "absolute") options.ListType = ListKind::Absolute;
            else if (value == "relative") options.ListType = ListKind::Relative;
            else throw Unusable{climsg::BadListType(command, value)};
            continue;
        }
        if (c == 'A') {
            UseAuthenticationFile(command, value, paths, login);
            continue;
        }
        if (c == 'j') {
            options.Jobs = JobsValue(command, value);
            continue;
        }
        const auto row = std::find_if(SwitchTable.begin(), SwitchTable.end(), [c](const SwitchInfo& s) {
            return s.LongOption && (s.ShortOption ? c == s.ShortOption : c == OptTable + (&s - SwitchTable.data()));
        });
        if (row == SwitchTable.end()) throw Unusable{BadOption(command, c, argv)};
        const SwitchInfo& s = *row;
        switch (s.Kind) {
        case SwitchKind::Flag: s.Set(options); break;
        // An empty value (a variable left unset) would mean the list's own
        // folder, or no undo list: the run would go on without what was asked.
        case SwitchKind::Text:
            if (value.empty()) throw Unusable{climsg::EmptyValue(command, OptionName(s))};
            options.*s.Text = value;
            if (s.Set) s.Set(options);
            break;
        case SwitchKind::Conversion:
            if (!ParseConversionSwitch("/" + AnsiString(s.Name) + value, s.Name, options.SrcPath, options.ConvPath))
                throw Unusable{climsg::BadConversion(command, OptionName(s), value)};
            break;
        case SwitchKind::Policy: ApplyPolicyLetters(command, OptionName(s), value, *options.Attributes, s.Policy); break;
        case SwitchKind::Column: options.*s.Column = ColumnValue(command, OptionName(s), value); break;
        }
    }
    std::vector<AnsiString> rest(argv.Data() + optind, argv.Data() + argv.Count());
    if (login) login->WorkersAsked(options.Jobs);
    if (rest.empty()) throw Unusable{climsg::GiveList(command)};
    if (rest[0].empty()) throw Unusable{climsg::EmptyValue(command, "LIST")};
    // After the list, the switches of the Windows program, as a batch line has them.
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const AnsiString& arg = rest[i];
        const SwitchInfo* s = WindowsSwitchOf(arg);
        if (!s) throw Unusable{climsg::NotASwitch(command, arg)};
        const AnsiString form = "/" + AnsiString(s->Name), switchValue = arg.substr(form.size());
        // As -b and -u: a batch line's unset variable (/b:%BASE%) would
        // mean the list's own folder, or no undo list.
        if (s->Kind == SwitchKind::Text && switchValue.empty()) throw Unusable{climsg::EmptyValue(command, form)};
        // kovira.exe ignores a conversion it cannot split; here it would
        // restore the original paths, so it is refused as --convert is.
        AnsiString source, replacement;
        if (s->Kind == SwitchKind::Conversion && !ParseConversionSwitch(arg, s->Name, source, replacement))
            throw Unusable{climsg::BadConversion(command, form, switchValue)};
        try {
            ApplySwitch(arg, options);
        } catch (const EConvertError&) {
            throw Unusable{climsg::BadColumn(command, form, switchValue)};
        }
    }
    // The paths of options and switches alike, in the file services' form:
    // a Linux /srv/data given to /b: must not end up as "/srv/data\a.txt".
    if (!options.BasePath.empty()) options.BasePath = paths.FromUser(options.BasePath);
    options.SrcPath = paths.SeparatorsFromUser(options.SrcPath);
    options.ConvPath = paths.SeparatorsFromUser(options.ConvPath);
    if (rest[0] == "-") {
        // A list through a pipe has no folder of its own: relative rows
        // start from the current folder, unless -b says otherwise.
        options.ListFile = StdStreamPath;
        if (options.BasePath.empty()) options.BasePath = paths.FromUser(".");
    } else {
        options.ListFile = paths.FromUser(rest[0]);
    }
    // /v turns a restore line into a verify, as in kovira.exe.
    if (options.Verify) {
        kind = ListRun::Verify;
        command = "verify";
    }
    if (kind == ListRun::Verify && options.UndoAsked) throw Unusable{climsg::UndoBelongsToRestore(command)};
    const AnsiString undoFile = options.UndoFile.empty() ? AnsiString() : paths.FromUser(options.UndoFile);

    // Nothing is changed or reported for a run that cannot mean anything.
    files.ClearFailure();
    RunCheck check = CheckRun(files, options, options.ListFile);
    if (check.Problem != RunProblem::None) {
        // Told as the user reads paths, with the system's reason.
        if (check.Problem == RunProblem::CannotRead)
            check.Detail = FilesReason(files, climsg::NoReadReason());
        else if (check.Problem == RunProblem::BaseMissing)
            check.Detail = paths.ForUser(check.Detail);
        // A server that refused or is not there is no missing folder.
        const int code = files.LastFailureCode();
        if (check.Problem == RunProblem::BaseMissing && code != 0 && code != ENOENT)
            throw Unusable{climsg::BaseUnreachable(command, check.Detail, FilesReason(files, climsg::NoReadReason()))};
        check.LookedIn = paths.ForUser(check.LookedIn);
        throw Unusable{climsg::RunRefused(command, rest[0], check, paths.ForUser(options.SrcPath))};
    }

    RestoreView view(terminal, paths, options.AutoQuit);
    RestoreOutcome outcome;
    terminal.CatchStops();
    try {
        outcome = kind == ListRun::Restore ? RunRestore(files, options, options.ListFile, view, undoFile)
                                           : RunVerify(files, options, options.ListFile, view);
    } catch (const EListError&) {
        view.Finish();
        throw Unusable{climsg::ListIsEmpty(command, rest[0])};
    } catch (const Exception& e) {
        view.Finish();
        throw Unusable{WriteFailure(command, e, options.UndoFile, files)};
    }
    view.Finish();
    if (!outcome.ListRead)
        throw Unusable{climsg::CannotOpen(command, rest[0], FilesReason(files, climsg::NoReadReason()))};
    if (outcome.Stopped) {
        // Said even with --quiet: the list was not run through. A closed
        // pipe is told nothing; it has nobody to tell.
        if (!terminal.StopCause().empty())
            terminal.Err(climsg::RunStopped(command, terminal.StopCause(), outcome.Rows, view.Total(), outcome.OkCount,
                                            outcome.NgCount, outcome.NotFoundCount, paths.ForUser(undoFile),
                                            outcome.UndoRows));
        return terminal.StopStatus();
    }
    if (!options.AutoQuit) {
        if (kind == ListRun::Restore) {
            terminal.Err(climsg::RestoreSummary(outcome.OkCount, outcome.NgCount));
            if (!outcome.UndoFile.empty())
                terminal.Err(climsg::UndoSummary(outcome.UndoRows, paths.ForUser(outcome.UndoFile)));
        } else {
            terminal.Err(climsg::VerifySummary(outcome.OkCount, outcome.NgCount - outcome.NotFoundCount,
                                               outcome.NotFoundCount));
        }
    }
    return outcome.NgCount == 0 ? ExitDone : ExitSomeFailed;
}

int Diff(const std::vector<AnsiString>& args, FileSystem& files, PathStyle& paths, Terminal& terminal) {
    if (args.size() != 2) throw Unusable{climsg::DiffNeedsTwo()};
    std::size_t differences = 0;
    files.ClearFailure();
    try {
        // Differences to stdout as they come; a path with more than one row
        // in a list is said on stderr: it is no difference.
        // The rows' paths as the platform writes them (sub/a.txt on Linux).
        differences = DiffLists(files, paths.FromUser(args[0]), paths.FromUser(args[1]), [&](ListDiffLine line) {
            line.Path = paths.ForUser(line.Path);
            if (line.Change == ListDiffLine::Duplicate)
                terminal.Err(climsg::Prefix("") +
                             Say(DuplicatePattern(line), {IntToStr(static_cast<long long>(line.Rows)), line.Path}));
            else terminal.Out(FormatDiffLine(line));
        });
    } catch (const EFOpenError&) {
        const AnsiString& which = files.GetAttributes(paths.FromUser(args[0])) == fileattr::Invalid ? args[0] : args[1];
        throw Unusable{climsg::CannotOpen("diff", which, FilesReason(files, climsg::NoReadReason()))};
    } catch (const ListDiffRefused& r) {
        throw Unusable{climsg::Prefix("diff") + Say(r.Pattern, {paths.ForUser(r.File)})};
    } catch (const Exception& e) {
        throw Unusable{climsg::Prefix("diff") + FailureText(e, files)};
    }
    terminal.Err(climsg::RowsDiffer(differences));
    return differences == 0 ? ExitDone : ExitSomeFailed;
}

int RunCommand(const std::vector<AnsiString>& args, FileSystem& files, PathStyle& paths, Terminal& terminal,
               ServerLogin* login) {
    try {
        if (args.empty()) throw Unusable{climsg::NoCommand()};
        const AnsiString& command = args[0];
        const std::vector<AnsiString> rest(args.begin() + 1, args.end());
        const auto isHelp = [](const AnsiString& a) { return a == "--help" || a == "-h" || a == "/?"; };
        // "kovira help restore", "kovira restore --help", "kovira-cli.exe restore /?".
        AnsiString helpOf;
        bool help = isHelp(command) || command == "help";
        if (help && !rest.empty()) helpOf = rest[0];
        for (const char* c : {"record", "restore", "verify", "diff"})
            if (command == c && std::any_of(rest.begin(), rest.end(), [&](const AnsiString& a) {
                    return a == "--help" || a == "/?" || (command != "restore" && command != "verify" && a == "-h");
                })) {
                help = true;
                helpOf = command;
            }
        if (help) {
            const AnsiString usage = climsg::Help(helpOf);
            for (std::size_t start = 0, end; start < usage.size(); start = end + 1) {
                end = usage.find('\n', start);
                if (end == AnsiString::npos) end = usage.size();
                terminal.Out(usage.substr(start, end - start));
            }
            return ExitDone;
        }
        if (command == "--version" || command == "-V") {
            terminal.Out(AnsiString("kovira ") + KOVIRA_VERSION);
            return ExitDone;
        }
        // "-" (also as --output=-) is stdin or stdout: only then are the
        // file services wrapped, so that every other run calls them directly.
        StdStreamFiles streams(files, terminal);
        const bool dash = std::any_of(rest.begin(), rest.end(), [](const AnsiString& a) {
            return a == "-" || (a.size() > 2 && a.compare(0, 2, "--") == 0 && a.compare(a.size() - 2, 2, "=-") == 0);
        });
        FileSystem& use = dash ? static_cast<FileSystem&>(streams) : files;
        if (command == "record") return Record(rest, use, paths, terminal, login);
        if (command == "restore") return RunList(ListRun::Restore, rest, use, paths, terminal, login);
        if (command == "verify") return RunList(ListRun::Verify, rest, use, paths, terminal, login);
        if (command == "diff") return Diff(rest, files, paths, terminal);
        throw Unusable{climsg::UnknownCommand(command)};
    } catch (const Unusable& u) {
        terminal.Err(u.message);
    } catch (const Exception& e) {
        terminal.Err(climsg::Prefix("") + FailureText(e, files));
    }
    return ExitUnusable;
}
}  // namespace

int RunKoviraCli(const std::vector<AnsiString>& args, FileSystem& files, PathStyle& paths, Terminal& terminal,
                 ServerLogin* login) {
    const int code = RunCommand(args, files, paths, terminal, login);
    const bool stopped = terminal.StopRequested() && code == terminal.StopStatus();
    // A full disk under the rows is no success, whatever the rows said.
    const AnsiString failure = terminal.WriteFailure();
    int status = code;
    if (!failure.empty() && !stopped) {
        terminal.Err(climsg::Prefix(args.empty() ? AnsiString() : args[0]) + failure);
        status = ExitUnusable;
    }
    terminal.RunOver(stopped);
    return status;
}
