#pragma once
// Fixtures of the engine tests: the fake file services and an events object
// that records what the engine told its front end. No user interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RunEvents.h"
#include "filelist/FileListMaker.h"
#include "filelist/FolderWalk.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/text/Errors.h"
#include "settings/OptionSet.h"

namespace enginetest {

class RecordingEvents : public RunEvents {
public:
    void RunStarted() override { ++Started; }
    void RowLogged(const AnsiString& line) override { Lines.push_back(line); }
    void CryptFailed(std::uint32_t error) override { CryptErrors.push_back(error); }
    void Progress(std::size_t done, std::size_t total) override { ProgressCalls.push_back({done, total}); }
    void Breathe() override { ++Breaths; }

    int Started = 0;
    std::vector<AnsiString> Lines;
    std::vector<std::uint32_t> CryptErrors;
    std::vector<std::pair<std::size_t, std::size_t>> ProgressCalls;
    std::size_t Breaths = 0;
};

// Readable form of code page 932 bytes in failure messages.
inline std::string Show(const AnsiString& s) { return Cp932ToUtf8(s); }

}  // namespace enginetest

namespace restoretest {

using enginetest::Show;

class RestoreFixture : public testing::Test {
protected:
    FakeFileSystem fs;
    enginetest::RecordingEvents events;
};

}  // namespace restoretest

namespace filelisttest {

// FILETIME (100 ns units since 1601-01-01) of a UTC calendar time.
inline std::uint64_t FileTimeOf(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    // Days since 1970-01-01 of a proleptic Gregorian date.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe - 719468;
    const long long seconds = (days + 134774) * 86400LL + hh * 3600LL + mm * 60LL + ss;
    return static_cast<std::uint64_t>(seconds) * 10000000ULL;
}

inline AnsiString RelativeHeader() { return Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n"; }
inline AnsiString AbsoluteHeader() { return Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n"; }

class FileListFixture : public testing::Test {
protected:
    FileListFixture() { fs.AddFolder("E:\\out"); }

    // Makes the list of `folder` as `listFile`: relative for filter entry 1
    // of the save dialog, absolute for entry 2.
    FileListOutcome Make(const AnsiString& folder, const AnsiString& listFile, int filterIndex = 1) {
        return CreateFileList(fs, events, filterIndex == 1 ? ListKind::Relative : ListKind::Absolute, folder,
                              listFile);
    }
    AnsiString MakeAndRead(const AnsiString& folder, int filterIndex = 1) {
        Make(folder, "E:\\out\\list.csv", filterIndex);
        return fs.Content("E:\\out\\list.csv");
    }

    FakeFileSystem fs;
    enginetest::RecordingEvents events;
};

}  // namespace filelisttest
