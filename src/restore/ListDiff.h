#pragma once
// Comparing two lists: rows paired by their path, as each list's header
// says its paths are meant (both relative or both absolute).

#include <vector>

#include "platform/files/FileSystem.h"
#include "settings/OptionSet.h"

struct ListDiffLine {
    enum Kind { Added = '+', Removed = '-', Changed = '~' } Change;
    AnsiString OldMarks;  // six marks R H S A C E ("_" when off); empty when added
    AnsiString NewMarks;  // empty when removed
    AnsiString Path;
};

// "+ marks  path", "- marks  path" or "~ old -> new  path".
AnsiString FormatDiffLine(const ListDiffLine& line);

// The rows of `oldList` that are gone or whose attributes changed, in its
// order, then those only `newList` has, in its order. Paths are compared
// byte for byte. Throws Exception with the reason when a list cannot be
// read, has no header, has no line at all, or when the two are not of the
// same kind.
std::vector<ListDiffLine> DiffLists(FileSystem& files, const AnsiString& oldList, const AnsiString& newList);
