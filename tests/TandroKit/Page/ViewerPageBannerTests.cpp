// The truncation banner in the real page: the count of lines shown, more
// lines asked for near the end (one request at a time), the space key, a
// failed chunk, and a page whose host allows none of it.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Page/ViewerBridge.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

PageDocument longText(int lines)
{
    PageDocument document;
    for (int i = 1; i <= lines; ++i)
        document.content += QStringLiteral("line %1\n").arg(i);
    document.type = QStringLiteral("code");
    document.lang = QStringLiteral("plaintext");
    document.path = QStringLiteral("/work/big.log");
    document.truncated = true;
    document.lineCount = lines;
    return document;
}

const char *bannerText = "document.querySelector('.tbanner')?.textContent ?? ''";
const char *toEnd = "window.scrollTo(0, document.scrollingElement.scrollHeight);";
const char *toTop = "window.scrollTo(0, 0);";

} // namespace

TEST(ViewerPageBanner, ScrollingNearTheEndAsksForMoreLinesOnceAtATime)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(longText(400)));

    EXPECT_TRUE(page.read(bannerText).toString().startsWith(QStringLiteral("Showing the first 400 lines.")));
    page.settle(200);
    EXPECT_EQ(page.messageCount(QStringLiteral("loadMoreLines")), 0); // the top of a long text asks nothing

    ASSERT_FALSE(page.run(toEnd));
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("loadMoreLines")) == 1; }));
    EXPECT_EQ(page.read(bannerText).toString(), localized("viewer.banner.loading"));
    // More scrolling while the request is out asks nothing more.
    ASSERT_FALSE(page.run(toTop));
    page.settle(50);
    ASSERT_FALSE(page.run(toEnd));
    page.settle(200);
    EXPECT_EQ(page.messageCount(QStringLiteral("loadMoreLines")), 1);

    // The append answers the request; a reader still at the end gets the next chunk asked for.
    ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(true, 410, false)));
    ASSERT_TRUE(
        page.send(*ViewerBridge::appendChunkScript(QStringLiteral("more\n").repeated(10), QStringLiteral("code"))));
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("loadMoreLines")) == 2; }));
    // One who went back up is left alone; the banner tells the new count.
    ASSERT_FALSE(page.run(toTop));
    ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(true, 420, false)));
    ASSERT_TRUE(
        page.send(*ViewerBridge::appendChunkScript(QStringLiteral("more\n").repeated(10), QStringLiteral("code"))));
    page.settle(200);
    EXPECT_TRUE(page.read(bannerText).toString().startsWith(QStringLiteral("Showing the first 420 lines.")));
    EXPECT_EQ(page.messageCount(QStringLiteral("loadMoreLines")), 2);

    // The whole text is there: no banner, no more requests.
    ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(false, 0, false)));
    EXPECT_EQ(page.read("document.querySelectorAll('.tbanner').length").toInt(), 0);
    ASSERT_FALSE(page.run(toTop));
    ASSERT_FALSE(page.run(toEnd));
    page.settle(200);
    EXPECT_EQ(page.messageCount(QStringLiteral("loadMoreLines")), 2);
}

TEST(ViewerPageBanner, AFailedChunkIsShownAndRetriedOnlyOnRequest)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(longText(400)));
    ASSERT_FALSE(page.run(toEnd));
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("loadMoreLines")) == 1; }));

    ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(true, 400, true)));
    EXPECT_TRUE(page.read(bannerText).toString().startsWith(localized("viewer.banner.failed")));
    EXPECT_TRUE(page.read("document.querySelector('.tbanner').classList.contains('tbanner-failed')").toBool());
    page.grab().save(QStringLiteral("/tmp/tandro-banner-failed.png"));
    // Scrolling does not hammer a failing read...
    ASSERT_FALSE(page.run(toTop));
    ASSERT_FALSE(page.run(toEnd));
    page.settle(200);
    EXPECT_EQ(page.messageCount(QStringLiteral("loadMoreLines")), 1);
    // ...the retry button and the space key at the end do ask again.
    ASSERT_FALSE(page.run("document.querySelector('.tbanner-button').click();"));
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("loadMoreLines")) == 2; }));
    ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(true, 400, true)));
    ASSERT_FALSE(page.run("document.body.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', bubbles: true}));"));
    ASSERT_TRUE(waitUntil([&] { return page.messageCount(QStringLiteral("loadMoreLines")) == 3; }));
}

TEST(ViewerPageBanner, WithoutTheHostFeaturesTheBannerOnlyTellsTheCount)
{
    ViewerPageFixture page({ViewerBridge::hostFeaturesScript(false, false, false)});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(longText(400)));
    EXPECT_EQ(page.read(bannerText).toString(), QStringLiteral("Showing the first 400 lines."));
    EXPECT_EQ(page.read("document.querySelectorAll('.tbanner button').length").toInt(), 0);
    ASSERT_FALSE(page.run(toEnd));
    ASSERT_FALSE(page.run("document.body.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', bubbles: true}));"));
    page.settle(300);
    EXPECT_EQ(page.messageCount(QStringLiteral("loadMoreLines")), 0);
}
