/*
 * Drives the real PDF view with generated documents and fixtures, and checks loading, fit, zoom,
 * rotation, scrolling, keys and the page cache. Each view test starts from a shown view of fixed
 * size, sets a document, then calls commands or sends synthetic events and reads the public state
 * back. Layout, zoom and scroll targets can be read right after a call, but pages are drawn off
 * the main thread and key scrolling is animated. Those results are waited for with the event loop
 * running.
 */
#include "tandro/PDF/PDFSurfaceView.h"

#include "tests/tandro/PDF/PDFTestSupport.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tandro {
namespace {

using namespace tandro::test;

// The view is shown as well as resized because Qt holds back resize events for hidden widgets, and
// the fit scale depends on the viewport's real size.
struct ShownView {
    ShownView()
    {
        view.resize(812, 612);
        view.show();
    }
    PDFSurfaceView view;
};

// Touchpads report pixels as well as an angle, while a plain wheel reports only the angle, with
// 120 for one notch. The event goes to the viewport, where a scroll area receives its wheel input,
// and sendEvent() returns after it has been handled, so the zoom can be read at once.
void sendCtrlWheel(PDFSurfaceView &view, QPoint pixels, QPoint angle)
{
    const QPointF at(100, 100);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

TEST(PDFDocumentLoad, BadInputGivesAReasonNeverACrash)
{
    struct Case {
        const char *fixture;
        PDFLoadFailure failure;
    };
    for (const Case &c : std::vector<Case>{{"one-page.pdf", PDFLoadFailure::none},
                                           {"text-pages.pdf", PDFLoadFailure::none},
                                           {"zero-pages.pdf", PDFLoadFailure::noPages},
                                           {"locked.pdf", PDFLoadFailure::locked},
                                           {"damaged.pdf", PDFLoadFailure::unreadable}}) {
        SCOPED_TRACE(c.fixture);
        const PDFDocument::Load load = PDFDocument::load(readFixture(c.fixture));
        EXPECT_EQ(load.failure, c.failure);
        // A document is present exactly when the failure is none, so callers may test either one.
        EXPECT_EQ(bool(load.document), c.failure == PDFLoadFailure::none);
    }
    EXPECT_EQ(PDFDocument::load({}).failure, PDFLoadFailure::unreadable);
    EXPECT_EQ(PDFDocument::load("not a pdf at all").failure, PDFLoadFailure::unreadable);
    // Poppler mends a cut-off file as far as it can; either answer is fine,
    // as long as there is one.
    const PDFDocument::Load truncated = PDFDocument::load(readFixture("truncated.pdf"));
    EXPECT_TRUE(truncated.document || truncated.failure != PDFLoadFailure::none);
}

TEST(PDFDocumentLoad, PageSizesCarryThePagesOwnRotation)
{
    const auto document = loadDocument(readFixture("text-pages.pdf"));
    ASSERT_TRUE(document);
    // These are the sizes as displayed, with each page's own rotation already applied. The
    // rotation added in the view comes on top of them.
    EXPECT_EQ(document->pageSizes(), (std::vector<QSizeF>{{612, 792}, {792, 612}, {792, 612}}));
}

TEST(PDFSurfaceView, FitsTheLargestPageAndDrawsPagesOffTheMainThread)
{
    ShownView shown;
    PDFSurfaceView &view = shown.view;
    view.setDocument(loadDocument(numberedPages(3, 600, 800)));
    // The height decides for a 600 x 800 page in this view. The viewport is measured instead of
    // using 612, since a frame or scroll bar may take some of the space; 12 is the fit margin.
    const double expectedFit = (view.viewport()->height() - 12.0) / 800;
    EXPECT_NEAR(view.fitScale(), expectedFit, 1e-9);
    EXPECT_NEAR(view.pageRect(0).height(), 800 * expectedFit, 1e-6);
    EXPECT_NEAR(view.pageRect(0).top(), 6, 1e-9);

    ASSERT_TRUE(QTest::qWaitFor([&] { return view.visiblePagesDrawn(); }, 5000));
    const QImage shot = view.viewport()->grab().toImage();
    // The drawn page carries text: not every pixel of it is white.
    const QRect page = view.pageRect(0).toAlignedRect().intersected(shot.rect());
    bool sawInk = false;
    // Searches the top left 200 x 80 pixels of the page for anything darker than mid grey, and
    // stops at the first find.
    for (int y = page.top(); y < page.top() + 80 && !sawInk; ++y)
        for (int x = page.left(); x < page.left() + 200 && !sawInk; ++x)
            sawInk = qGray(shot.pixel(x, y)) < 128;
    EXPECT_TRUE(sawInk);
}

TEST(PDFSurfaceView, ZoomGesturesClampAndReport)
{
    ShownView shown;
    PDFSurfaceView &view = shown.view;
    view.setDocument(loadDocument(numberedPages(3)));
    std::vector<double> reported;
    QObject::connect(&view, &PDFSurfaceView::zoomChanged, [&](double zoom) { reported.push_back(zoom); });

    view.applyZoom(1.5);
    // 1.5 x 1.5 would be 2.25, so the zoom stops at 2.0, and the report carries the limited value.
    view.applyZoom(1.5);
    EXPECT_DOUBLE_EQ(view.zoom(), 2.0);
    EXPECT_NEAR(view.scaleFactor(), view.fitScale() * 2.0, 1e-12);

    // Ctrl+wheel on a touchpad: a delta of -100 is the factor 0, so the floor.
    sendCtrlWheel(view, {0, -100}, {0, -120});
    // This also shows that pixels take precedence over the angle: a notch of -120 alone would have
    // given 2.0 x 0.9 = 1.8.
    EXPECT_DOUBLE_EQ(view.zoom(), 0.5);
    // A wheel notch without pixels zooms by a tenth.
    sendCtrlWheel(view, {}, {0, 120});
    EXPECT_DOUBLE_EQ(view.zoom(), 0.55);
    EXPECT_EQ(reported, (std::vector<double>{1.5, 2.0, 0.5, 0.55}));

    // A pinch: each event carries the change since the last; past 2.0 stops.
    view.setZoom(1.0);
    reported.clear();
    // Each step multiplies by 1 + step: 1.0 becomes 1.2, then 1.8, then 2.7, which is held at 2.0.
    for (double step : {0.2, 0.5, 0.5}) {
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(50, 50),
                                  QPointF(50, 50), QPointF(50, 50), step, QPointF());
        QCoreApplication::sendEvent(view.viewport(), &pinch);
    }
    EXPECT_DOUBLE_EQ(view.zoom(), 2.0);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_DOUBLE_EQ(reported[0], 1.2);
    EXPECT_DOUBLE_EQ(reported[1], 1.8);
    // Only the length matters from here on: a report from setZoom() would make it five.
    reported = {1.5, 2.0, 0.5, 0.55};

    // setZoom is a command, not a gesture: it is not reported.
    view.setZoom(1.25);
    EXPECT_EQ(reported.size(), 4u);
    // A resize keeps the zoom relative to the new fit scale.
    view.resize(500, 400);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.25);
    EXPECT_NEAR(view.scaleFactor(), view.fitScale() * 1.25, 1e-12);
}

TEST(PDFSurfaceView, RotationTurnsEveryPageAndRefits)
{
    ShownView shown;
    PDFSurfaceView &view = shown.view;
    view.rotate(90);
    EXPECT_EQ(view.addedRotation(), 0) << "no document, nothing turns";

    // Unturned, the width limits these 600 x 300 pages; after a quarter turn the height does, and
    // the fit scale gets smaller.
    view.setDocument(loadDocument(numberedPages(2, 600, 300)));
    const double landscapeFit = view.fitScale();
    view.rotate(-90);
    // The rotation is stored as 0 to 270, so -90 reads back as 270.
    EXPECT_EQ(view.addedRotation(), 270);
    EXPECT_LT(view.fitScale(), landscapeFit);
    EXPECT_NEAR(view.pageRect(0).width() / view.pageRect(0).height(), 0.5, 0.01);
    for (int turn = 0; turn < 4; ++turn)
        view.rotate(90);
    // Four quarter turns add up to 360 and must leave the rotation where it was.
    EXPECT_EQ(view.addedRotation(), 270);
    view.rotate(90);
    EXPECT_EQ(view.addedRotation(), 0);
    EXPECT_DOUBLE_EQ(view.fitScale(), landscapeFit);

    view.rotate(90);
    view.setDocument(loadDocument(numberedPages(1)));
    EXPECT_EQ(view.addedRotation(), 0) << "a new document starts unturned";
}

TEST(PDFSurfaceView, ScrollPositionCurrentPageAndRestore)
{
    ShownView shown;
    PDFSurfaceView &view = shown.view;
    view.setDocument(loadDocument(numberedPages(10)));
    EXPECT_EQ(view.currentPageIndex(), 0);
    EXPECT_DOUBLE_EQ(view.documentFraction(), 0);

    // A fraction above 1 is held at the end of the document.
    view.restore(1.5);
    EXPECT_DOUBLE_EQ(view.documentFraction(), 1.0);
    EXPECT_EQ(view.currentPageIndex(), 9);

    view.goToPage(2);
    EXPECT_EQ(view.currentPageIndex(), 2);
    // The jump leaves half the margin, 6, above the page. Scroll bars hold whole pixels, so the
    // position may be off by up to one.
    EXPECT_NEAR(view.pageRect(2).top(), 6, 1);

    view.restore(0.5);
    EXPECT_NEAR(view.documentFraction(), 0.5, 0.01);

    // A document shorter than the view cannot scroll: restore does nothing.
    view.setDocument(loadDocument(numberedPages(1)));
    view.restore(0.7);
    // At the fit scale a single page and its margin fill the viewport at most, which leaves
    // nothing to scroll.
    EXPECT_DOUBLE_EQ(view.verticalScrollRoom(), 0);
    EXPECT_DOUBLE_EQ(view.documentFraction(), 0);
}

TEST(PDFSurfaceView, KeysScrollSmoothlyAndCtrlPassesThrough)
{
    ShownView shown;
    PDFSurfaceView &view = shown.view;
    view.setDocument(loadDocument(numberedPages(10)));
    const int visible = view.viewport()->height();

    QTest::keyClick(&view, Qt::Key_Space);
    // The target changes at once while the scroll bar follows over time, so the target is read
    // directly and the bar is waited for.
    EXPECT_DOUBLE_EQ(view.smoothScrollTarget(), visible);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.verticalScrollBar()->value() == visible; }, 3000));
    QTest::keyClick(&view, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view.smoothScrollTarget(), 0);
    QTest::keyClick(&view, Qt::Key_J);
    // Further keys add to the target, not to where the bar happens to be, so quick presses lose no
    // distance. With v as the visible height, the targets run 0, 24, 24 + v / 2, and v / 2 again
    // after K.
    EXPECT_DOUBLE_EQ(view.smoothScrollTarget(), 24);
    QTest::keyClick(&view, Qt::Key_J, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view.smoothScrollTarget(), 24 + visible / 2.0);
    QTest::keyClick(&view, Qt::Key_K);
    EXPECT_DOUBLE_EQ(view.smoothScrollTarget(), visible / 2.0);
    QTest::keyClick(&view, Qt::Key_J, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.smoothScrollTarget(), visible / 2.0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return view.verticalScrollBar()->value() == visible / 2; }, 3000));
    view.restore(1.0);
    QTest::keyClick(&view, Qt::Key_Space);
    // Already at the end, another page down stays at the last offset.
    EXPECT_DOUBLE_EQ(view.smoothScrollTarget(), view.verticalScrollRoom());
}

TEST(PDFSurfaceView, CacheStaysWithinItsBudgetWhileScrollingThrough)
{
    ShownView shown;
    PDFSurfaceView &view = shown.view;
    view.setDocument(loadDocument(numberedPages(40)));
    view.setCacheBudget(4 * 1024 * 1024);
    qint64 largest = 0;
    // Steps of three pages keep bringing new pages into sight, so the cache has to give up old
    // ones.
    for (int page = 0; page < 40; page += 3) {
        view.goToPage(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.visiblePagesDrawn(); }, 5000)) << page;
        // The peak is kept, because a final reading would hide an excess in between.
        largest = std::max(largest, view.cachedBytes());
    }
    // The budget plus the pages in sight and their neighbours.
    const qint64 onePage = qint64(view.pageRect(0).width() + 1) * qint64(view.pageRect(0).height() + 1) * 4;
    // The budget is a soft limit, since pages in sight and next to them may be held beyond it.
    // Four pages, at four bytes per pixel, are allowed for that.
    EXPECT_LE(largest, 4 * 1024 * 1024 + 4 * onePage);
}

TEST(PDFSurfaceView, OddDocumentsShowTheirBestView)
{
    ShownView shown;
    PDFSurfaceView &view = shown.view;

    // Ten thousand tiny pages: laid out at once, the middle one found.
    view.setDocument(loadDocument(numberedPages(10000, 20, 10)));
    EXPECT_EQ(view.pageCount(), 10000);
    view.goToPage(5000);
    EXPECT_EQ(view.currentPageIndex(), 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.visiblePagesDrawn(); }, 5000));

    // A page of 20,000 x 20,000 points is drawn at the fit scale.
    view.setDocument(loadDocument(makePDF({{20000, 20000, 0, {QStringLiteral("huge")}}})));
    // Scaled to fit, the page is about 600 wide. At full size, 20,000 x 20,000 pixels of four
    // bytes would take 1.6 GB.
    EXPECT_LT(view.pageRect(0).width(), 812);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.visiblePagesDrawn(); }, 10000));

    // Documents replaced while pages are being drawn: only the last one shows.
    for (int round = 0; round < 20; ++round) {
        // Handling events between replacements gives drawings finished for an earlier document a
        // chance to arrive while a newer one is set.
        view.setDocument(loadDocument(numberedPages(5)));
        QCoreApplication::processEvents();
    }
    view.setDocument(nullptr);
    view.setMessage(QStringLiteral("locked"));
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_DOUBLE_EQ(view.fitScale(), 1.0);
    // repaint() paints before it returns, so the message is drawn here with no document behind it.
    view.viewport()->repaint();
}

} // namespace
} // namespace tandro
