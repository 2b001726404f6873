#pragma once
// What the run keeps between rows so that each row only pays for its own
// path: the base folder and the upper-cased prefix are worked out once.

#include <vector>

#include "FileRestore.h"

class RowPathResolver {
public:
    explicit RowPathResolver(const OptionSet& options);
    void Resolve(const AnsiString& fileField, AnsiString& path) const;

private:
    std::int32_t listType_;
    AnsiString base_;
    AnsiString srcUpper_;
    std::size_t srcLength_;
    AnsiString convPath_;
};

// RestoreFileAttributes with the resolver of the run and a reusable path buffer.
RestoreResult RestoreRow(const OptionSet& options, const RowPathResolver& resolver,
                         const std::vector<AnsiString>& rowFields, AnsiString& path, AnsiString& resultText);
