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
    ListKind listType_;
    AnsiString base_;
    AnsiString srcUpper_;
    std::size_t srcLength_;
    AnsiString convPath_;
};

// Restores the rows of one run against one file system.
class RowRestorer {
public:
    RowRestorer(FileSystem& files, RunEvents& events, const OptionSet& options)
        : files_(files), events_(events), options_(options), resolver_(options) {}

    // One row; `resultText` receives what the log shows after "OK : " / "NG : ".
    RestoreResult Restore(const std::vector<AnsiString>& rowFields, AnsiString& resultText);

private:
    FileSystem& files_;
    RunEvents& events_;
    const OptionSet& options_;
    const RowPathResolver resolver_;
    AnsiString path_;  // reused from row to row
};
