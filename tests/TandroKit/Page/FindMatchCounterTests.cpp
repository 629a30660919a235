/*
 * Checks the text built from a zero-based match index and a match count: index 2 of 7 reads "3 of
 * 7", a count of 0 reads "No matches", and an index outside the range, -1 or 9 of 3, reads as the
 * first match.
 */
#include "TandroKit/Page/FindMatchCounter.h"

#include <gtest/gtest.h>

namespace tandro {
namespace {

TEST(FindMatchCounter, TextTable)
{
    struct Case {
        int current;
        int count;
        const char *text;
    };
    for (const Case &c : std::vector<Case>{{-1, 0, "No matches"},
                                           {0, 0, "No matches"},
                                           {0, 1, "1 of 1"},
                                           {2, 7, "3 of 7"},
                                           {-1, 3, "1 of 3"},
                                           {9, 3, "1 of 3"}}) {
        EXPECT_EQ(FindMatchCounter::text(c.current, c.count).toStdString(), c.text) << c.current << "/" << c.count;
    }
}

} // namespace
} // namespace tandro
