#pragma once
// Shared fixture of the list-creation tests: fake file services, the
// headless UI, and the main window that makes the list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/RunViews.h"
#include "shell/uMain.h"
#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "settings/OptionSet.h"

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

// Readable form of code page 932 bytes in failure messages.
inline std::string Show(const AnsiString& s) { return Cp932ToUtf8(s); }

inline AnsiString RelativeHeader() { return Sjis("ファイル名,ファイル名（相対パス）,更新日時,属性") + "\r\n"; }
inline AnsiString AbsoluteHeader() { return Sjis("ファイル名,ファイル名（フルパス）,更新日時,属性") + "\r\n"; }
inline AnsiString ProgressText() { return Sjis("ファイリストを作成中です。しばらくお待ちください。"); }
inline AnsiString TooLargeText() { return Sjis("リスト作成は完了しましたが、大きすぎて全てを表示できません。"); }

// The fake files, whose workers a test may refuse: the walk then calls the
// files itself, in its own order, so that a test can count its pumps and
// change the tree between two of them. With workers, what a walk sees of a
// tree changed meanwhile depends on how far they had read ahead.
class WalkFakeFiles : public FakeFileSystem {
public:
    bool Workers = true;
    std::unique_ptr<FileSystem> NewWorker() override { return Workers ? FakeFileSystem::NewWorker() : nullptr; }
};

// List creation as the main window runs it: its save dialog, its log and
// the settings it leaves.
class FileListFixture : public testing::Test {
protected:
    FileListFixture()
        : options(*form.Options), log(form.Memo_Result), dialog(form.SaveDialog_FileList),
          rootPathLength(form.RootPathLength) {
        SetFiles(&fs);
        fs.AddFolder("E:\\out");
    }
    ~FileListFixture() override { SetFiles(nullptr); }

    // Answers the save dialog with `listFile` and filter entry `filterIndex`,
    // then makes the list of `folder`.
    void Make(const AnsiString& folder, const AnsiString& listFile, int filterIndex = 1) {
        ui.FileDialogAnswers.push_back(FileDialogAnswer{listFile, filterIndex});
        form.MakeFileList(folder);
    }
    AnsiString MakeAndRead(const AnsiString& folder, int filterIndex = 1) {
        Make(folder, "E:\\out\\list.csv", filterIndex);
        return fs.Content("E:\\out\\list.csv");
    }

    HeadlessUi ui;
    WalkFakeFiles fs;
    TMainForm form;
    OptionSet& options;
    TMemo& log;
    TSaveDialog& dialog;
    std::int32_t& rootPathLength;
};

}  // namespace filelisttest
