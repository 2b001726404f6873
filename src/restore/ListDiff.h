#pragma once
// Comparing two lists: rows paired by their path, as each list's header
// says its paths are meant (both relative or both absolute).

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/files/FileSystem.h"
#include "platform/text/Errors.h"
#include "settings/OptionSet.h"

struct ListDiffLine {
    enum Kind { Added = '+', Removed = '-', Changed = '~', Duplicate = '!' } Change;
    AnsiString OldMarks;  // six marks R H S A C E ("_" when off); empty when added
    AnsiString NewMarks;  // empty when removed
    AnsiString Path;
    // Duplicate: the path has `Rows` rows in one list (the new one when
    // InNewList); the last of them is the one compared, as a restore would
    // leave the object as its last row says.
    std::size_t Rows = 0;
    bool InNewList = false;
};

// Why two lists cannot be compared: Pattern is the English text (a msgid
// of the command line's catalogues, %1 for the list's name), so that a front
// end can say it in its user's language; Message holds it in English.
class ListDiffRefused : public Exception {
public:
    ListDiffRefused(const char* pattern, const AnsiString& file)
        : Exception(WithArguments(pattern, {file})), Pattern(pattern), File(file) {}
    const char* Pattern;
    AnsiString File;
};

// "+ marks  path", "- marks  path", "~ old -> new  path" or
// "! N rows in OLD  path" / "! N rows in NEW  path".
AnsiString FormatDiffLine(const ListDiffLine& line);

// The English pattern of a Duplicate line (a msgid, as ListDiffRefused's):
// %1 the number of rows, %2 the path.
const char* DuplicatePattern(const ListDiffLine& line);

// Calls `take` for the rows of `oldList` that are gone or whose attributes
// changed, in its order, then those only `newList` has, in its order, then
// for every path that has more than one row in a list (a Duplicate line:
// never a difference, so a list compared with itself has no other line).
// Paths are compared byte for byte. Both lists are read in pieces; what is
// held is each path of the old list once, with the paths only the new list
// has. Throws Exception with the reason when a list cannot be read, has no
// header, has no line at all, or when the two are not of the same kind
// (ListDiffRefused for these three), or when a list changes while it is
// read. Returns the number of differences.
std::size_t DiffLists(FileSystem& files, const AnsiString& oldList, const AnsiString& newList,
                      const std::function<void(const ListDiffLine&)>& take);

// The same lines collected (differences, then duplicates).
std::vector<ListDiffLine> DiffLists(FileSystem& files, const AnsiString& oldList, const AnsiString& newList);
