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
