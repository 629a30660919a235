// The page that starts the engine ahead of the first view: it loads the
// viewer page on the host the views of that page share, and gives its hold
// on that host back when it goes.
#include "tests/support/RenderTestSupport.h"

#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroRenderKit/Safety/RemoteLoadBlocker.h"
#include "TandroRenderKit/Safety/RenderScheme.h"
#include "TandroRenderKit/WebLayer/ViewerPageWarmUp.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

TEST(ViewerPageWarmUp, LoadsTheViewerPageOnTheSharedHostAndGivesTheHostBackWhenDropped)
{
    const QString html = TandroKitResources::viewerPagePath();
    ASSERT_TRUE(QFileInfo::exists(html)) << "the viewer page is built";
    RenderSchemeHandler *handler = RemoteLoadBlocker::schemeHandler();
    ASSERT_TRUE(handler);
    const QString folder = QFileInfo(html).path();
    QString host;
    {
        ViewerPageWarmUp warmUp;
        QSignalSpy loaded(&warmUp, &ViewerPageWarmUp::loaded);
        ASSERT_TRUE(waitUntil([&] { return warmUp.isLoaded(); }));
        EXPECT_EQ(loaded.count(), 1);
        // A view of the viewer page now joins the warm-up's host.
        host = handler->sharedGrant(folder);
        handler->revoke(host);
        EXPECT_TRUE(handler->resolve(RenderSchemeHandler::urlFor(host, html))) << "held while the warm-up lives";
    }
    EXPECT_FALSE(handler->resolve(RenderSchemeHandler::urlFor(host, html))) << "nobody else held it";
}
