#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "resources/RcTexts.h"

namespace {

// Two texts under one resource and id (two string-table names given the
// same number in resource.h): the forms would show the first one only.
TEST(RcTextsTest, NoTwoTextsShareTheirResourceAndId) {
    std::set<std::pair<int, int>> seen;
    for (std::size_t i = 0; i < RcTextCount; ++i) {
        const RcText& t = RcTextTable[i];
        EXPECT_TRUE(seen.insert({t.Resource, t.Item}).second)
            << "resource " << t.Resource << " item " << t.Item << " again for \"" << t.Utf8 << "\"";
    }
    EXPECT_GT(RcTextCount, 100u);  // the table is the .rc files' own, not an empty one
}

}  // namespace
