/*
 * Checks that the displayed line count equals the line feeds plus one for text after the last of
 * them: "a\nb" and "a\nb\n" both give 2, and empty text gives 0.
 */
#include "TandroKit/Loading/DisplayedLineCount.h"

#include <gtest/gtest.h>

using namespace tandro;

TEST(DisplayedLineCount, CountsALastLineWithoutLineFeed)
{
    struct Case {
        const char *text;
        qint64 lines;
    };
    const Case cases[] = {
        {"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\nb\n", 2}, {"\n", 1}, {"\n\n", 2}, {"a\r\nb", 2},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(DisplayedLineCount::count(text), c.lines) << c.text;
        // With the newline count passed in, the text is still needed to tell how it ends.
        EXPECT_EQ(DisplayedLineCount::count(DisplayedLineCount::newlineCount(text), text), c.lines) << c.text;
    }
}
