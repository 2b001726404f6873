#pragma once
// Helpers of the tests on real folders: W-path conversion and removal of a
// test's folder tree.

#include <windows.h>

#include <string>

#include "platform/win32/WideText.h"

namespace realfiles {

inline std::wstring W(const AnsiString& cp932) { return Wide(cp932); }

inline void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = d.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring p = dir + L"\\" + name;
            SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
            else DeleteFileW(p.c_str());
        } while (FindNextFileW(h, &d));
        FindClose(h);
    }
    SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(dir.c_str());
}

// Wine keeps names in the Unix locale's charset: under LANG=C it cannot store
// any name outside ASCII, whatever the program does. True when `dir` can hold
// a file called `name`.
inline bool FolderHolds(const std::wstring& dir, const std::wstring& name) {
    const std::wstring probe = dir + L"\\" + name;
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    DeleteFileW(probe.c_str());
    return true;
}

}  // namespace realfiles
