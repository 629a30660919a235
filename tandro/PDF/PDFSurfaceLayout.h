#pragma once

#include "tandro/Viewer/ViewerDisplayMode.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tandro {

// Geometry of the PDF surface as plain functions of numbers, so that every
// rule is tested by tables without a widget. Lengths are logical pixels of
// the view unless they say points (page space, 72 per inch).
namespace PDFSurfaceLayout {

// The whole margin of each axis around the largest page at fit scale.
inline constexpr double fitMargin = 12;
// Space between two pages of the column.
inline constexpr double pageSpacing = 8;
inline constexpr double minZoom = 0.5;
inline constexpr double maxZoom = 2.0;
// One keyboard line, in pixels on screen whatever the scale.
inline constexpr double lineScroll = 24;

// Degrees folded into 0...359.
int normalizedDegrees(int degrees);

// A page's size once turned by `degrees` (width and height swap at 90, 270).
QSizeF rotatedSize(const QSizeF &size, int degrees);

// Widest width and tallest height over all pages, taken separately, after
// turning each by `addedRotation`. (0, 0) without pages.
QSizeF largestPageSize(const std::vector<QSizeF> &pageSizes, int addedRotation);

// Scale at which the largest page fits the view with the margin; 1.0 when
// the page or the view leaves nothing to fit.
double fitScale(const QSizeF &largestPage, const QSizeF &viewSize);

double clampZoom(double zoom);

// Zoom after a menu command, from the current zoom; steps are not snapped.
double zoomAfter(ZoomChange change, double current, double step = 0.25, double minimum = minZoom,
                 double maximum = maxZoom, double defaultZoom = 1.0);

// The pages of one document turned by the added rotation, measured once
// (per document and rotation): each page's size and the running sum of the
// heights in points, so that a layout at any scale needs no walk over the
// pages.
struct PageColumn {
    std::vector<QSizeF> sizes;
    std::vector<double> heightsBefore; // one more entry than pages
    QSizeF largest;

    int count() const { return int(sizes.size()); }
};
PageColumn makeColumn(const std::vector<QSizeF> &pageSizes, int addedRotation);

// Where each page sits at a scale: tops and sizes in document pixels, pages
// centred in the wider of the column and the view. Made in constant time.
struct PageFrames {
    std::shared_ptr<const PageColumn> column;
    double scale = 1;
    double width = 0;
    double height = 0;

    int count() const { return column ? column->count() : 0; }
    double top(int index) const;
    // At least one pixel each way, so a sliver of a page can be seen.
    QSizeF size(int index) const;
    QRectF frame(int index, double viewWidth) const;
};
PageFrames layoutPages(std::shared_ptr<const PageColumn> column, double scale);

// 0 at the top of the document, 1 at the end; 0 when it cannot scroll.
double documentFraction(double offset, double room);

// The offset for a remembered fraction, clamped to 0...1; none when the
// document cannot scroll.
std::optional<double> offsetForFraction(double fraction, double room);

// Index of the last page whose top edge is at or above `middle` (a document
// y), by binary search over the page tops; 0 without pages.
int currentPageIndex(const std::vector<double> &tops, double middle);
int currentPageIndex(const PageFrames &frames, double middle);

struct KeyboardScroll {
    enum class Step { page, halfPage, line };
    enum class Direction { down, up };
    Step step;
    Direction direction;
    bool operator==(const KeyboardScroll &) const = default;
};

// The scroll a key asks for: space pages, j/k and the arrows step lines (half
// pages with Shift), the Page keys page; none for anything else.
std::optional<KeyboardScroll> keyboardScroll(int key, bool shift);

// Signed distance in pixels, positive downwards.
double scrollAmount(const KeyboardScroll &scroll, double visibleHeight);

// The offset a scroll by `distance` from `origin` ends at, kept in the room.
double clampedScrollTarget(double origin, double distance, double room);

// A rectangle given on the unturned page (of size `pageSize`, in any unit)
// as it lies on the page turned clockwise by `degrees`.
QRectF rotateRect(const QRectF &rect, const QSizeF &pageSize, int degrees);

} // namespace PDFSurfaceLayout

} // namespace tandro
