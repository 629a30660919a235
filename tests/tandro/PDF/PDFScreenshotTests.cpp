/*
 * Puts a whole PDF layer together with its find and page indicator models around one proxy, and
 * takes pictures of it in three states: page turned, search hits marked, page field open. The
 * pictures are judged by page geometry, label text and counts of coloured pixels, not against
 * stored images, so small differences in rendering do no harm. The states build on each other
 * within a pass, as the search runs in the turned document and the field opens with the search
 * still in place.
 */
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFLayer.h"
#include "tandro/PDF/PDFPageIndicator.h"
#include "tandro/PDF/PDFPageIndicatorModel.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "tests/tandro/PDF/PDFTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tandro {
namespace {

using namespace tandro::test;

// Roles not set here keep the colours of a default-constructed palette.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Base, QColor(40, 40, 40));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(50, 50, 50));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    return palette;
}

// Counts pixels close to a colour.
int pixelsNear(const QImage &image, QColor colour, int tolerance = 40)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences and must stay below the
            // tolerance. Against (255, 233, 115), a pixel of (245, 223, 115) is 10 + 10 + 0 = 20
            // away and counts at the default of 40.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                tolerance)
                ++count;
        }
    }
    return count;
}

// Shows a turned document with the find bar open and its hits, and the page
// indicator, in both appearances. TANDRO_PDF_SHOTS=<folder> keeps the
// pictures to look at.
TEST(PDFScreenshots, TurnedPageFindHighlightsAndPageIndicator)
{
    // Unset or empty means that no files are written; the checks run either way. The folder must
    // already exist, as save() does not create it.
    const QString folder = qEnvironmentVariable("TANDRO_PDF_SHOTS");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PDFViewProxy proxy;
        PDFFindModel find(&proxy, nullptr);
        PDFPageIndicatorModel indicator(&proxy);
        PDFLayer layer(&proxy, &find, &indicator);
        indicator.observe();
        // The palette belongs to the whole application, so it is copied first. The guard below
        // puts it back even when a failed ASSERT leaves the function early.
        const QPalette original = QApplication::palette();
        if (dark)
            QApplication::setPalette(darkPalette());
        const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        layer.resize(900, 640);
        layer.show();
        // Connected before update(), or a signal sent during that call would be missed and the
        // wait would run out.
        QSignalSpy applied(&layer, &PDFLayer::documentApplied);
        PDFLayerInput input;
        input.contentRevision = 1;
        input.data = readFixture("text-pages.pdf");
        input.rotation = 90;
        input.initialZoom = 1.0;
        layer.update(input);
        // A small file may be shown before update() returns.
        ASSERT_TRUE(applied.count() > 0 || applied.wait(5000));

        // The rotation control over the turned first page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return layer.view()->visiblePagesDrawn(); }, 5000));
        // Grabbed only once the visible pages are drawn, since an earlier picture could show them
        // still empty.
        const QImage rotated = layer.grab().toImage();
        if (!folder.isEmpty())
            rotated.save(QDir(folder).filePath(dark ? "pdf-rotated-dark.png" : "pdf-rotated-light.png"));
        // The turned letter page lies on its side.
        EXPECT_GT(layer.view()->pageRect(0).width(), layer.view()->pageRect(0).height());

        find.open();
        find.setQuery("abc");
        find.restartSearch();
        // Both parts are needed: the search has ended and all six hits are there, so a partial
        // result cannot pass.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !find.isSearching() && find.matches().size() == 6; }, 5000));
        find.moveToNext();
        ASSERT_TRUE(QTest::qWaitFor([&] { return layer.view()->visiblePagesDrawn(); }, 5000));
        QCoreApplication::processEvents();
        const QImage found = layer.grab().toImage();
        if (!folder.isEmpty())
            found.save(QDir(folder).filePath(dark ? "pdf-find-dark.png" : "pdf-find-light.png"));
        // Yellow highlights over white paper, and the current one in orange.
        EXPECT_GT(pixelsNear(found, QColor(255, 233, 115)), 50);
        // The two highlight colours are 58 + 51 = 109 apart, more than twice the tolerance, so no
        // pixel can count for both.
        EXPECT_GT(pixelsNear(found, QColor(255, 175, 64)), 20);

        indicator.beginEditing();
        QCoreApplication::processEvents();
        const QImage editing = layer.grab().toImage();
        if (!folder.isEmpty())
            editing.save(QDir(folder).filePath(dark ? "pdf-page-field-dark.png" : "pdf-page-field-light.png"));
        EXPECT_EQ(layer.pageIndicator()->label()->text(), "1 / 3");
    }
}

} // namespace
} // namespace tandro
