/*
 * Shows a document as one scrolling column of pages. Changes of document, zoom, rotation or size
 * go through relayout(), which rebuilds the frames and scroll ranges while holding a chosen point
 * in place. Painting draws cached images, or white where there is none to use, and then asks the
 * renderer for what is missing; each finished image comes back through takeRenderedPage(), enters
 * the cache and repaints its page if that is in or next to the visible range. The scroll bars hold
 * the scroll position, and smooth scrolling only moves the vertical one.
 */
#include "tandro/PDF/PDFSurfaceView.h"

#include "tandro/PDF/PDFDocument.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tandro {

namespace L = PDFSurfaceLayout;

// One object shared by the surfaces, built on first use, so a listener can follow document changes
// in any of them through a single connection.
PDFSurfaceEvents &PDFSurfaceEvents::instance()
{
    static PDFSurfaceEvents events;
    return events;
}

PDFSurfaceView::PDFSurfaceView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // A signal argument needs a registered type to travel through a queued connection between
    // threads.
    qRegisterMetaType<tandro::PDFRenderRequest>();
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent() first fills the whole exposed rectangle, so Qt need not clear the background
    // before it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    verticalScrollBar()->setSingleStep(int(L::lineScroll));
    horizontalScrollBar()->setSingleStep(int(L::lineScroll));

    m_renderer = new PDFPageRenderer(this);
    connect(m_renderer, &PDFPageRenderer::pageRendered, this, &PDFSurfaceView::takeRenderedPage);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(250);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(int(std::lround(value.toDouble()))); });
}

PDFSurfaceView::~PDFSurfaceView() = default;

int PDFSurfaceView::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

void PDFSurfaceView::setDocument(std::shared_ptr<const PDFDocument> document)
{
    m_scrollAnimation->stop();
    m_document = std::move(document);
    m_addedRotation = 0;
    m_column.reset();
    m_columnRotation = -1;
    m_hits.clear();
    m_currentHit = -1;
    // Cache keys are bare page numbers, so an image left here would be painted as the same page of
    // the new document.
    m_cache.clear();
    m_cachedBytes = 0;
    m_lastWanted.clear();
    m_renderer->setDocument(m_document);
    // The scroll bars return to 0 before relayout(), which still takes its anchor from the old
    // frames and would otherwise carry the old place over into the new document.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    relayout(0);
    viewport()->update();
    emit documentChanged();
    emit PDFSurfaceEvents::instance().documentChanged(this);
}

void PDFSurfaceView::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    viewport()->update();
}

// Emits no zoomChanged, unlike applyZoom(), so a listener that hands the reported zoom back to
// this method starts no loop. Both keep the middle of the view in place.
void PDFSurfaceView::setZoom(double zoom)
{
    m_zoom = L::clampZoom(zoom);
    relayout(viewport()->height() / 2.0);
}

void PDFSurfaceView::applyZoom(double factor)
{
    // The product is clamped, not the factor: at zoom 1.9 a factor of 1.1 gives 2.0, and that is
    // the value reported.
    const double zoom = L::clampZoom(m_zoom * factor);
    m_zoom = zoom;
    relayout(viewport()->height() / 2.0);
    emit zoomChanged(zoom);
}

void PDFSurfaceView::rotate(int degrees)
{
    if (!m_document)
        return;
    m_addedRotation = L::normalizedDegrees(m_addedRotation + degrees);
    relayout(viewport()->height() / 2.0);
}

void PDFSurfaceView::relayout(double anchorY)
{
    // The point at anchorY keeps its place on its page across the change.
    int anchorPage = -1;
    double anchorFraction = 0;
    // The anchor must be read before the frames are replaced. It is kept as a page and a fraction
    // of its height, because pages scale and gaps do not. With scroll 200 and anchorY 206, a page
    // of height 800 whose top is 6 gives the fraction 0.5; once its height is 1600, the new scroll
    // is 6 + 800 - 206 = 600.
    if (m_frames.count() > 0) {
        const double y = scrollY() + anchorY;
        anchorPage = L::currentPageIndex(m_frames, y);
        const double height = m_frames.size(anchorPage).height();
        anchorFraction = height > 0 ? (y - m_frames.top(anchorPage)) / height : 0;
    }

    if (!m_document) {
        m_column.reset();
    } else if (!m_column || m_columnRotation != m_addedRotation) {
        // Measured again only for a new document or rotation; zooming and resizing reuse the
        // column.
        m_column = std::make_shared<const L::PageColumn>(L::makeColumn(m_document->pageSizes(), m_addedRotation));
        m_columnRotation = m_addedRotation;
    }
    const QSizeF largest = m_column ? m_column->largest : QSizeF();
    m_fitScale = L::fitScale(largest, QSizeF(viewport()->size()));
    m_frames = L::layoutPages(m_column, scaleFactor());
    // The ranges must be set before the value below, since a scroll bar clamps its value to the
    // range it has at that moment.
    updateScrollBars();

    if (anchorPage >= 0 && anchorPage < m_frames.count()) {
        const double y = m_frames.top(anchorPage) + anchorFraction * m_frames.size(anchorPage).height() - anchorY;
        verticalScrollBar()->setValue(int(std::lround(y)));
    }
    viewport()->update();
    emit visibleAreaChanged();
}

void PDFSurfaceView::updateScrollBars()
{
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setPageStep(view.width());
    // Rounded up so that the last partial row can be reached: a height of 1000.3 in a view of 600
    // gives a maximum of 401. A column that fits gives 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_frames.height)) - view.height()));
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_frames.width)) - view.width()));
}

double PDFSurfaceView::scrollY() const
{
    return verticalScrollBar()->value();
}

double PDFSurfaceView::scrollX() const
{
    return horizontalScrollBar()->value();
}

double PDFSurfaceView::verticalScrollRoom() const
{
    return verticalScrollBar()->maximum();
}

double PDFSurfaceView::documentFraction() const
{
    return L::documentFraction(scrollY(), verticalScrollRoom());
}

void PDFSurfaceView::restore(double fraction)
{
    const std::optional<double> offset = L::offsetForFraction(fraction, verticalScrollRoom());
    if (!offset)
        return;
    m_scrollAnimation->stop();
    verticalScrollBar()->setValue(int(std::lround(*offset)));
}

void PDFSurfaceView::scrollSmoothly(double distance)
{
    // Must be read before stop() below. The stored target counts only while the animation runs, as
    // other ways of scrolling do not update it.
    const bool running = m_scrollAnimation->state() == QAbstractAnimation::Running;
    // Keys pressed in a row add up from where the running scroll is heading.
    const double origin = running ? m_smoothTarget : scrollY();
    // Clamping the stored target keeps presses beyond the end from piling up, so the first press
    // back moves at once. Two quick line steps down from 100 aim at 124, then 148, however far the
    // animation has come.
    m_smoothTarget = L::clampedScrollTarget(origin, distance, verticalScrollRoom());
    m_scrollAnimation->stop();
    // Each run starts from what is on screen now, not from the old target, so a new key press
    // causes no jump.
    m_scrollAnimation->setStartValue(scrollY());
    m_scrollAnimation->setEndValue(m_smoothTarget);
    m_scrollAnimation->start();
}

int PDFSurfaceView::currentPageIndex() const
{
    return L::currentPageIndex(m_frames, scrollY() + viewport()->height() / 2.0);
}

void PDFSurfaceView::goToPage(int index)
{
    if (index < 0 || index >= m_frames.count())
        return;
    m_scrollAnimation->stop();
    // Leaves half the margin visible above the page, which puts page 0 at offset 0 exactly.
    verticalScrollBar()->setValue(int(std::lround(m_frames.top(index) - L::fitMargin / 2)));
}

void PDFSurfaceView::setHighlights(std::vector<PDFTextHit> hits, int current)
{
    m_hits = std::move(hits);
    // An index outside the list becomes -1, which no hit matches when painting, so none gets the
    // current colour.
    m_currentHit = (current >= 0 && current < int(m_hits.size())) ? current : -1;
    viewport()->update();
}

// Adding at the end keeps the current index valid. The new hits must not belong to earlier pages
// than those already held, because paintEvent() finds its first hit by binary search.
void PDFSurfaceView::appendHighlights(const std::vector<PDFTextHit> &hits)
{
    m_hits.insert(m_hits.end(), hits.begin(), hits.end());
    viewport()->update();
}

void PDFSurfaceView::setCurrentHighlight(int current)
{
    m_currentHit = (current >= 0 && current < int(m_hits.size())) ? current : -1;
    viewport()->update();
}

// Moves a frame from document to viewport coordinates; a page that starts above the view gets a
// negative top.
QRectF PDFSurfaceView::pageRect(int index) const
{
    const QRectF frame = m_frames.frame(index, viewport()->width());
    return frame.translated(-scrollX(), -scrollY());
}

QRectF PDFSurfaceView::hitRect(int page, const QRectF &pointsRect) const
{
    if (!m_document || page < 0 || page >= m_document->pageCount())
        return {};
    const QSizeF points = m_document->pageSizes()[std::size_t(page)];
    const QRectF turned = L::rotateRect(pointsRect, points, m_addedRotation);
    const QRectF frame = pageRect(page);
    const QSizeF turnedPoints = L::rotatedSize(points, m_addedRotation);
    // The factor is taken from the frame itself rather than from the scale, so highlights also fit
    // a page that was widened to the one-pixel minimum.
    const double sx = frame.width() / turnedPoints.width();
    const double sy = frame.height() / turnedPoints.height();
    return {frame.left() + turned.left() * sx, frame.top() + turned.top() * sy, turned.width() * sx,
            turned.height() * sy};
}

void PDFSurfaceView::revealHit(const PDFTextHit &hit)
{
    if (hit.rects.empty())
        return;
    QRectF area;
    // A hit can have several rectangles, and their union is revealed as one area.
    for (const QRectF &rect : hit.rects)
        area |= hitRect(hit.page, rect);
    if (area.isEmpty())
        return;
    m_scrollAnimation->stop();
    const QRectF view = viewport()->rect();
    // Each axis moves only if the hit is not wholly in sight, and then centres it. The area is in
    // viewport coordinates, so the scroll is added back: scroll 1000, centre 900 and a view of 600
    // give 1600.
    if (area.top() < 0 || area.bottom() > view.height())
        verticalScrollBar()->setValue(int(std::lround(scrollY() + area.center().y() - view.height() / 2)));
    if (area.left() < 0 || area.right() > view.width())
        horizontalScrollBar()->setValue(int(std::lround(scrollX() + area.center().x() - view.width() / 2)));
}

QColor PDFSurfaceView::findMatchColor()
{
    return QColor::fromRgbF(1.0f, 213.0f / 255.0f, 0.0f, 0.55f);
}

QColor PDFSurfaceView::currentFindMatchColor()
{
    return QColor::fromRgbF(1.0f, 149.0f / 255.0f, 0.0f, 0.75f);
}

std::pair<int, int> PDFSurfaceView::visibleRange() const
{
    // An end before the start makes the loops over the range run zero times.
    if (m_frames.count() == 0)
        return {0, -1};
    const double top = scrollY();
    const double bottom = top + viewport()->height();
    int first = L::currentPageIndex(m_frames, top);
    // The page that starts above the top edge may have left the view already, with only the gap
    // below it showing; the next page is then the first.
    if (m_frames.top(first) + m_frames.size(first).height() < top && first + 1 < m_frames.count())
        ++first;
    const int last = L::currentPageIndex(m_frames, bottom);
    // A view lower than the gap can lie wholly inside it, where `first` has moved on and `last`
    // has not.
    return {first, std::max(first, last)};
}

// Also serves as the validity test for the cache: a new rotation, scale or pixel ratio makes the
// stored requests unequal, so their pages are drawn again without clearing the cache.
PDFRenderRequest PDFSurfaceView::requestFor(int page) const
{
    const double ratio = viewport()->devicePixelRatioF();
    return {page, m_addedRotation, scaleFactor(), ratio};
}

bool PDFSurfaceView::visiblePagesDrawn() const
{
    const auto [first, last] = visibleRange();
    for (int page = first; page <= last; ++page) {
        const auto found = m_cache.find(page);
        if (found == m_cache.end() || !(found->second.request == requestFor(page)))
            return false;
    }
    return true;
}

void PDFSurfaceView::requestMissingPages()
{
    if (!m_document)
        return;
    const auto [first, last] = visibleRange();
    if (last < first)
        return;
    // In sight first, from the middle outwards; then one page on each side.
    std::vector<int> order;
    // With pages 3 to 6 in sight and 4 in the middle, the order is 4, 3, 5, 6, then 7 and 2 as
    // neighbours.
    const int middle = currentPageIndex();
    for (int distance = 0; distance <= last - first; ++distance) {
        if (middle - distance >= first && middle - distance <= last)
            order.push_back(middle - distance);
        if (distance > 0 && middle + distance <= last && middle + distance >= first)
            order.push_back(middle + distance);
    }
    if (last + 1 < pageCount())
        order.push_back(last + 1);
    if (first - 1 >= 0)
        order.push_back(first - 1);

    std::vector<PDFRenderRequest> wanted;
    for (int page : order) {
        const PDFRenderRequest request = requestFor(page);
        const auto found = m_cache.find(page);
        if (found == m_cache.end() || !(found->second.request == request))
            wanted.push_back(request);
    }
    // This runs at the end of each paint with a document, so an unchanged list must not replace
    // the renderer's queue again.
    if (wanted == m_lastWanted)
        return;
    m_lastWanted = wanted;
    m_renderer->setWanted(std::move(wanted));
}

void PDFSurfaceView::takeRenderedPage(quint64 identity, PDFRenderRequest request, QImage image)
{
    // A drawing can arrive after its document was replaced. The page number alone might still
    // match, so the identity decides.
    if (!m_document || m_document->identity() != identity || request.page >= pageCount())
        return;
    // A page without an entry gets an empty one here, whose null image counts 0 bytes, so the
    // subtraction holds for new and replaced images alike.
    CachedPage &entry = m_cache[request.page];
    m_cachedBytes -= entry.image.sizeInBytes();
    entry.image = std::move(image);
    entry.request = request;
    entry.lastUse = ++m_useClock;
    m_cachedBytes += entry.image.sizeInBytes();
    // The next list will lack this page; removing it here lets the two compare equal, so the
    // remaining requests are not sent again.
    std::erase_if(m_lastWanted, [&](const PDFRenderRequest &wanted) { return wanted == request; });
    trimCache();
    const auto [first, last] = visibleRange();
    if (request.page >= first - 1 && request.page <= last + 1)
        viewport()->update(pageRect(request.page).toAlignedRect());
}

void PDFSurfaceView::trimCache()
{
    if (m_cachedBytes <= m_cacheBudget)
        return;
    const auto [first, last] = visibleRange();
    std::vector<std::pair<quint64, int>> byAge;
    byAge.reserve(m_cache.size());
    for (const auto &[page, entry] : m_cache) {
        // Pages in sight and one on each side are kept even over budget, because
        // requestMissingPages() would ask for them again at the next paint.
        if (page < first - 1 || page > last + 1)
            byAge.emplace_back(entry.lastUse, page);
    }
    // The use counter comes first in each pair, so the least recently painted or delivered pages
    // are dropped first, and only until the budget is met.
    std::sort(byAge.begin(), byAge.end());
    for (const auto &[use, page] : byAge) {
        if (m_cachedBytes <= m_cacheBudget)
            break;
        const auto found = m_cache.find(page);
        m_cachedBytes -= found->second.image.sizeInBytes();
        m_cache.erase(found);
    }
}

void PDFSurfaceView::setCacheBudget(qint64 bytes)
{
    m_cacheBudget = bytes;
    trimCache();
}

void PDFSurfaceView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // The desktop's window colour, whatever canvas the document area paints
    // around other documents: pages stand out on it.
    painter.fillRect(event->rect(), QGuiApplication::palette().color(QPalette::Window));
    if (!m_document) {
        if (!m_message.isEmpty()) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            QFont font = painter.font();
            font.setPointSizeF(font.pointSizeF() * 1.1);
            painter.setFont(font);
            painter.drawText(viewport()->rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                             m_message);
        }
        return;
    }

    const auto [first, last] = visibleRange();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int page = first; page <= last; ++page) {
        const QRectF frame = pageRect(page);
        if (!frame.intersects(event->rect()))
            continue;
        const auto found = m_cache.find(page);
        // The rotation must match, though the scale need not: stretching can make up for a wrong
        // size but not for a wrong turn, so a turned page stays white until it is redrawn.
        if (found != m_cache.end() && found->second.request.rotation == m_addedRotation) {
            // A page drawn at another scale stands in, stretched, until the
            // new drawing arrives.
            found->second.lastUse = ++m_useClock;
            painter.drawImage(frame, found->second.image);
        } else {
            painter.fillRect(frame, Qt::white);
        }
    }
    // A hairline around each page keeps white paper apart from a white
    // canvas; on a grey or dark one it is barely there.
    painter.setPen(QPen(QColor(0, 0, 0, 36), 1));
    painter.setBrush(Qt::NoBrush);
    for (int page = first; page <= last; ++page)
        painter.drawRect(pageRect(page).adjusted(-0.5, -0.5, 0.5, 0.5));

    painter.setRenderHint(QPainter::Antialiasing);
    // Hits are in page order: start at the first page in sight.
    const auto start = std::lower_bound(m_hits.begin(), m_hits.end(), first,
                                        [](const PDFTextHit &hit, int page) { return hit.page < page; });
    for (int index = int(start - m_hits.begin()); index < int(m_hits.size()); ++index) {
        const PDFTextHit &hit = m_hits[std::size_t(index)];
        if (hit.page > last)
            break;
        const QColor colour = index == m_currentHit ? currentFindMatchColor() : findMatchColor();
        for (const QRectF &rect : hit.rects)
            painter.fillRect(hitRect(hit.page, rect).adjusted(-1, -1, 1, 1), colour);
    }
    // Asking from here means that scrolling, zooming and resizing need no request of their own:
    // each repaints, and the repaint finds what is missing.
    requestMissingPages();
}

void PDFSurfaceView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Anchored at the top edge, so what is there stays put while the fit scale follows the new
    // size.
    relayout(0);
}

// Runs when a scroll bar value changes. The whole viewport is repainted instead of shifted, and
// that paint also requests the pages that came into sight.
void PDFSurfaceView::scrollContentsBy(int, int)
{
    viewport()->update();
    emit visibleAreaChanged();
}

void PDFSurfaceView::keyPressEvent(QKeyEvent *event)
{
    // Keeps Ctrl combinations out of the scroll keys; otherwise Ctrl+J would scroll a line.
    if (event->modifiers() & Qt::ControlModifier) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const auto scroll = L::keyboardScroll(event->key(), event->modifiers() & Qt::ShiftModifier);
    if (!scroll) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    scrollSmoothly(L::scrollAmount(*scroll, viewport()->height()));
    event->accept();
}

void PDFSurfaceView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A touchpad gives pixels; a wheel notch (120) counts as 10 of them.
    const double delta = event->pixelDelta().y() != 0 ? event->pixelDelta().y() : event->angleDelta().y() / 12.0;
    // One notch forward gives 10 and so a factor of 1.1; a touchpad delta of -20 pixels gives 0.8.
    if (delta != 0)
        applyZoom(delta / 100.0 + 1.0);
    event->accept();
}

bool PDFSurfaceView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        // A pinch step of 0.05 becomes a factor of 1.05. The gesture is consumed even at 0, so the
        // base class does not see it.
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Each event carries only the change since the previous one.
            if (gesture->value() != 0)
                applyZoom(1.0 + gesture->value());
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace tandro
