// One very long line streamed in chunks: each chunk costs its own size, and
// more is asked for without the user only while the page grows (a 200 MB
// single-line text was read to its end, each chunk merged into the line).
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Page/ViewerBridge.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

TEST(ViewerPageLongLine, ChunksOfOneLineAreRowsOfTheirOwnAndStopAskingByThemselves)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    PageDocument document;
    document.content = QString(300 * 1024, QLatin1Char('a')); // no line break: the line goes on
    document.lang = QStringLiteral("plaintext");
    document.path = QStringLiteral("/work/one-line.txt");
    document.truncated = true;
    document.lineCount = 1;
    ASSERT_TRUE(page.show(document));
    // The short page is "near the end" at once: one request.
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("loadMoreLines")) == 1; }));

    // Each answer continues the line; past the merge limit it goes on in
    // unnumbered rows of its own instead of growing the line shown.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(true, 1, false)));
        ASSERT_TRUE(page.send(
            *ViewerBridge::appendChunkScript(QString(100 * 1024, QLatin1Char('b' + i)), QStringLiteral("code"))));
    }
    // 300 K, then 100 K + 100 K in one row of its own, then the last 100 K.
    EXPECT_EQ(page.read("document.querySelectorAll('.tandro-line').length").toInt(), 3);
    EXPECT_EQ(page.read("Math.max(...Array.from(document.querySelectorAll('.tandro-lc'), (c) => "
                        "c.textContent.length))")
                  .toInt(),
              300 * 1024);
    EXPECT_EQ(
        page.read("Array.from(document.querySelectorAll('.tandro-ln'), (n) => n.dataset.ln).join(',')").toString(),
        QStringLiteral("1,,"));

    // Rows of one line add little height: after the first answers the page
    // stops asking on its own; the button (or scrolling) asks again.
    page.settle(500);
    const int asked = page.messageCount(QStringLiteral("loadMoreLines"));
    EXPECT_LE(asked, 3);
    ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(true, 1, false)));
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(QString(10, QLatin1Char('z')), QStringLiteral("code"))));
    page.settle(500);
    EXPECT_EQ(page.messageCount(QStringLiteral("loadMoreLines")), asked);
    ASSERT_FALSE(page.run("document.querySelector('.tbanner-button').click();"));
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("loadMoreLines")) == asked + 1; }));
}
