/*
 * Computes scales, page frames, scroll offsets and key steps from plain numbers, without a widget
 * or stored state. Page sizes are first turned and summed into a column in points, which then
 * serves a layout at any scale. Points grow with the scale while margins and gaps do not, so
 * positions are a scaled sum plus fixed spacing. The page searches rely on tops that rise with the
 * index.
 */
#include "tandro/PDF/PDFSurfaceLayout.h"

#include <Qt>

#include <algorithm>

namespace tandro::PDFSurfaceLayout {

int normalizedDegrees(int degrees)
{
    // The remainder keeps the sign of the dividend: -90 % 360 is -90, and adding 360 gives 270.
    const int rest = degrees % 360;
    return rest < 0 ? rest + 360 : rest;
}

QSizeF rotatedSize(const QSizeF &size, int degrees)
{
    const int turned = normalizedDegrees(degrees);
    return (turned == 90 || turned == 270) ? size.transposed() : size;
}

QSizeF largestPageSize(const std::vector<QSizeF> &pageSizes, int addedRotation)
{
    double width = 0;
    double height = 0;
    // Pages of 600 x 800 and 800 x 600 give 800 x 800, a size neither has, so that one scale fits
    // both.
    for (const QSizeF &size : pageSizes) {
        const QSizeF turned = rotatedSize(size, addedRotation);
        width = std::max(width, turned.width());
        height = std::max(height, turned.height());
    }
    return {width, height};
}

double fitScale(const QSizeF &largestPage, const QSizeF &viewSize)
{
    const double width = viewSize.width() - fitMargin;
    const double height = viewSize.height() - fitMargin;
    // Written as negated comparisons so that NaN, which fails any comparison with >, also ends
    // here instead of reaching the divisions.
    if (!(largestPage.width() > 0) || !(largestPage.height() > 0) || !(width > 0) || !(height > 0))
        return 1.0;
    return std::min(height / largestPage.height(), width / largestPage.width());
}

double clampZoom(double zoom)
{
    // Only NaN differs from itself, and std::clamp would pass it through.
    if (!(zoom == zoom))
        return 1.0;
    return std::clamp(zoom, minZoom, maxZoom);
}

double zoomAfter(ZoomChange change, double current, double step, double minimum, double maximum, double defaultZoom)
{
    switch (change) {
    case ZoomChange::zoomIn:
        return std::min(current + step, maximum);
    case ZoomChange::zoomOut:
        return std::max(current - step, minimum);
    case ZoomChange::reset:
        break;
    }
    return defaultZoom;
}

PageColumn makeColumn(const std::vector<QSizeF> &pageSizes, int addedRotation)
{
    PageColumn column;
    column.sizes.reserve(pageSizes.size());
    column.heightsBefore.reserve(pageSizes.size() + 1);
    // Entry i is the height of the pages before page i, so the first is 0 and the last is the
    // total: heights 800 and 600 give 0, 800, 1400.
    column.heightsBefore.push_back(0);
    for (const QSizeF &size : pageSizes) {
        const QSizeF turned = rotatedSize(size, addedRotation);
        column.sizes.push_back(turned);
        column.heightsBefore.push_back(column.heightsBefore.back() + turned.height());
    }
    column.largest = largestPageSize(pageSizes, addedRotation);
    return column;
}

double PageFrames::top(int index) const
{
    // Half the margin lies above page 0 and one gap above each later page. At scale 0.5, after a
    // first page of 800 points, page 1 starts at 6 + 400 + 8 = 414. The index is not checked here
    // or in size(), so callers need a column and a valid index.
    return fitMargin / 2 + scale * column->heightsBefore[std::size_t(index)] + index * pageSpacing;
}

QSizeF PageFrames::size(int index) const
{
    const QSizeF points = column->sizes[std::size_t(index)];
    return {std::max(1.0, points.width() * scale), std::max(1.0, points.height() * scale)};
}

QRectF PageFrames::frame(int index, double viewWidth) const
{
    if (index < 0 || index >= count())
        return {};
    const QSizeF onScreen = size(index);
    const double columnWidth = std::max(width, viewWidth);
    return {(columnWidth - onScreen.width()) / 2, top(index), onScreen.width(), onScreen.height()};
}

PageFrames layoutPages(std::shared_ptr<const PageColumn> column, double scale)
{
    PageFrames frames;
    frames.column = std::move(column);
    frames.scale = scale;
    const int count = frames.count();
    if (count == 0)
        return frames;
    frames.width = std::max(1.0, frames.column->largest.width() * scale) + fitMargin;
    // The column ends at the last page's bottom plus the other half of the margin, with no gap
    // after it.
    frames.height = frames.top(count - 1) + frames.size(count - 1).height() + fitMargin / 2;
    return frames;
}

double documentFraction(double offset, double room)
{
    if (!(room > 0))
        return 0;
    return std::clamp(offset / room, 0.0, 1.0);
}

std::optional<double> offsetForFraction(double fraction, double room)
{
    if (!(room > 0))
        return std::nullopt;
    if (!(fraction == fraction))
        fraction = 0;
    return std::clamp(fraction, 0.0, 1.0) * room;
}

namespace {

template <typename Top> int lastPageAtOrAbove(int count, Top top, double middle)
{
    // The tops must ascend. `best` is the last page found to start at or above `middle`, and stays
    // 0 if none does. With tops 6, 414, 700 and middle 500, page 1 passes, page 2 fails, and the
    // answer is 1.
    int lo = 0;
    int hi = count - 1;
    int best = 0;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (top(mid) <= middle) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

} // namespace

int currentPageIndex(const std::vector<double> &tops, double middle)
{
    return lastPageAtOrAbove(
        int(tops.size()), [&](int index) { return tops[std::size_t(index)]; }, middle);
}

int currentPageIndex(const PageFrames &frames, double middle)
{
    return lastPageAtOrAbove(
        frames.count(), [&](int index) { return frames.top(index); }, middle);
}

std::optional<KeyboardScroll> keyboardScroll(int key, bool shift)
{
    using Step = KeyboardScroll::Step;
    using Direction = KeyboardScroll::Direction;
    switch (key) {
    case Qt::Key_Space:
        return KeyboardScroll{Step::page, shift ? Direction::up : Direction::down};
    case Qt::Key_Down:
    case Qt::Key_J:
        return KeyboardScroll{shift ? Step::halfPage : Step::line, Direction::down};
    case Qt::Key_Up:
    case Qt::Key_K:
        return KeyboardScroll{shift ? Step::halfPage : Step::line, Direction::up};
    case Qt::Key_PageDown:
        return KeyboardScroll{Step::page, Direction::down};
    case Qt::Key_PageUp:
        return KeyboardScroll{Step::page, Direction::up};
    default:
        return std::nullopt;
    }
}

double scrollAmount(const KeyboardScroll &scroll, double visibleHeight)
{
    double amount = lineScroll;
    switch (scroll.step) {
    case KeyboardScroll::Step::page:
        amount = visibleHeight;
        break;
    case KeyboardScroll::Step::halfPage:
        amount = visibleHeight / 2;
        break;
    case KeyboardScroll::Step::line:
        break;
    }
    return scroll.direction == KeyboardScroll::Direction::up ? -amount : amount;
}

double clampedScrollTarget(double origin, double distance, double room)
{
    // The inner maximum stops at the top, the outer minimum at the end; a negative room counts as
    // 0.
    return std::min(std::max(room, 0.0), std::max(origin + distance, 0.0));
}

QRectF rotateRect(const QRectF &rect, const QSizeF &pageSize, int degrees)
{
    const double w = pageSize.width();
    const double h = pageSize.height();
    switch (normalizedDegrees(degrees)) {
    case 90:
        // A clockwise quarter sends (x, y) to (h - y, x), so the bottom edge becomes the left one.
        // On a 600 x 800 page, a 200 x 20 rectangle at (50, 100) lands at (680, 50) as 20 x 200.
        return {h - rect.bottom(), rect.left(), rect.height(), rect.width()};
    case 180:
        return {w - rect.right(), h - rect.bottom(), rect.width(), rect.height()};
    case 270:
        return {rect.top(), w - rect.right(), rect.height(), rect.width()};
    default:
        return rect;
    }
}

} // namespace tandro::PDFSurfaceLayout
