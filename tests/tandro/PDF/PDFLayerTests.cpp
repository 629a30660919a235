/*
 * Tests the PDF layer with its find bar, page indicator and rotation overlay, the renderer
 * commands that act on it, and printing. Most tests hand the layer a numbered revision, wait until
 * it reports the document as applied, then act through widgets, models or the renderer and compare
 * view and models. All these parts share one view proxy, so a command given to the renderer shows
 * up in the layer's view. Searches and focus changes settle later and are waited for with a time
 * limit. The printing tests need no layer and work on page sizes or a loaded document directly.
 */
#include "tandro/PDF/PDFDocumentRenderer.h"
#include "tandro/PDF/PDFFindBar.h"
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFLayer.h"
#include "tandro/PDF/PDFPageIndicator.h"
#include "tandro/PDF/PDFPageIndicatorModel.h"
#include "tandro/PDF/PDFPrinting.h"
#include "tandro/PDF/PDFRotationOverlay.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "TandroKit/Page/FindOptionsPreference.h"
#include "tests/tandro/PDF/PDFTestSupport.h"

#include <poppler-qt6.h>

#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

using namespace tandro::test;

// A window's PDF pieces as the document area puts them together.
struct LayerFixture {
    // With show left true, the window must also become active, because the tests on keyboard focus
    // depend on it. The indicator model starts observing last, once the layer exists.
    explicit LayerFixture(bool show = true)
    {
        QObject::connect(&layer, &PDFLayer::zoomChanged, [this](double zoom) { zooms.push_back(zoom); });
        QObject::connect(&layer, &PDFLayer::rotationRequested, [this](int degrees) { rotations.push_back(degrees); });
        layer.resize(812, 612);
        if (show) {
            layer.show();
            layer.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&layer));
        }
        pageIndicator.observe();
    }
    PDFViewProxy proxy;
    FindOptionsPreference findOptions;
    // Gets no engine from the fixture, unlike in the find tests with the fake one, so searches run
    // over the shown document and the tests have to wait for them.
    PDFFindModel findModel{&proxy, &findOptions};
    PDFPageIndicatorModel pageIndicator{&proxy};
    // The two lists record what the layer reports outward. They are declared before the layer, so
    // they still exist while it is being destroyed; the same order keeps the proxy and the models
    // alive for it.
    std::vector<double> zooms;
    std::vector<int> rotations;
    PDFLayer layer{&proxy, &findModel, &pageIndicator, &findOptions};
    PDFDocumentRenderer renderer{&proxy, &findModel};

    // Hands the layer a revision and waits until it is shown.
    bool show(const PDFLayerInput &input)
    {
        // The spy is set up before update, so a signal sent during that call is counted and no
        // wait is needed. The result is false if nothing is applied within five seconds.
        QSignalSpy applied(&layer, &PDFLayer::documentApplied);
        layer.update(input);
        return applied.count() > 0 || applied.wait(5000);
    }
    PDFSurfaceView *view() const { return proxy.pdfView(); }
};

// Builds an input with the other fields at their defaults. No value in data means there is no PDF
// to show, which differs from a PDF of zero bytes.
PDFLayerInput revision(int number, std::optional<QByteArray> data)
{
    PDFLayerInput input;
    input.contentRevision = number;
    input.data = std::move(data);
    return input;
}

TEST(PDFLayer, LoadsEachRevisionOnceAndOnlyWhilePresented)
{
    LayerFixture f;
    QSignalSpy applied(&f.layer, &PDFLayer::documentApplied);
    PDFLayerInput hidden = revision(1, numberedPages(3));
    hidden.isVisible = false;
    f.layer.update(hidden);
    // Gives a load that should not happen time to show itself before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(applied.count(), 0);

    // The same number 1 as the hidden input. It must load now, so an update while hidden may not
    // mark its revision as done.
    ASSERT_TRUE(f.show(revision(1, numberedPages(3))));
    EXPECT_EQ(f.view()->pageCount(), 3);
    // Same number, other bytes: the number decides, not the data, so the view keeps its three
    // pages and no second signal comes.
    f.layer.update(revision(1, numberedPages(5)));
    QTest::qWait(50);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(f.view()->pageCount(), 3);

    // Another kind of file: no bytes empty the view.
    ASSERT_TRUE(f.show(revision(2, std::nullopt)));
    EXPECT_EQ(f.view()->pageCount(), 0);
    EXPECT_EQ(f.view()->message(), "");
}

// Presenting a document, or no PDF at all as a window does at start-up, has no
// message to show and so looks up no string (an empty key was logged missing).
TEST(PDFLayer, NoMessageLooksUpNoString)
{
    // Static because a message handler is a plain function pointer, so the lambda cannot capture.
    // It outlives the test, hence the clear.
    static QStringList missing;
    missing.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QLatin1String("missing localized string")))
                missing << text;
        });
    // Built after the handler is installed, so messages logged during construction are caught too.
    LayerFixture f;
    ASSERT_TRUE(f.show(revision(1, std::nullopt)));
    ASSERT_TRUE(f.show(revision(2, numberedPages(2))));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(f.view()->message().isEmpty());
    EXPECT_EQ(missing, QStringList());
}

TEST(PDFLayer, RestoresRotationZoomAndPositionAndClearsFind)
{
    LayerFixture f;
    ASSERT_TRUE(f.show(revision(1, numberedPages(10))));
    f.findModel.open();
    f.findModel.setQuery("Page");
    f.findModel.restartSearch();
    // One hit on each of the ten pages, so the next revision has results to clear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.findModel.matches().size() == 10; }, 5000));

    PDFLayerInput next = revision(2, numberedPages(10));
    next.rotation = -90;
    next.initialZoom = 1.5;
    next.scrollPositionToRestore = 0.5;
    ASSERT_TRUE(f.show(next));
    // A rotation of -90 is normalized to the range from 0 up: 360 - 90 = 270.
    EXPECT_EQ(f.view()->addedRotation(), 270);
    EXPECT_DOUBLE_EQ(f.view()->zoom(), 1.5);
    EXPECT_NEAR(f.view()->documentFraction(), 0.5, 0.01);
    // The bar stays with its text; the results went with the old revision.
    EXPECT_TRUE(f.findModel.isOpen());
    EXPECT_EQ(f.findModel.query(), "Page");
    EXPECT_TRUE(f.findModel.matches().empty());
    EXPECT_TRUE(f.view()->highlights().empty());
    // Gestures are reported outward; a restored zoom is not.
    EXPECT_TRUE(f.zooms.empty());
    f.view()->applyZoom(0.5);
    // The gesture's argument is a factor, the reported value the resulting zoom: 1.5 * 0.5 = 0.75.
    EXPECT_EQ(f.zooms, std::vector<double>{0.75});
}

TEST(PDFLayer, BadFilesShowAMessageAndNoOverlays)
{
    // A null message means that the wording is left open and any text that is not empty will do.
    struct Case {
        std::optional<QByteArray> data;
        PDFLoadFailure failure;
        const char *message;
    };
    LayerFixture f;
    int number = 0;
    for (const Case &c : std::vector<Case>{
             {readFixture("locked.pdf"), PDFLoadFailure::locked, "This PDF is protected by a password."},
             {readFixture("damaged.pdf"), PDFLoadFailure::unreadable, nullptr},
             {readFixture("zero-pages.pdf"), PDFLoadFailure::noPages, "This PDF has no pages."},
             {QByteArray(), PDFLoadFailure::unreadable, nullptr},
         }) {
        SCOPED_TRACE(int(c.failure));
        // Each row needs a new number, because the layer skips a revision it has already loaded.
        // Failed loads signal documentApplied too, or this would time out.
        ASSERT_TRUE(f.show(revision(++number, c.data)));
        EXPECT_EQ(f.layer.loadFailure(), c.failure);
        EXPECT_EQ(f.view()->pageCount(), 0);
        EXPECT_FALSE(f.view()->message().isEmpty());
        if (c.message) {
            EXPECT_EQ(f.view()->message().toStdString(), c.message);
        }
        EXPECT_FALSE(f.layer.rotationOverlay()->isVisible());
        EXPECT_FALSE(f.layer.pageIndicator()->isVisible());
    }
    // A good file after the failures must clear the message and bring both overlays back.
    ASSERT_TRUE(f.show(revision(++number, readFixture("text-pages.pdf"))));
    EXPECT_TRUE(f.view()->message().isEmpty());
    EXPECT_TRUE(f.layer.rotationOverlay()->isVisible());
    EXPECT_TRUE(f.layer.pageIndicator()->isVisible());
}

TEST(PDFLayer, FindBarTakesTheRotationControlsPlace)
{
    LayerFixture f;
    ASSERT_TRUE(f.show(revision(1, readFixture("text-pages.pdf"))));
    EXPECT_TRUE(f.layer.rotationOverlay()->isVisible());
    EXPECT_FALSE(f.layer.findBar()->isVisible());
    f.findModel.open();
    EXPECT_TRUE(f.layer.findBar()->isVisible());
    EXPECT_FALSE(f.layer.rotationOverlay()->isVisible());
    // Both sit 12 from the top right corner of the pages' area.
    const QRect viewport = f.view()->viewport()->geometry();
    // QRect::right() is left + width - 1, so adding 1 on both sides compares true edges: a
    // rectangle from 0 with width 100 has right() 99 and its edge at 100.
    EXPECT_EQ(f.layer.findBar()->geometry().right() + 1, viewport.right() + 1 - 12);
    EXPECT_EQ(f.layer.findBar()->geometry().top(), 12);
    EXPECT_EQ(f.layer.pageIndicator()->geometry().left(), 12);
    EXPECT_EQ(f.layer.pageIndicator()->geometry().bottom() + 1, viewport.bottom() + 1 - 12);
    f.findModel.close();
    EXPECT_TRUE(f.layer.rotationOverlay()->isVisible());

    // The overlay's buttons ask for a quarter turn either way.
    f.layer.rotationOverlay()->leftButton()->click();
    f.layer.rotationOverlay()->rightButton()->click();
    // The clicks arrive as relative degrees through the layer's signal, left first.
    EXPECT_EQ(f.rotations, (std::vector<int>{-90, 90}));

    // Flipping match case writes the preference and searches again.
    f.findModel.open();
    f.findModel.setQuery("ABC");
    f.findModel.restartSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.findModel.isSearching(); }, 5000));
    // Case is ignored at first, so "ABC" finds all six spellings in the file; with case on, one is
    // left.
    EXPECT_EQ(f.findModel.matches().size(), 6u);
    f.layer.findBar()->findChild<PDFSymbolButton *>("pdf-find-match-case")->click();
    EXPECT_TRUE(f.findOptions.caseSensitive());
    // This wait works because the click has started the new search by the time it returns. If the
    // start came later, isSearching would still be false from the first search and the old six
    // matches would be counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.findModel.isSearching(); }, 5000));
    EXPECT_EQ(f.findModel.matches().size(), 1u);
}

TEST(PDFLayer, TypingInTheFindFieldSearchesAndKeysStepAndClose)
{
    LayerFixture f;
    ASSERT_TRUE(f.show(revision(1, readFixture("text-pages.pdf"))));
    f.renderer.toggleFind();
    FocusClaimingTextField *field = f.layer.findBar()->field();
    // Keys sent to the field before it has focus could be lost, so the typing waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(f.findModel.query(), "abc");
    // The test does not restart the search itself here; typing in the field has to do that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.findModel.isSearching(); }, 5000));
    EXPECT_EQ(f.findModel.matches().size(), 6u);
    EXPECT_EQ(f.findModel.countText(), "1 of 6");
    QTest::keyClick(field, Qt::Key_Return);
    // Return steps forward from the first match, index 0 to 1.
    EXPECT_EQ(f.findModel.currentIndex(), 1);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(f.findModel.isOpen());
    EXPECT_TRUE(f.findModel.matches().empty());
    // Closing by key hands the keyboard back to the page view, not just away from the field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view()->hasFocus(); }, 2000));
}

// The bar is placed when it opens, with an empty counter; a longer counter
// later ("No matches") must widen it, not be cut off, and the bar keeps to
// its corner.
TEST(PDFLayer, OverlaysGrowWithTheirTextAndKeepToTheirCorners)
{
    LayerFixture f;
    ASSERT_TRUE(f.show(revision(1, readFixture("text-pages.pdf"))));
    f.findModel.open();
    PDFFindBar *bar = f.layer.findBar();
    QLabel *counter = bar->findChild<QLabel *>();
    ASSERT_NE(counter, nullptr);
    // True when neither the label nor the panel around it is narrower than its size hint; a
    // smaller label would cut its text off.
    const auto fits = [&](QWidget *overlay, QLabel *label) {
        return label->width() >= label->sizeHint().width() && overlay->width() >= overlay->sizeHint().width();
    };
    // Goes from no matches to "1 of 6" and back, so the counter must shrink and then grow again on
    // an open bar.
    for (const char *query : {"zzz", "abc", "zzz"}) {
        SCOPED_TRACE(query);
        f.findModel.setQuery(query);
        f.findModel.restartSearch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.findModel.isSearching(); }, 5000));
        EXPECT_EQ(counter->text(), f.findModel.countText());
        // Waits because the new size may be applied in a later turn of the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fits(bar, counter); }, 2000))
            << counter->width() << " < " << counter->sizeHint().width();
        // The bar may change its width, but its right edge stays put, so it has to move left as it
        // grows.
        EXPECT_EQ(bar->geometry().right() + 1,
                  f.view()->viewport()->geometry().right() + 1 - PDFFloatingPanel::outerPadding);
    }
}

TEST(PDFLayer, PageIndicatorClickTypeAndReturnJumps)
{
    LayerFixture f;
    ASSERT_TRUE(f.show(revision(1, numberedPages(10))));
    PDFPageIndicator *indicator = f.layer.pageIndicator();
    EXPECT_EQ(indicator->label()->text(), "1 / 10");
    EXPECT_EQ(indicator->label()->accessibleName(), "Page 1 of 10");
    // Takes a zero-based index, so 3 shows as "4 / 10".
    f.view()->goToPage(3);
    EXPECT_EQ(indicator->label()->text(), "4 / 10");

    QTest::mouseClick(indicator->label(), Qt::LeftButton);
    ASSERT_TRUE(f.pageIndicator.isEditing());
    FocusClaimingTextField *field = indicator->field();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    EXPECT_EQ(field->text(), "4");
    field->selectAll();
    // The spaces around the number are ignored: " 8 " jumps to page 8, which is index 7.
    QTest::keyClicks(field, " 8 ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(f.pageIndicator.isEditing());
    EXPECT_EQ(f.view()->currentPageIndex(), 7);
    EXPECT_EQ(indicator->label()->text(), "8 / 10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view()->hasFocus(); }, 2000));

    // Escape leaves the field without jumping.
    QTest::mouseClick(indicator->label(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    field->selectAll();
    QTest::keyClicks(field, "2");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(f.pageIndicator.isEditing());
    EXPECT_EQ(f.view()->currentPageIndex(), 7);
}

TEST(PDFDocumentRenderer, ZoomCommandsStepFromTheEffectiveZoom)
{
    LayerFixture f;
    // A proxy without a view, as before any PDF is set up. Each command must cope with that: no
    // zoom comes back, the callback is not run and the rotation reads 0.
    PDFViewProxy empty;
    PDFDocumentRenderer nothing(&empty, &f.findModel);
    EXPECT_EQ(nothing.changeZoom(ZoomChange::zoomIn), std::nullopt);
    bool called = false;
    nothing.currentScrollPosition([&](double) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(nothing.currentRotation(), 0);
    nothing.rotate(90);

    ASSERT_TRUE(f.show(revision(1, numberedPages(4))));
    std::vector<std::optional<double>> ins;
    for (int step = 0; step < 5; ++step)
        ins.push_back(f.renderer.changeZoom(ZoomChange::zoomIn));
    // Steps of 0.25 starting from 1.0. The fourth reaches the upper limit of 2.0 and the fifth
    // stays there.
    EXPECT_EQ(ins, (std::vector<std::optional<double>>{1.25, 1.5, 1.75, 2.0, 2.0}));
    f.view()->setZoom(0.6);
    // A full step down would give 0.6 - 0.25 = 0.35, below the lower limit, so the result is 0.5.
    EXPECT_EQ(f.renderer.changeZoom(ZoomChange::zoomOut), 0.5);
    // After a pinch left the zoom at 1.3.
    f.view()->setZoom(1.0);
    f.view()->applyZoom(1.3);
    // The step is added to the zoom the pinch left, 1.3 + 0.25 = 1.55, without rounding to a
    // multiple of 0.25 and without starting from the earlier 1.0.
    EXPECT_EQ(f.renderer.changeZoom(ZoomChange::zoomIn), 1.55);
    EXPECT_EQ(f.renderer.changeZoom(ZoomChange::reset), 1.0);
    EXPECT_EQ(f.zooms, std::vector<double>{1.3}) << "commands are not reported as gestures";

    f.view()->restore(1.0);
    // Starts outside the range of fractions, so a callback that did not run would be noticed. It
    // has to run before currentScrollPosition returns.
    double position = -1;
    f.renderer.currentScrollPosition([&](double fraction) { position = fraction; });
    EXPECT_DOUBLE_EQ(position, 1.0);
}

TEST(PDFDocumentRenderer, RotationFindAndFocus)
{
    LayerFixture f;
    ASSERT_TRUE(f.show(revision(1, readFixture("text-pages.pdf"))));
    f.renderer.rotate(-90);
    EXPECT_EQ(f.renderer.currentRotation(), 270);
    // Four quarter turns make a full one and lead back to 270; the single turn after them goes
    // past 360 and reads 0.
    for (int turn = 0; turn < 4; ++turn)
        f.renderer.rotate(90);
    EXPECT_EQ(f.renderer.currentRotation(), 270);
    f.renderer.rotate(90);
    EXPECT_EQ(f.renderer.currentRotation(), 0);

    // Closed: toggling opens and the field takes the keys.
    f.renderer.toggleFind();
    EXPECT_TRUE(f.findModel.isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.renderer.findInputHasFocus(); }, 2000));
    f.findModel.setQuery("abc");
    f.findModel.restartSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.findModel.isSearching(); }, 5000));
    f.renderer.findNext();
    EXPECT_EQ(f.findModel.currentIndex(), 1);
    f.renderer.findPrevious();
    f.renderer.findPrevious();
    // From index 1, two steps back give 0 and then wrap to 5, the last of the six matches.
    EXPECT_EQ(f.findModel.currentIndex(), 5);

    // Open but the PDF has the keys: the field takes them, the bar stays.
    f.renderer.focusSurface();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view()->hasFocus(); }, 2000));
    f.renderer.toggleFind();
    EXPECT_TRUE(f.findModel.isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.renderer.findInputHasFocus(); }, 2000));
    // Moving the focus to the field must not clear the results, unlike the closing toggle below.
    EXPECT_FALSE(f.findModel.matches().empty());

    // Open with the field focused: closes, clears, and the PDF has the keys.
    f.renderer.toggleFind();
    EXPECT_FALSE(f.findModel.isOpen());
    EXPECT_TRUE(f.findModel.matches().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view()->hasFocus(); }, 2000));

    // Stepping with the bar closed does nothing.
    f.renderer.findNext();
    EXPECT_EQ(f.findModel.currentIndex(), -1);
}

TEST(PDFPrinting, PlacementShrinksLargePagesAndTurnsLandscape)
{
    struct Case {
        QSizeF page;
        QSizeF paper;
        QRectF expected;
    };
    // The offsets center the page. A 100 by 200 page on 600 by 800 paper leaves (600 - 100) / 2 =
    // 250 and (800 - 200) / 2 = 300. The 400 by 200 page becomes 200 by 400 once turned, which
    // leaves 200 on both axes. The large pages are scaled by 0.5.
    const std::vector<Case> cases = {
        {{100, 200}, {600, 800}, {250, 300, 100, 200}}, // smaller: kept, centred
        {{1200, 1600}, {600, 800}, {0, 0, 600, 800}},   // larger: shrunk
        {{400, 200}, {600, 800}, {200, 200, 200, 400}}, // landscape on portrait paper: turned
        {{1600, 1200}, {600, 800}, {0, 0, 600, 800}},   // turned and shrunk
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page.width());
        // mapRect yields the bounding rectangle, which is the same for a turn either way; the
        // corner check after the loop settles the direction.
        const QRectF placed = PDFPrinting::placement(c.page, c.paper).mapRect(QRectF(QPointF(0, 0), c.page));
        EXPECT_NEAR(placed.left(), c.expected.left(), 1e-9);
        EXPECT_NEAR(placed.top(), c.expected.top(), 1e-9);
        EXPECT_NEAR(placed.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(placed.height(), c.expected.height(), 1e-9);
    }
    // Turned clockwise: the page's top left corner lands at the top right.
    const QPointF corner = PDFPrinting::placement({400, 200}, {600, 800}).map(QPointF(0, 0));
    // The turned page covers x from 200 to 400 and y from 200 to 600, so its top right corner is
    // (400, 200).
    EXPECT_NEAR(corner.x(), 400, 1e-9);
    EXPECT_NEAR(corner.y(), 200, 1e-9);
}

TEST(PDFPrinting, PrintsEveryPageToAPDFFile)
{
    QTemporaryDir folder;
    const QString output = folder.filePath("printed.pdf");
    const auto document = loadDocument(readFixture("text-pages.pdf"));
    ASSERT_TRUE(document);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    // At 72 dots per inch one device unit equals one point, the unit of PDF page sizes.
    printer.setResolution(72);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_TRUE(PDFPrinting::print(*document, 90, printer));

    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the result back with Poppler, so the check is on the written file and not on what the
    // printer object says.
    const std::unique_ptr<Poppler::Document> printed = Poppler::Document::loadFromData(file.readAll());
    ASSERT_TRUE(printed);
    ASSERT_EQ(printed->numPages(), 3);
    // The first page, turned by the user, is landscape and lands turned on
    // portrait paper; a page has ink on it.
    const QImage first = printed->page(0)->renderToImage(36, 36);
    // Letter paper rendered at 36 dots per inch is about 306 by 396 pixels, so portrait means that
    // the width is the smaller side.
    EXPECT_LT(first.width(), first.height());
    bool ink = false;
    // Both loops stop at the first dark pixel; a blank page would run through to the end and leave
    // ink false.
    for (int y = 0; y < first.height() && !ink; ++y)
        for (int x = 0; x < first.width() && !ink; ++x)
            ink = qGray(first.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);

    // Already set when printing starts, so print has to look at the flag and return false instead
    // of reporting success.
    std::atomic<bool> cancelled{true};
    QPrinter again(QPrinter::HighResolution);
    again.setOutputFormat(QPrinter::PdfFormat);
    again.setOutputFileName(folder.filePath("cancelled.pdf"));
    EXPECT_FALSE(PDFPrinting::print(*document, 0, again, &cancelled));
}

} // namespace
} // namespace tandro
