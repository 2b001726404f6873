/*
 * Turns two saved file lists into the differences between them. Each list is loaded whole and
 * reduced to path and marks rows, using the columns its own first line names, so lists with
 * different column layouts still compare. The rows are then matched through hash maps keyed by
 * path, and a separate formatter turns one difference into one line of text.
 */
#include "ListDiff.h"

#include <unordered_map>

#include "FileRestore.h"
#include "ListReader.h"
#include "platform/text/Errors.h"
#include "settings/AttributeTable.h"

namespace {

struct Row {
    AnsiString path;
    AnsiString marks;
};

struct ReadList {
    ListKind kind;
    std::vector<Row> rows;
};

// Gives one character per table entry in table order, so "AR" and "RA" both become "R__A__" and a
// plain string comparison is enough to spot a change.
AnsiString Marks(const AnsiString& letters) {
    AnsiString marks;
    for (const AttributeInfo& a : AttributeTable) marks += HasAttributeLetter(letters, a.Letter) ? a.Letter : '_';
    return marks;
}

ReadList Read(FileSystem& files, const AnsiString& file) {
    const ListLines list = LoadList(files, file);  // throws "ファイル %s は開けません"
    ListLines::Cursor lines = list.Lines();
    std::string_view line;
    if (!lines.Next(line)) throw Exception(file + ": the list is empty");
    OptionSet options;
    // Must run before the kind check and the sizing of `fields`, as it fills in the list kind and
    // both columns. The line it takes is never compared as a row.
    const int fieldCount = ExamineFirstLine(line, options);
    if (options.ListType == ListKind::Automatic)
        throw Exception(file + ": the list has no header line that says relative or absolute paths");
    ReadList out{options.ListType, {}};
    std::vector<AnsiString> fields(RowFieldsToSplit(fieldCount, options));
    std::size_t filled = 0;
    while (lines.Next(line)) {
        if (line.empty()) continue;
        // Passing the previous count back in clears what a longer row left behind, so a short row
        // gets empty marks rather than its predecessor's.
        filled = SplitListLine(line, fields.size(), fields, filled);
        out.rows.push_back({RowField(fields, options.FileColumn), Marks(RowField(fields, options.AtbColumn))});
    }
    return out;
}

}  // namespace

AnsiString FormatDiffLine(const ListDiffLine& line) {
    AnsiString text(1, static_cast<char>(line.Change));
    text += ' ';
    if (line.Change == ListDiffLine::Changed) text += line.OldMarks + " -> " + line.NewMarks;
    else text += line.Change == ListDiffLine::Added ? line.NewMarks : line.OldMarks;
    text += "  ";
    text += line.Path;
    return text;
}

std::vector<ListDiffLine> DiffLists(FileSystem& files, const AnsiString& oldList, const AnsiString& newList) {
    const ReadList before = Read(files, oldList);
    const ReadList after = Read(files, newList);
    if (before.kind != after.kind)
        throw Exception("the lists are of different kinds (one relative, one absolute): their paths cannot be paired");

    // The pointers stay valid because `after.rows` no longer changes. When a path repeats, emplace
    // keeps its first row, and that one is compared.
    std::unordered_map<AnsiString, const Row*> newByPath;
    for (const Row& row : after.rows) newByPath.emplace(row.path, &row);
    std::unordered_map<AnsiString, const Row*> oldByPath;
    for (const Row& row : before.rows) oldByPath.emplace(row.path, &row);

    std::vector<ListDiffLine> lines;
    for (const Row& row : before.rows) {
        const auto found = newByPath.find(row.path);
        if (found == newByPath.end())
            lines.push_back({ListDiffLine::Removed, row.marks, AnsiString(), row.path});
        else if (found->second->marks != row.marks)
            lines.push_back({ListDiffLine::Changed, row.marks, found->second->marks, row.path});
    }
    for (const Row& row : after.rows)
        if (!oldByPath.count(row.path)) lines.push_back({ListDiffLine::Added, AnsiString(), row.marks, row.path});
    return lines;
}
