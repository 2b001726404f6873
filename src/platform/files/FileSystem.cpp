/*
 * Holds the pointer to the program's file services and builds whole-file reading and writing from
 * the piecewise calls a backend supplies.
 */
#include "FileSystem.h"

#include <stdexcept>

namespace {
FileSystem* current = nullptr;
}

FileSystem& Files() {
    if (!current) throw std::logic_error("no file services installed");
    return *current;
}

// The pointer is borrowed: the object must outlive its use, and null makes the next Files() throw.
void SetFiles(FileSystem* files) { current = files; }

AnsiString FileSystem::ReadWholeFile(const AnsiString& path) {
    const std::unique_ptr<ReadingFile> file = OpenForReading(path);
    AnsiString bytes;
    char buffer[1 << 16];
    while (const std::size_t got = file->Read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
}

void FileSystem::WriteWholeFilePieces(const AnsiString& path, const std::vector<std::string_view>& pieces) {
    const std::unique_ptr<PendingFile> file = BeginFile(path);
    std::uint64_t total = 0;
    for (const std::string_view piece : pieces) total += piece.size();
    // Summed beforehand so a backend can reserve once.
    file->Expect(total);
    for (const std::string_view piece : pieces) file->Append(piece);
    file->PutInPlace();
}
