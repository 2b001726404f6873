#pragma once
// Fixture of the restore tests: fake file services and the headless UI
// installed for the duration of one test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/fake/FakeFileSystem.h"
#include "platform/text/Cp932.h"
#include "platform/ui/headless/HeadlessUi.h"

namespace restoretest {

class RestoreFixture : public testing::Test {
protected:
    RestoreFixture() { SetFiles(&fs); }
    ~RestoreFixture() override { SetFiles(nullptr); }

    std::vector<AnsiString> BoxTexts() const {
        std::vector<AnsiString> texts;
        for (const auto& box : ui.MessageBoxes) texts.push_back(box.Text);
        return texts;
    }

    FakeFileSystem fs;
    HeadlessUi ui;
};

// Readable form of code page 932 bytes in failure messages.
inline std::string Show(const AnsiString& s) { return Cp932ToUtf8(s); }

}  // namespace restoretest
