#include "FileSystem.h"

#include <stdexcept>

namespace {
FileSystem* current = nullptr;
}

FileSystem& Files() {
    if (!current) throw std::logic_error("no file services installed");
    return *current;
}

void SetFiles(FileSystem* files) { current = files; }

void FileSystem::WriteWholeFilePieces(const AnsiString& path, const std::vector<std::string_view>& pieces) {
    const std::unique_ptr<PendingFile> file = BeginFile(path);
    for (const std::string_view piece : pieces) file->Append(piece);
    file->PutInPlace();
}
