#include "ListDiff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "FileRestore.h"
#include "ListReader.h"
#include "platform/text/Errors.h"
#include "settings/AttributeTable.h"

namespace {

// The six attributes as bits, in the order of AttributeTable.
std::uint8_t MarkBits(const AnsiString& letters) {
    std::uint8_t bits = 0, bit = 1;
    for (const AttributeInfo& a : AttributeTable) {
        if (HasAttributeLetter(letters, a.Letter)) bits |= bit;
        bit = static_cast<std::uint8_t>(bit << 1);
    }
    return bits;
}

AnsiString Marks(std::uint8_t bits) {
    AnsiString marks;
    std::uint8_t bit = 1;
    for (const AttributeInfo& a : AttributeTable) {
        marks += (bits & bit) ? a.Letter : '_';
        bit = static_cast<std::uint8_t>(bit << 1);
    }
    return marks;
}

// What is known of one path: its rows in either list and the marks of the
// last of them.
struct PathRecord {
    std::uint32_t hash;
    std::uint32_t length;
    std::uint32_t oldRows;
    std::uint32_t newRows;
    std::uint8_t oldMarks;
    std::uint8_t newMarks;
    std::string_view Path() const { return {reinterpret_cast<const char*>(this + 1), length}; }
};

std::uint32_t Bump(std::uint32_t count) { return count == UINT32_MAX ? count : count + 1; }

// The paths of a list, each once, in the order first seen: records in
// blocks of 1 MiB that never move (a list is never copied as it grows),
// found again through an open-addressing index of their places.
class PathTable {
public:
    // The record of `path`, made (with no rows) when new.
    PathRecord& Insert(std::string_view path) {
        if (PathRecord* r = Lookup(path)) return *r;
        if (slots_.empty()) slots_.assign(1024, 0);
        const std::uint32_t hash = Hash(path);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        const std::uint64_t place = Store(path, hash);
        slots_[i] = place + 1;
        if (++count_ * 2 > slots_.size()) Grow();
        return At(place);
    }
    PathRecord* Lookup(std::string_view path) {
        if (slots_.empty()) return nullptr;
        const std::uint32_t hash = Hash(path);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
            PathRecord& r = At(slots_[i] - 1);
            if (r.hash == hash && r.Path() == path) return &r;
        }
        return nullptr;
    }

    // Every record in the order made.
    template <class F>
    void ForEach(F&& f) const {
        for (const Block& b : blocks_)
            for (std::size_t at = 0; at < b.used; at += Size(reinterpret_cast<const PathRecord*>(b.bytes.get() + at)->length))
                f(*reinterpret_cast<const PathRecord*>(b.bytes.get() + at));
    }

private:
    static constexpr std::size_t BlockBytes = 1 << 20;
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0, used = 0;
    };

    static std::uint32_t Hash(std::string_view s) {
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    static std::size_t Size(std::size_t length) {
        return (sizeof(PathRecord) + length + alignof(PathRecord) - 1) / alignof(PathRecord) * alignof(PathRecord);
    }
    PathRecord& At(std::uint64_t place) {
        return *reinterpret_cast<PathRecord*>(blocks_[place >> 32].bytes.get() + (place & 0xFFFFFFFFu));
    }
    std::uint64_t Store(std::string_view path, std::uint32_t hash) {
        const std::size_t need = Size(path.size());
        if (blocks_.empty() || blocks_.back().size - blocks_.back().used < need) {
            Block b;
            b.size = std::max(BlockBytes, need);  // a path longer than a block has one of its own
            b.bytes.reset(new unsigned char[b.size]);
            blocks_.push_back(std::move(b));
        }
        Block& b = blocks_.back();
        const std::uint64_t place = (static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | b.used;
        PathRecord* r = reinterpret_cast<PathRecord*>(b.bytes.get() + b.used);
        *r = PathRecord{hash, static_cast<std::uint32_t>(path.size()), 0, 0, 0, 0};
        std::memcpy(r + 1, path.data(), path.size());
        b.used += need;
        return place;
    }
    void Grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t s : old) {
            if (s == 0) continue;
            std::size_t i = At(s - 1).hash & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<Block> blocks_;
    std::vector<std::uint64_t> slots_;  // place + 1; 0 is empty
    std::size_t count_ = 0;
};

// One list read in pieces: its kind from the header, then its rows.
class ListRows {
public:
    ListRows(FileSystem& files, const AnsiString& file) : file_(file), lines_(files, file) {
        std::string_view line;
        if (!lines_.Next(line)) throw ListDiffRefused("%1: the list is empty", file);
        const int fieldCount = ExamineFirstLine(line, options_);
        if (options_.ListType == ListKind::Automatic)
            throw ListDiffRefused("%1: the list has no header line that says relative or absolute paths", file);
        fields_.resize(RowFieldsToSplit(fieldCount, options_));
    }
    ListKind Kind() const { return options_.ListType; }

    // The next row's path and marks; false after the last row.
    bool Next(std::string_view& path, std::uint8_t& marks) {
        std::string_view line;
        do {
            if (!lines_.Next(line)) return false;
        } while (line.empty());
        filled_ = SplitListLine(line, fields_.size(), fields_, filled_);
        path = RowField(fields_, options_.FileColumn);
        marks = MarkBits(RowField(fields_, options_.AtbColumn));
        return true;
    }

private:
    AnsiString file_;
    ListStream lines_;
    OptionSet options_;
    std::vector<AnsiString> fields_;
    std::size_t filled_ = 0;
};

}  // namespace

const char* DuplicatePattern(const ListDiffLine& line) {
    return line.InNewList ? "! %1 rows in NEW  %2" : "! %1 rows in OLD  %2";
}

AnsiString FormatDiffLine(const ListDiffLine& line) {
    if (line.Change == ListDiffLine::Duplicate)
        return WithArguments(DuplicatePattern(line), {IntToStr(static_cast<long long>(line.Rows)), line.Path});
    AnsiString text(1, static_cast<char>(line.Change));
    text += ' ';
    if (line.Change == ListDiffLine::Changed) text += line.OldMarks + " -> " + line.NewMarks;
    else text += line.Change == ListDiffLine::Added ? line.NewMarks : line.OldMarks;
    text += "  ";
    text += line.Path;
    return text;
}

std::size_t DiffLists(FileSystem& files, const AnsiString& oldList, const AnsiString& newList,
                      const std::function<void(const ListDiffLine&)>& take) {
    ListRows before(files, oldList);
    ListRows after(files, newList);
    if (before.Kind() != after.Kind())
        throw ListDiffRefused("the lists are of different kinds (one relative, one absolute): their paths cannot be paired", AnsiString());

    // The old list's paths are kept; the new list goes by once, each of its
    // rows told to the path it names, and only its new paths are kept.
    PathTable old, added;
    std::string_view path;
    std::uint8_t marks = 0;
    while (before.Next(path, marks)) {
        PathRecord& r = old.Insert(path);
        r.oldRows = Bump(r.oldRows);
        r.oldMarks = marks;
    }
    while (after.Next(path, marks)) {
        PathRecord* r = old.Lookup(path);
        if (!r) r = &added.Insert(path);
        r->newRows = Bump(r->newRows);
        r->newMarks = marks;
    }

    std::size_t differences = 0;
    ListDiffLine line;
    const auto tell = [&](ListDiffLine::Kind kind, const PathRecord& r) {
        line.Change = kind;
        line.OldMarks = kind == ListDiffLine::Added ? AnsiString() : Marks(r.oldMarks);
        line.NewMarks = kind == ListDiffLine::Removed ? AnsiString() : Marks(r.newMarks);
        line.Path.assign(r.Path());
        line.Rows = 0;
        take(line);
        ++differences;
    };
    old.ForEach([&](const PathRecord& r) {
        if (r.newRows == 0) tell(ListDiffLine::Removed, r);
        else if (r.newMarks != r.oldMarks) tell(ListDiffLine::Changed, r);
    });
    added.ForEach([&](const PathRecord& r) { tell(ListDiffLine::Added, r); });

    const auto duplicate = [&](const PathRecord& r, std::uint32_t rows, bool inNew) {
        if (rows < 2) return;
        line.Change = ListDiffLine::Duplicate;
        line.OldMarks.clear();
        line.NewMarks.clear();
        line.Path.assign(r.Path());
        line.Rows = rows;
        line.InNewList = inNew;
        take(line);
        line.InNewList = false;
    };
    old.ForEach([&](const PathRecord& r) { duplicate(r, r.oldRows, false); });
    old.ForEach([&](const PathRecord& r) { duplicate(r, r.newRows, true); });
    added.ForEach([&](const PathRecord& r) { duplicate(r, r.newRows, true); });
    return differences;
}

std::vector<ListDiffLine> DiffLists(FileSystem& files, const AnsiString& oldList, const AnsiString& newList) {
    std::vector<ListDiffLine> lines;
    DiffLists(files, oldList, newList, [&](const ListDiffLine& line) { lines.push_back(line); });
    return lines;
}
