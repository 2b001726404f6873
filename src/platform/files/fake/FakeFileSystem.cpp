/*
 * Keeps a tree of files and folders in memory and serves it through the FileSystem interface, with
 * switches that make calls fail or take time. A path is split and folded into an upper-cased key,
 * under which nodes_ holds the Node; parent and child links serve enumeration and removal. A
 * typical service pauses first, then takes mutex_, records the call and looks up or changes the
 * node. Open files keep the path and look the node up again on each access, since it may have been
 * removed meanwhile. Searches, open files and workers refer back to this object, so it must
 * outlive them.
 */
#include "FakeFileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/text/Errors.h"

namespace {
// Win32 error codes which Encrypt and Decrypt report when the state of the object itself refuses
// the call.
constexpr std::uint32_t ErrorFileNotFound = 2;
constexpr std::uint32_t ErrorSharingViolation = 32;
constexpr std::uint32_t ErrorFileReadOnly = 6009;
// What SetFileAttributes can change; every other bit stays as it is.
constexpr std::uint32_t Settable = fileattr::ReadOnly | fileattr::Hidden | fileattr::System | fileattr::Archive |
                                   0x100 /*temporary*/ | 0x1000 /*offline*/ | 0x2000 /*not indexed*/;
// File times count units of 100 ns.
constexpr std::uint64_t TicksPerSecond = 10000000;

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Characters no name may hold (the separators aside).
bool IsForbidden(char c) {
    switch (c) {
    case '*': case '?': case '"': case '<': case '>': case '|': case ':': return true;
    default: return false;
    }
}

// FindFirst uses this to choose between looking up one name directly and comparing the mask with
// each child.
bool HasWildcard(const AnsiString& s) {
    for (std::size_t i = 0; i < s.size(); i += CharLen(s, i))
        if (CharLen(s, i) == 1 && (s[i] == '*' || s[i] == '?')) return true;
    return false;
}

// A path split into its root ("C:" or "\\srv\share") and folded components.
struct PathParts {
    // The root has no separator at its end, so Full(0) gives "C:", which is also the key of the
    // drive's node.
    AnsiString root;
    std::vector<AnsiString> components;
    // Stays false for an empty path, a UNC path without a share and a name with a forbidden
    // character; root and components may be partly filled then and must not be used.
    bool ok = false;

    // The path down to the first `count` components: with root "C:" and components a, b, Full(1)
    // is "C:\a". Make uses it to visit each folder on the way.
    AnsiString Full(std::size_t count) const {
        AnsiString s = root;
        for (std::size_t i = 0; i < count; ++i) s += '\\' + components[i];
        return s;
    }
    AnsiString Full() const { return Full(components.size()); }
};

// Appends the separator-delimited pieces of `s` from `from`, folding "."
// and ".."; a 0x5C trail byte is part of its character, not a separator.
bool AppendComponents(const AnsiString& s, std::size_t from, std::vector<AnsiString>& out) {
    AnsiString piece;
    auto flush = [&]() {
        // Empty pieces come from doubled, leading or trailing separators and simply vanish.
        if (piece.empty() || piece == ".") {
        } else if (piece == "..") {
            // A ".." with nothing left to drop is ignored, so "C:\..\a" becomes "C:\a". `out` may
            // already hold the current folder's components, which lets a relative path climb out
            // of it.
            if (!out.empty()) out.pop_back();
        } else {
            for (std::size_t i = 0; i < piece.size(); i += CharLen(piece, i)) {
                if (CharLen(piece, i) == 1 && IsForbidden(piece[i])) return false;
            }
            out.push_back(piece);
        }
        piece.clear();
        return true;
    };
    for (std::size_t i = from; i < s.size();) {
        const std::size_t n = CharLen(s, i);
        if (n == 1 && IsSep(s[i])) {
            if (!flush()) return false;
        } else {
            piece.append(s, i, n);
        }
        i += n;
    }
    // The last piece has no separator behind it to flush it.
    return flush();
}

// Brings a path of any accepted form to root and components. UNC and drive paths stand for
// themselves; anything else is joined to `current`. With "C:\work" as current folder, "sub\f"
// gives "C:\work\sub\f", "..\f" gives "C:\f" and "\f" gives "C:\f".
PathParts Parse(AnsiString p, const AnsiString& current) {
    PathParts parts;
    if (p.compare(0, 4, "\\\\?\\") == 0) {
        // Long forms lose their prefix, so both spellings reach one node: "\\?\UNC\srv\share\a"
        // becomes "\\srv\share\a" and "\\?\C:\a" becomes "C:\a".
        p = (p.size() >= 8 && SameText(p.substr(4, 4), "UNC\\")) ? "\\\\" + p.substr(8) : p.substr(4);
    }
    if (p.empty()) return parts;
    if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        std::vector<AnsiString> pieces;
        if (!AppendComponents(p, 2, pieces) || pieces.size() < 2) return parts;
        // Server and share together form the root; only what follows them counts as components.
        parts.root = "\\\\" + pieces[0] + '\\' + pieces[1];
        parts.components.assign(pieces.begin() + 2, pieces.end());
        parts.ok = true;
        return parts;
    }
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        // The drive letter is upper-cased here. The text after the colon is always taken from the
        // drive's root, so "C:a" and "C:\a" are the same path.
        parts.root = AnsiString(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])))) + ':';
        parts.ok = AppendComponents(p, 2, parts.components);
        return parts;
    }
    // This goes one level deep only: current_ is always stored as a full path, so the inner call
    // ends in one of the branches above.
    PathParts base = Parse(current, "C:\\");
    if (IsSep(p[0])) base.components.clear();  // rooted on the current drive
    base.ok = AppendComponents(p, 0, base.components);
    return base;
}

// True when `p` is already a canonical drive path ("C:\\a\\b": no ".", "..",
// doubled or trailing separator, no slash, no forbidden character), so its
// upper-cased text is the key. Most calls take this path; it skips the split.
bool IsCanonicalDrivePath(const AnsiString& p) {
    // "C:\" is left to the full split, because the root's key is "C:" without the separator. A
    // lower-case drive letter is fine, as the caller upper-cases the whole text.
    if (p.size() < 4 || !std::isalpha(static_cast<unsigned char>(p[0])) || p[1] != ':' || p[2] != '\\') return false;
    std::size_t start = 3;  // first byte of the current component
    for (std::size_t i = 3; i <= p.size();) {
        // The loop runs one step past the last byte so that the last component is checked like the
        // others. A trailing separator shows up there as a component of length 0, as a doubled one
        // does in the middle.
        if (i == p.size() || p[i] == '\\') {  // i is always a character boundary
            const std::size_t len = i - start;
            if (len == 0 || (len == 1 && p[start] == '.') || (len == 2 && p[start] == '.' && p[start + 1] == '.'))
                return false;
            start = i + 1;
            ++i;
            continue;
        }
        const std::size_t n = CharLen(p, i);
        if (n == 1 && (p[i] == '/' || IsForbidden(p[i]))) return false;
        i += n;
    }
    return true;
}

// Compares byte by byte, ignoring the case of letters. A '*' tries each remaining tail of the
// name, the empty one included: "*.txt" on "a.txt" succeeds once the '*' has taken the "a".
bool Matches(const AnsiString& mask, std::size_t m, const AnsiString& name, std::size_t n) {
    while (m < mask.size()) {
        if (mask[m] == '*') {
            for (std::size_t k = n; k <= name.size(); ++k)
                if (Matches(mask, m + 1, name, k)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (mask[m] != '?' && std::toupper(static_cast<unsigned char>(mask[m])) !=
                                  std::toupper(static_cast<unsigned char>(name[n])))
            return false;
        ++m;
        ++n;
    }
    return n == name.size();
}

// "*.*" takes names without a dot too, as Windows does; Matches alone would insist on the dot.
bool MaskMatches(const AnsiString& mask, const AnsiString& name) {
    return mask == "*" || mask == "*.*" || Matches(mask, 0, name, 0);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths do not depend on the year. Day 0 of 1970 becomes 719468: era 4, day 135080 of the
    // era, year 369 of it, day 306 of that year, month index 10, hence 1970-01-01.
    z += 719468;
    // An era is 400 years or 146097 days. Integer division cuts towards zero, so a negative z is
    // shifted first to make the era round down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Counted from March, five months in a row make 153 days (31, 30, 31, 30, 31); this turns the
    // day of the year into a month index with 0 for March.
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the year that began the March before, so the calendar year is
    // one higher.
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}
}  // namespace

// One file or folder. nodes_ owns it through a unique_ptr, so its address stays the same while the
// map changes; parent and children are plain pointers, and a node must leave its parent's list
// before it is erased.
struct FakeFileSystem::Node {
    AnsiString key;   // upper-cased full path
    AnsiString name;  // last component as added (the root's own text for a root)
    bool folder = false;
    bool root = false;
    std::uint32_t attrs = 0;  // without 0x10 and 0x80
    std::uint32_t reparseTag = 0;
    std::uint64_t lastWrite = 0;
    AnsiString content;
    Node* parent = nullptr;
    std::vector<Node*> children;  // in insertion order: the enumeration order
    // `locked` makes a file refuse opening and replacing, any object refuse compression and
    // encryption changes, and a folder refuse new files. `unreadable` stops a search in the
    // folder, and `denySet` makes SetAttributes fail.
    bool locked = false, unreadable = false, denySet = false;
    // Both numbers are drawn from lastId_. A file removed and made again under the same path gets
    // another id, which is how an open reader notices.
    std::uint64_t id = 0;       // the file ID: never given twice
    std::uint64_t version = 0;  // new with every change of the content

    // Builds the attribute word as Windows reports it: the normal bit 0x80 appears only when a
    // file has no other bit, so 0 becomes 0x80 and hidden stays 0x2.
    std::uint32_t Word() const {
        if (folder) return attrs | fileattr::Directory;
        return attrs == 0 ? fileattr::Normal : attrs;
    }
};

// A search over a copy of the matching entries: later changes to the tree neither show up in it
// nor disturb it. While it lives it counts in openSearches_, so a test can see a search that was
// never closed.
class FakeFileSystem::Search : public DirSearch {
public:
    // Made under the owner's lock.
    Search(FakeFileSystem& owner, std::vector<DirEntry> entries) : owner_(owner), entries_(std::move(entries)) {
        ++owner_.openSearches_;
    }
    ~Search() override {
        // The destructor runs whenever the caller drops the search, outside the owner's services,
        // so it takes the lock itself.
        const Guard lock(owner_.mutex_);
        --owner_.openSearches_;
        owner_.Record("FindClose", AnsiString());
    }
    bool Next(DirEntry& entry) override {
        // Touches nothing but this search's own copy and needs no lock.
        if (next_ >= entries_.size()) return false;
        entry = entries_[next_++];
        return true;
    }

private:
    FakeFileSystem& owner_;
    std::vector<DirEntry> entries_;  // taken when the search starts
    std::size_t next_ = 1;           // entry 0 went out with FindFirst
};

// The same form that PathParts::Full() gives for a drive's root. No node for the drive exists
// until something is added.
FakeFileSystem::FakeFileSystem() : current_("C:") {}
FakeFileSystem::~FakeFileSystem() = default;

// The node for `path`, or nullptr when there is none or the path cannot be used. The caller holds
// the lock, and the pointer is good only until the node is removed. Both ways must yield the same
// key: "c:\dir\f" and "C:\dir\.\f" both look for "C:\DIR\F".
FakeFileSystem::Node* FakeFileSystem::Find(const AnsiString& path) const {
    if (IsCanonicalDrivePath(path)) {
        const auto it = nodes_.find(AnsiUpperCase(path));
        return it == nodes_.end() ? nullptr : it->second.get();
    }
    const PathParts parts = Parse(path, current_);
    if (!parts.ok) return nullptr;
    const auto it = nodes_.find(AnsiUpperCase(parts.Full()));
    return it == nodes_.end() ? nullptr : it->second.get();
}

// Returns the node for `path`, adding it and any missing folder above it. An existing node of the
// same kind is returned as it is. Throws when the path cannot be used or a node on the way is of
// the wrong kind. The caller holds the lock.
FakeFileSystem::Node* FakeFileSystem::Make(const AnsiString& path, bool folder) {
    if (IsCanonicalDrivePath(path)) {
        // Quick way for the usual case: the parent folder is already there.
        const std::size_t cut = LastDelimiter("\\", path) - 1;
        // `cut` is the index of the last separator: for "C:\a\f.txt" it is 4, the parent is "C:\a"
        // and the name "f.txt".
        const auto parentIt = nodes_.find(AnsiUpperCase(path.substr(0, cut)));
        AnsiString key = AnsiUpperCase(path);
        // When the parent is missing or the key is taken, nothing has been changed yet and the
        // full loop below sorts it out, including the kind check.
        if (parentIt != nodes_.end() && parentIt->second->folder && !nodes_.count(key)) {
            auto node = std::make_unique<Node>();
            node->key = key;
            node->name = path.substr(cut + 1);
            node->folder = folder;
            node->parent = parentIt->second.get();
            node->parent->children.push_back(node.get());
            node->id = ++lastId_;
            return nodes_.emplace(std::move(key), std::move(node)).first->second.get();
        }
    }
    const PathParts parts = Parse(path, current_);
    if (!parts.ok) throw std::invalid_argument("fake files: unusable path " + path);
    Node* parent = nullptr;
    // Step 0 is the root and the last step the object itself; the folders in between are made as
    // needed.
    for (std::size_t i = 0; i <= parts.components.size(); ++i) {
        const AnsiString key = AnsiUpperCase(parts.Full(i));
        const bool last = i == parts.components.size();
        auto it = nodes_.find(key);
        if (it == nodes_.end()) {
            auto node = std::make_unique<Node>();
            node->key = key;
            node->name = i == 0 ? parts.root : parts.components[i - 1];
            node->root = i == 0;
            node->folder = !last || folder || node->root;
            node->parent = parent;
            node->id = ++lastId_;
            if (parent) parent->children.push_back(node.get());
            it = nodes_.emplace(key, std::move(node)).first;
        } else if (it->second->folder != (!last || folder)) {
            throw std::invalid_argument("fake files: file and folder mixed up at " + parts.Full(i));
        }
        parent = it->second.get();
    }
    return parent;
}

void FakeFileSystem::AddFolder(const AnsiString& path, std::uint32_t attrs, std::uint64_t lastWrite) {
    const Guard lock(mutex_);
    Node* n = Make(path, true);
    // The directory and normal bits are never stored; Word() derives them.
    n->attrs = attrs & ~(fileattr::Directory | fileattr::Normal);
    n->lastWrite = lastWrite;
}

void FakeFileSystem::AddFile(const AnsiString& path, std::uint32_t attrs, std::uint64_t lastWrite,
                             const AnsiString& content) {
    const Guard lock(mutex_);
    Node* n = Make(path, false);
    n->attrs = attrs & ~(fileattr::Directory | fileattr::Normal);
    n->lastWrite = lastWrite;
    n->content = content;
    // A file added over an existing one keeps its node, so only the new version tells an open
    // reader that the bytes changed.
    n->version = ++lastId_;
}

void FakeFileSystem::SetFileContent(const AnsiString& path, const AnsiString& content) {
    const Guard lock(mutex_);
    Node& n = Existing(path);
    if (n.folder) throw std::invalid_argument("fake files: a folder has no content " + path);
    n.content = content;
    n.version = ++lastId_;
}

void FakeFileSystem::SetReparseTag(const AnsiString& path, std::uint32_t tag) {
    constexpr std::uint32_t reparsePoint = 0x400;
    const Guard lock(mutex_);
    Node& n = Existing(path);
    n.reparseTag = tag;
    // The tag and the reparse-point bit always change together. The bit is not in Settable, so
    // SetAttributes cannot separate them.
    n.attrs = tag != 0 ? (n.attrs | reparsePoint) : (n.attrs & ~reparsePoint);
}

void FakeFileSystem::SetVolume(const AnsiString& path, std::uint64_t volume) {
    const Guard lock(mutex_);
    // The path is only upper-cased, not parsed. Give it in full and without a trailing separator,
    // because VolumeOf looks it up in that form.
    volumes_[AnsiUpperCase(path)] = volume;
}

std::uint64_t FakeFileSystem::VolumeOf(const AnsiString& path) {
    Pause();
    const Guard lock(mutex_);
    AnsiString key = AnsiUpperCase(path);
    if (!key.empty() && key.back() == '\\') key.pop_back();
    const auto found = volumes_.find(key);
    // Only the exact path counts: a folder below one given a volume still answers 1 unless it was
    // given its own.
    return found == volumes_.end() ? 1 : found->second;
}

void FakeFileSystem::Remove(const AnsiString& path) {
    const Guard lock(mutex_);
    Node* n = Find(path);
    if (!n) return;
    // A root has no parent to be unlinked from.
    if (n->parent) {
        auto& siblings = n->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), n));
    }
    // Collects the whole subtree. The list grows while it is walked, so the loop goes by index: an
    // insertion may move the elements and would invalidate iterators.
    std::vector<Node*> doomed{n};
    for (std::size_t i = 0; i < doomed.size(); ++i)
        doomed.insert(doomed.end(), doomed[i]->children.begin(), doomed[i]->children.end());
    // The keys are copied because each erase destroys the node that holds the original.
    std::vector<AnsiString> keys;
    for (Node* d : doomed) keys.push_back(d->key);
    for (const AnsiString& k : keys) nodes_.erase(k);
}

void FakeFileSystem::SetCurrentFolder(const AnsiString& path) {
    const Guard lock(mutex_);
    const PathParts parts = Parse(path, current_);
    if (!parts.ok) throw std::invalid_argument("fake files: unusable path " + path);
    // Stored in folded full form, which Parse relies on for relative paths. Whether the folder
    // exists is not checked.
    current_ = parts.Full();
}

bool FakeFileSystem::Exists(const AnsiString& path) const {
    const Guard lock(mutex_);
    return Find(path) != nullptr;
}

int FakeFileSystem::OpenSearches() const {
    const Guard lock(mutex_);
    return openSearches_;
}

void FakeFileSystem::ClearCalls() {
    const Guard lock(mutex_);
    calls_.clear();
}

// A look for tests that leaves no trace among the recorded calls. GetAttributes calls it while
// already holding the lock, so mutex_ has to allow the same thread to lock it again.
std::uint32_t FakeFileSystem::Attributes(const AnsiString& path) const {
    const Guard lock(mutex_);
    const Node* n = Find(path);
    return n ? n->Word() : fileattr::Invalid;
}

// Empty for a missing path and for a folder as well as for an empty file; Exists tells the first
// case apart.
AnsiString FakeFileSystem::Content(const AnsiString& path) const {
    const Guard lock(mutex_);
    const Node* n = Find(path);
    return n && !n->folder ? n->content : AnsiString();
}

// Set-up calls go through this so that a mistyped path throws at once instead of leaving the
// switch unset.
FakeFileSystem::Node& FakeFileSystem::Existing(const AnsiString& path) const {
    Node* n = Find(path);
    if (!n) throw std::invalid_argument("fake files: no object " + path);
    return *n;
}

void FakeFileSystem::MakeUnreadable(const AnsiString& folder, bool unreadable) {
    const Guard lock(mutex_);
    Existing(folder).unreadable = unreadable;
}
void FakeFileSystem::Lock(const AnsiString& path, bool locked) {
    const Guard lock(mutex_);
    Existing(path).locked = locked;
}
void FakeFileSystem::DenySetAttributes(const AnsiString& path, bool deny) {
    const Guard lock(mutex_);
    Existing(path).denySet = deny;
}
void FakeFileSystem::FailWrites(bool fail) {
    const Guard lock(mutex_);
    // Looked at on each Append, so it can be switched on halfway through a file. PutInPlace does
    // not consult it.
    failWrites_ = fail;
}
void FakeFileSystem::SetCompressionUnsupported(bool unsupported) {
    const Guard lock(mutex_);
    compressionUnsupported_ = unsupported;
}
void FakeFileSystem::SetEncryptResult(CryptOutcome outcome, std::uint32_t error) {
    const Guard lock(mutex_);
    // With Succeeded, Encrypt still fails on a missing, locked or read-only file; the other
    // outcomes are returned whatever the object's state.
    encryptResult_ = outcome;
    encryptError_ = error;
}
void FakeFileSystem::SetDecryptResult(CryptOutcome outcome, std::uint32_t error) {
    const Guard lock(mutex_);
    decryptResult_ = outcome;
    decryptError_ = error;
}

void FakeFileSystem::SetRandomDelays(std::uint32_t seed, unsigned mostMicroseconds) {
    const Guard lock(mutex_);
    // One seed gives one sequence of delays, though which thread draws which of them depends on
    // scheduling. A most of 0 switches the delays off.
    delays_.seed(seed);
    mostDelay_ = mostMicroseconds;
}

// Must be called before the service takes the lock. The generator is shared and needs the lock,
// but the sleep lies outside it; otherwise the other threads would wait too and calls would never
// interleave.
void FakeFileSystem::Pause() {
    unsigned delay = 0;
    {
        const Guard lock(mutex_);
        if (mostDelay_ == 0) return;
        delay = static_cast<unsigned>(delays_() % (mostDelay_ + 1));
    }
    if (delay) std::this_thread::sleep_for(std::chrono::microseconds(delay));
}

// The caller holds the lock. Paths are kept as they were given, not folded, and services record
// before they check, so refused calls appear as well.
void FakeFileSystem::Record(const char* operation, const AnsiString& path, std::uint64_t argument) {
    if (recording_) calls_.push_back({operation, path, argument});
}

std::vector<std::string> FakeFileSystem::Calls(std::initializer_list<const char*> operations) const {
    const Guard lock(mutex_);
    std::vector<std::string> out;
    for (const FileCall& c : calls_) {
        // An empty list of operations lets each call through.
        if (operations.size() &&
            std::none_of(operations.begin(), operations.end(), [&](const char* op) { return c.Operation == op; }))
            continue;
        std::string line = c.Operation + "(" + c.Path;
        // Lines read like "GetAttributes(C:\a)", "SetAttributes(C:\a,0x21)" or
        // "WriteWholeFile(C:\a,12)", where 12 is the number of bytes.
        if (c.Operation == "SetAttributes") {
            char hex[16];
            std::snprintf(hex, sizeof hex, ",0x%X", static_cast<unsigned>(c.Argument));
            line += hex;
        } else if (c.Operation == "SetCompression" || c.Operation == "WriteWholeFile") {
            line += "," + std::to_string(c.Argument);
        }
        out.push_back(line + ")");
    }
    return out;
}

// Reads the node's bytes where they lie: the fake's file stands for the
// disk, and a copy of it would count as memory the program does not use.
// As the Linux backend does, it stops when the file changed since it was
// opened (its content written, the file removed or put in its place).
class FakeFileSystem::Reading : public ReadingFile {
public:
    Reading(const FakeFileSystem& fs, const AnsiString& path, const Node& node)
        : fs_(fs), path_(path), id_(node.id), version_(node.version) {}
    std::size_t Read(char* into, std::size_t room) override {
        const Guard lock(fs_.mutex_);
        const Node* n = fs_.Find(path_);
        // Another id means the file was removed and made anew, another version that its content
        // was written.
        if (!n || n->id != id_ || n->version != version_) throw MakeChangedWhileReadError(path_);
        const AnsiString& content = n->content;
        // Of 10 bytes with pos_ at 8 and room for 4 this gives 2, and then 0, which tells the
        // caller that the file has ended.
        const std::size_t got = std::min(room, content.size() - std::min(pos_, content.size()));
        std::memcpy(into, content.data() + pos_, got);
        pos_ += got;
        return got;
    }
    void Rewind() override { pos_ = 0; }

private:
    const FakeFileSystem& fs_;
    const AnsiString path_;
    const std::uint64_t id_, version_;
    std::size_t pos_ = 0;
};

std::unique_ptr<ReadingFile> FakeFileSystem::OpenForReading(const AnsiString& path) {
    Pause();
    const Guard lock(mutex_);
    Record("OpenForReading", path);
    const Node* n = Find(path);
    if (!n || n->folder || n->locked) throw MakeOpenError(path);
    return std::make_unique<Reading>(*this, path, *n);
}

// The bytes are held here until they are put in place, as a real disk
// holds them in a temporary file beside the target.
class FakeFileSystem::Pending : public PendingFile {
public:
    Pending(FakeFileSystem& fs, const AnsiString& path) : fs_(fs), path_(path) {}
    std::uint64_t Size() const override { return content_.size(); }
    void Append(std::string_view bytes) override {
        // The bytes belong to this object alone; the lock is for failWrites_. A refused piece adds
        // nothing, so there is nothing to cut off.
        const Guard lock(fs_.mutex_);
        if (fs_.failWrites_) throw MakeWriteError();
        content_ += bytes;
    }
    void CutTo(std::uint64_t size) override {
        // A size beyond the end is ignored, so the content is never padded.
        if (size < content_.size()) content_.resize(static_cast<std::size_t>(size));
    }
    // A string that doubles would for a moment hold the file twice over,
    // where a disk holds it once.
    void Expect(std::uint64_t bytes) override { content_.reserve(content_.size() + static_cast<std::size_t>(bytes)); }
    void PutInPlace() override {
        const Guard lock(fs_.mutex_);
        // Recorded here and not in BeginFile, so a file dropped before it is put in place leaves
        // no such record.
        fs_.Record("WriteWholeFile", path_, content_.size());
        // Checked again because the tree may have changed since BeginFile: the folder may be gone,
        // or the target locked or read-only by now.
        Node* target = fs_.CheckReplaceable(path_);
        if (!target) target = fs_.Make(path_, false);
        // A new file has A alone; a replaced one keeps what it had, as the
        // platform's replace keeps it, and gains A for its new content.
        target->content = std::move(content_);
        // A replaced file keeps its node and id; the new version is what stops a reader that still
        // has it open.
        target->version = ++fs_.lastId_;
        target->attrs |= fileattr::Archive;
        target->lastWrite = fs_.now_;
    }

private:
    FakeFileSystem& fs_;
    const AnsiString path_;
    AnsiString content_;
};

// Returns the existing target, or nullptr when the name is free; throws when the file could not be
// put there. The caller holds the lock.
FakeFileSystem::Node* FakeFileSystem::CheckReplaceable(const AnsiString& path) {
    const PathParts parts = Parse(path, current_);
    if (!parts.ok || parts.components.empty()) throw MakeCreateError(path);
    // The folder must exist already. Make would add missing folders silently, so this check has to
    // come before it.
    const auto dir = nodes_.find(AnsiUpperCase(parts.Full(parts.components.size() - 1)));
    // A locked folder stands for one the user may not write into.
    if (dir == nodes_.end() || !dir->second->folder || dir->second->locked) throw MakeCreateError(path);
    Node* target = Find(path);
    // The replacing move fails on a folder, an open file and a read-only file.
    if (target && (target->folder || target->locked || (target->attrs & fileattr::ReadOnly)))
        throw MakeCreateError(path);
    return target;
}

std::unique_ptr<PendingFile> FakeFileSystem::BeginFile(const AnsiString& path) {
    Pause();
    const Guard lock(mutex_);
    // Called only for its exceptions. No node is made yet, so the target stays as it was until
    // PutInPlace.
    CheckReplaceable(path);
    return std::make_unique<Pending>(*this, path);
}

// Each piece goes into the node at once, as a real disk has it at once.
class FakeFileSystem::Growing : public GrowingFile {
public:
    Growing(FakeFileSystem& fs, const AnsiString& path) : fs_(fs), path_(path) {}
    std::uint64_t Size() const override { return size_; }
    void Append(std::string_view bytes) override {
        const Guard lock(fs_.mutex_);
        Node* n = Target();
        // Thrown before the content is touched, so a failed piece leaves the file at its last
        // whole one.
        if (fs_.failWrites_) throw MakeWriteError(path_, "there is not enough space on the disk");
        n->content += bytes;
        n->version = ++fs_.lastId_;
        size_ += bytes.size();
    }
    void CutTo(std::uint64_t size) override {
        // Also covers a call that has nothing to cut, which then succeeds even if the file is
        // gone.
        if (size >= size_) return;
        const Guard lock(fs_.mutex_);
        Node* n = Target();
        n->content.resize(static_cast<std::size_t>(size));
        n->version = ++fs_.lastId_;
        size_ = size;
    }
    void Close() override { closed_ = true; }

private:
    // Looks the node up anew each time, since a pointer kept from an earlier call would dangle
    // after Remove. A closed file is treated like one that has vanished. The caller holds the
    // lock.
    Node* Target() {
        Node* n = closed_ ? nullptr : fs_.Find(path_);
        if (!n) throw MakeWriteError(path_, "the file is gone");
        return n;
    }

    FakeFileSystem& fs_;
    const AnsiString path_;
    std::uint64_t size_ = 0;
    bool closed_ = false;
};

std::unique_ptr<GrowingFile> FakeFileSystem::CreateNewFile(const AnsiString& path) {
    Pause();
    const Guard lock(mutex_);
    Record("CreateNewFile", path);
    const PathParts parts = Parse(path, current_);
    if (!parts.ok || parts.components.empty()) throw MakeCreateError(path, "the name is not valid");
    const auto dir = nodes_.find(AnsiUpperCase(parts.Full(parts.components.size() - 1)));
    if (dir == nodes_.end() || !dir->second->folder) throw MakeCreateError(path, "the path does not exist");
    if (dir->second->locked) throw MakeCreateError(path, "access is denied");
    // Looking and making happen under one lock, so of two threads asking for the same name just
    // one gets the file and the other nullptr.
    if (Find(path)) return nullptr;
    Node* n = Make(path, false);
    n->attrs = fileattr::Archive;
    n->lastWrite = now_;
    n->version = ++lastId_;
    return std::make_unique<Growing>(*this, path);
}

bool FakeFileSystem::Identify(const AnsiString& path, ObjectIdentity& identity) {
    Pause();
    const Guard lock(mutex_);
    Record("Identify", path);
    const Node* n = Find(path);
    if (!n || cannotIdentify_) return false;
    identity.Volume = 1;
    // Spellings that differ in case or go through ".." reach the same node and so get equal
    // identities. The volume is 1 whatever SetVolume was told.
    identity.File[0] = n->id;
    identity.File[1] = 0;
    return true;
}

AnsiString FakeFileSystem::FullPath(const AnsiString& path) {
    Pause();
    const Guard lock(mutex_);
    const PathParts parts = Parse(path, current_);
    if (!parts.ok) return path;
    // A root gets its separator back, since "C:" alone does not name the root folder on Windows.
    return parts.components.empty() ? parts.root + '\\' : parts.Full();
}

std::uint32_t FakeFileSystem::GetAttributes(const AnsiString& path) {
    Pause();
    const Guard lock(mutex_);
    Record("GetAttributes", path);
    return Attributes(path);
}

bool FakeFileSystem::SetAttributes(const AnsiString& path, std::uint32_t word) {
    Pause();
    const Guard lock(mutex_);
    Record("SetAttributes", path, word);
    Node* n = Find(path);
    if (!n || n->denySet) return false;
    // Bits outside Settable survive: a compressed, read-only file (0x801) given 0x2 ends as 0x802.
    // The normal bit is dropped, so passing 0x80 just clears the settable ones.
    n->attrs = (n->attrs & ~Settable) | (word & Settable);
    return true;
}

bool FakeFileSystem::SetCompression(const AnsiString& longPath, std::uint16_t format) {
    Pause();
    const Guard lock(mutex_);
    Record("SetCompression", longPath, format);
    Node* n = Find(longPath);
    // Opened for writing: a read-only file refuses, a read-only folder does not.
    if (!n || compressionUnsupported_ || n->locked || (!n->folder && (n->attrs & fileattr::ReadOnly)))
        return false;
    // Compressed and encrypted exclude each other. Asking to compress an encrypted object changes
    // nothing and still returns true, as the result only says whether the object could be opened.
    if (format == 0) {
        n->attrs &= ~fileattr::Compressed;
    } else if (!(n->attrs & fileattr::Encrypted)) {
        n->attrs |= fileattr::Compressed;
    }
    return true;
}

CryptOutcome FakeFileSystem::Encrypt(const AnsiString& path, std::uint32_t& error) {
    Pause();
    const Guard lock(mutex_);
    Record("Encrypt", path);
    if (encryptResult_ == CryptOutcome::Unavailable) return CryptOutcome::Unavailable;
    Node* n = Find(path);
    // The order matters: a failure set by the test wins over the object's own state, and a missing
    // node is ruled out before its fields are read.
    error = encryptResult_ == CryptOutcome::Failed ? encryptError_
            : !n                                   ? ErrorFileNotFound
            : n->locked                            ? ErrorSharingViolation
            : (!n->folder && (n->attrs & fileattr::ReadOnly)) ? ErrorFileReadOnly
                                                              : 0;
    if (error) return CryptOutcome::Failed;
    // Encrypting removes compression, keeping the two bits exclusive.
    n->attrs = (n->attrs & ~fileattr::Compressed) | fileattr::Encrypted;
    return CryptOutcome::Succeeded;
}

CryptOutcome FakeFileSystem::Decrypt(const AnsiString& path, std::uint32_t& error) {
    Pause();
    const Guard lock(mutex_);
    Record("Decrypt", path);
    if (decryptResult_ == CryptOutcome::Unavailable) return CryptOutcome::Unavailable;
    Node* n = Find(path);
    // Unlike Encrypt, this does not refuse a read-only file.
    error = decryptResult_ == CryptOutcome::Failed ? decryptError_
            : !n                                   ? ErrorFileNotFound
            : n->locked                            ? ErrorSharingViolation
                                                   : 0;
    if (error) return CryptOutcome::Failed;
    n->attrs &= ~fileattr::Encrypted;
    return CryptOutcome::Succeeded;
}

// The name is passed separately because "." and ".." list a node under a name that is not its own.
DirEntry FakeFileSystem::EntryOf(const Node& node, const AnsiString& name) {
    DirEntry e;
    e.Name = name;
    e.Attributes = node.Word();
    e.LastWriteTime = node.lastWrite;
    e.ReparseTag = node.reparseTag;
    return e;
}

std::unique_ptr<DirSearch> FakeFileSystem::FindFirst(const AnsiString& pattern, DirEntry& first) {
    Pause();
    const Guard lock(mutex_);
    Record("FindFirst", pattern);
    // LastDelimiter counts from 1 and gives 0 for no separator. For "C:\a\*.txt" it is 5: the mask
    // is "*.txt" and the folder "C:\a\", whose trailing separator Parse drops. Without a separator
    // the current folder is searched.
    const std::size_t cut = LastDelimiter("\\/", pattern);
    const AnsiString mask = pattern.substr(cut);
    const Node* dir = cut == 0 ? Find(current_) : Find(pattern.substr(0, cut));
    // A pattern that ends in a separator has an empty mask and finds nothing.
    if (mask.empty() || !dir || !dir->folder || dir->unreadable) return nullptr;

    std::vector<DirEntry> entries;
    if (mask == ".") {
        if (!dir->root) entries.push_back(EntryOf(*dir, "."));
    } else if (!HasWildcard(mask)) {
        // A plain name is found by its key without going through the children, and is reported in
        // the spelling it was added with.
        const auto it = nodes_.find(dir->key + '\\' + AnsiUpperCase(mask));
        if (it != nodes_.end()) entries.push_back(EntryOf(*it->second, it->second->name));
    } else {
        // As on Windows, "." and ".." come first and only below a root. The same test guarantees
        // that dir->parent is not null.
        if (!dir->root) {
            if (MaskMatches(mask, ".")) entries.push_back(EntryOf(*dir, "."));
            if (MaskMatches(mask, "..")) entries.push_back(EntryOf(*dir->parent, ".."));
        }
        entries.reserve(entries.size() + dir->children.size());
        for (const Node* child : dir->children)
            if (MaskMatches(mask, child->name)) entries.push_back(EntryOf(*child, child->name));
    }
    if (entries.empty()) return nullptr;
    // The first entry goes out here, which is why Search starts at index 1.
    first = entries.front();
    return std::make_unique<Search>(*this, std::move(entries));
}

bool FakeFileSystem::ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) {
    const Guard lock(mutex_);
    // Fails for times a test has marked as bad and for those that do not fit a signed 64-bit
    // number.
    if (badTimes_.count(utcFileTime) || utcFileTime > 0x7FFFFFFFFFFFFFFFull) return false;
    const long long local =
        static_cast<long long>(utcFileTime) + static_cast<long long>(offsetMinutes_) * 60 * static_cast<long long>(TicksPerSecond);
    // A negative offset can push a time near 0 to before 1601.
    if (local < 0) return false;
    const long long seconds = local / static_cast<long long>(TicksPerSecond);
    const long long days1601 = seconds / 86400;
    const long long rest = seconds % 86400;
    CivilFromDays(days1601 - 134774, out.Year, out.Month, out.Day);  // 1601-01-01 .. 1970-01-01
    // `rest` is the second of the day: 3661 gives 1:01:01.
    out.Hour = static_cast<int>(rest / 3600);
    out.Minute = static_cast<int>(rest / 60 % 60);
    out.Second = static_cast<int>(rest % 60);
    return true;
}

// Each call goes to the owner, which takes the lock; the worker keeps nothing.
class FakeFileSystem::Worker : public FileSystem {
public:
    // Workers share the owner's tree, recorded calls and failure switches, so whatever a test sets
    // on the owner holds for each of them.
    explicit Worker(FakeFileSystem& owner) : owner_(owner) {}
    std::unique_ptr<ReadingFile> OpenForReading(const AnsiString& path) override { return owner_.OpenForReading(path); }
    std::unique_ptr<PendingFile> BeginFile(const AnsiString& path) override { return owner_.BeginFile(path); }
    std::unique_ptr<GrowingFile> CreateNewFile(const AnsiString& path) override { return owner_.CreateNewFile(path); }
    bool Identify(const AnsiString& path, ObjectIdentity& identity) override { return owner_.Identify(path, identity); }
    AnsiString FullPath(const AnsiString& path) override { return owner_.FullPath(path); }
    std::uint32_t GetAttributes(const AnsiString& path) override { return owner_.GetAttributes(path); }
    bool SetAttributes(const AnsiString& path, std::uint32_t word) override { return owner_.SetAttributes(path, word); }
    bool SetCompression(const AnsiString& longPath, std::uint16_t format) override {
        return owner_.SetCompression(longPath, format);
    }
    CryptOutcome Encrypt(const AnsiString& path, std::uint32_t& error) override { return owner_.Encrypt(path, error); }
    CryptOutcome Decrypt(const AnsiString& path, std::uint32_t& error) override { return owner_.Decrypt(path, error); }
    std::unique_ptr<DirSearch> FindFirst(const AnsiString& pattern, DirEntry& first) override {
        return owner_.FindFirst(pattern, first);
    }
    bool ToLocalCalendar(std::uint64_t utcFileTime, CalendarTime& out) override {
        return owner_.ToLocalCalendar(utcFileTime, out);
    }
    std::uint64_t VolumeOf(const AnsiString& path) override { return owner_.VolumeOf(path); }
    // Made by the owner, so a worker's worker is not chained to the worker it was asked from.
    std::unique_ptr<FileSystem> NewWorker() override { return owner_.NewWorker(); }
    void Prepare(const AnsiString& path, const std::atomic<bool>& stop) override { owner_.Prepare(path, stop); }

private:
    FakeFileSystem& owner_;
};

std::unique_ptr<FileSystem> FakeFileSystem::NewWorker() {
    // nullptr tells the caller to stay on one thread, which lets a test cover a run without
    // workers.
    if (!giveWorkers_) return nullptr;
    return std::make_unique<Worker>(*this);
}
