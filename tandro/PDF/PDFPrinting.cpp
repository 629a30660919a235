/*
 * Puts pages on paper in two steps: one function works out the shift, quarter turn and shrink for
 * a page, and the print loop renders the page to an image and paints it through that transform.
 * Placement is in printer dots, converted from points, while the image's own resolution is chosen
 * separately, so a coarser image still covers the same area. Cancelling is checked between pages,
 * not within one.
 */
#include "tandro/PDF/PDFPrinting.h"

#include "tandro/PDF/PDFDocument.h"
#include "tandro/PDF/PDFSurfaceLayout.h"

#include <poppler-qt6.h>

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace tandro::PDFPrinting {

QTransform placement(const QSizeF &page, const QSizeF &paper)
{
    if (page.isEmpty() || paper.isEmpty())
        return {};
    const bool pageLandscape = page.width() > page.height();
    const bool paperLandscape = paper.width() > paper.height();
    const bool turn = pageLandscape != paperLandscape;
    const QSizeF placed = turn ? page.transposed() : page;
    // The 1.0 keeps small pages from growing. A 1200 x 600 page on 500 x 1000 paper is turned to
    // 600 x 1200, then shrunk by 0.833 to fill the paper.
    const double scale = std::min({1.0, paper.width() / placed.width(), paper.height() / placed.height()});
    const QSizeF onPaper = placed * scale;
    QTransform transform;
    transform.translate((paper.width() - onPaper.width()) / 2, (paper.height() - onPaper.height()) / 2);
    if (turn) {
        // Clockwise: the page's left edge becomes the top.
        transform.translate(onPaper.width(), 0);
        // Points pass through these calls last to first: scaled, turned, then shifted. The turn
        // sends x to -y, which puts the page left of the origin, and the shift by its placed width
        // brings it back.
        transform.rotate(90);
    }
    transform.scale(scale, scale);
    return transform;
}

bool print(const PDFDocument &document, int addedRotation, QPrinter &printer, const std::atomic<bool> *cancelled)
{
    const std::unique_ptr<Poppler::Document> engine = document.openEngineDocument();
    if (!engine)
        return false;
    engine->setRenderHint(Poppler::Document::Antialiasing);
    engine->setRenderHint(Poppler::Document::TextAntialiasing);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Drawn as images at up to 300 dots per inch: sharp on paper, bounded in
    // memory for any page.
    const double resolution = std::min(300, printer.resolution());
    const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
    const double dotsPerPoint = printer.resolution() / 72.0;
    const auto rotation = Poppler::Page::Rotation(PDFSurfaceLayout::normalizedDegrees(addedRotation) / 90);
    for (int index = 0; index < document.pageCount(); ++index) {
        if (cancelled && cancelled->load()) {
            printer.abort();
            return false;
        }
        if (index > 0)
            printer.newPage();
        const std::unique_ptr<Poppler::Page> page = engine->page(index);
        if (!page)
            continue;
        const QSizeF points = PDFSurfaceLayout::rotatedSize(document.pageSizes()[std::size_t(index)], addedRotation);
        const QSizeF pageDots = points * dotsPerPoint;
        const QTransform transform = placement(pageDots, paper.size());
        // The determinant is the square of the shrink factor, with or without the turn.
        const double drawScale = std::sqrt(std::abs(transform.determinant()));
        double dpi = std::min(resolution, 72.0 * drawScale * dotsPerPoint);
        // Pixels grow with the square of the resolution, hence the root below: a page of 80
        // million pixels keeps 0.707 of its dpi.
        const double pixels = points.width() * points.height() * (dpi / 72) * (dpi / 72);
        if (pixels > 40e6)
            dpi *= std::sqrt(40e6 / pixels);
        const QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, rotation);
        if (image.isNull())
            continue;
        painter.save();
        painter.setTransform(transform);
        painter.drawImage(QRectF(QPointF(0, 0), pageDots), image);
        painter.restore();
    }
    return painter.end();
}

} // namespace tandro::PDFPrinting
