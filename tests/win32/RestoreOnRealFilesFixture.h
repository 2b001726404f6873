#pragma once
// Shared fixture of the restore and list-creation tests on real folders: a
// fresh folder under the temporary folder, the win32 file services and the
// headless UI, which records the boxes a run shows. What a test checks on
// disk it reads with the W functions itself, not through the services under
// test.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/win32/Win32FileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "RealFolder.h"
#include "shell/uMain.h"
#include "settings/OptionSet.h"

namespace realfiles {

// The four bits a restore writes, and the directory bit it carries through.
constexpr std::uint32_t RHSA = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE;
constexpr std::uint32_t RHSAD = RHSA | FILE_ATTRIBUTE_DIRECTORY;


inline std::string Show(const AnsiString& cp932) { return Cp932ToUtf8(cp932); }

inline std::vector<std::string> Show(const std::vector<AnsiString>& lines) {
    std::vector<std::string> shown;
    for (const AnsiString& line : lines) shown.push_back(Cp932ToUtf8(line));
    return shown;
}

class RealFolderTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        const std::wstring dir = std::wstring(temp) + L"kovira-real-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(++serial);
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        root = Utf16ToCp932(std::u16string(dir.begin(), dir.end()));
        SetFiles(&Win32Files());
        Application->Title = "Kovira";
        Application->MainForm = &window;
        window.SetVisible(true);
    }
    void TearDown() override {
        Application->MainForm = nullptr;
        SetFiles(nullptr);
        if (!root.empty()) RemoveTree(W(root));
    }

    AnsiString Path(const AnsiString& relative) const { return root + "\\" + relative; }

    void MakeFolder(const AnsiString& relative, std::uint32_t attrs = 0) const {
        ASSERT_TRUE(CreateDirectoryW(W(Path(relative)).c_str(), nullptr)) << Show(relative);
        if (attrs) SetAttrs(relative, attrs);
    }
    void MakeFile(const AnsiString& relative, std::uint32_t attrs = 0, const AnsiString& bytes = "x") const {
        HANDLE h = CreateFileW(W(Path(relative)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << Show(relative);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        if (attrs) SetAttrs(relative, attrs);
    }
    void SetAttrs(const AnsiString& relative, std::uint32_t attrs) const {
        ASSERT_TRUE(SetFileAttributesW(W(Path(relative)).c_str(), attrs ? attrs : FILE_ATTRIBUTE_NORMAL))
            << Show(relative);
    }
    // R, H, S, A and the directory bit as the system reports them now.
    std::uint32_t Attrs(const AnsiString& relative) const {
        return GetFileAttributesW(W(Path(relative)).c_str()) & RHSAD;
    }
    bool Exists(const AnsiString& relative) const {
        return GetFileAttributesW(W(Path(relative)).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    AnsiString ReadBytes(const AnsiString& relative) const {
        HANDLE h = CreateFileW(W(Path(relative)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<unreadable>";
        AnsiString bytes;
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
        CloseHandle(h);
        return bytes;
    }

    bool VolumeHolds(const std::wstring& name) const { return realfiles::FolderHolds(W(root), name); }

    // The restore run as the main window runs it.
    void Run(const AnsiString& listFile) {
        options.ListFile = listFile;
        window.RunRestore(options.ListFile);
    }

    // Declared first: the window and the settings go before the backend does.
    HeadlessUi ui;
    AnsiString root;
    TMainForm window;
    OptionSet& options = *window.Options;
    TMemo& log = window.Memo_Result;
    bool& canRerun = window.CanRerun;
};

}  // namespace realfiles
