/*
 * Works out where a window goes, as plain geometry on the rectangles passed in; only the last
 * function asks Qt for the real screens. A new frame is cascaded or centred, while a saved one is
 * kept, or moved and shrunk onto a single screen.
 */
#include "tandro/Windows/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace tandro {

namespace WindowPlacement {

QSize defaultSize(ViewerWindowKind kind)
{
    return kind == ViewerWindowKind::slide ? QSize(1280, 720) : QSize(1100, 850);
}

QRect frameForNewWindow(const std::optional<QRect> &remembered, QSize size, const QRect &screen,
                        const QList<QPoint> &takenCorners)
{
    if (remembered) {
        QRect frame = *remembered;
        // With corners (100, 100) and (128, 128) taken, a frame remembered at (100, 100) ends at
        // (156, 156). When the steps run out it is returned even if its corner is taken.
        for (int step = 0; step < maximumCascadeSteps && takenCorners.contains(frame.topLeft()); ++step)
            frame.translate(cascadeStep, cascadeStep);
        return frame;
    }
    if (screen.isEmpty())
        return QRect(QPoint(0, 0), size);
    const QSize fitted = size.boundedTo(screen.size());
    QRect frame(QPoint(0, 0), fitted);
    frame.moveCenter(screen.center());
    return frame;
}

QRect onScreen(const QRect &frame, const QList<QRect> &screens)
{
    const QRect *best = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect &screen : screens) {
        const QRect shown = frame.intersected(screen);
        // The smaller of the two sizes lets a window under 120 by 40 count once all of it shows.
        if (shown.width() >= std::min(frame.width(), visibleEnough.width()) &&
            shown.height() >= std::min(frame.height(), visibleEnough.height()))
            return frame;
        const qint64 overlap = qint64(shown.width()) * shown.height();
        if (!shown.isEmpty() && overlap > bestOverlap) {
            best = &screen;
            bestOverlap = overlap;
        }
    }
    if (!best) {
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (const QRect &screen : screens) {
            const QPoint offset = screen.center() - frame.center();
            const qint64 distance = qint64(offset.x()) * offset.x() + qint64(offset.y()) * offset.y();
            if (distance < nearest) {
                best = &screen;
                nearest = distance;
            }
        }
    }
    if (!best)
        return frame;
    QRect placed(frame.topLeft(), frame.size().boundedTo(best->size()));
    // QRect's right edge is left + width - 1, hence the + 1: 800 wide on a screen from 0 to 1919
    // stops at 1120. Shrinking first keeps clamp's upper bound from falling below its lower one.
    placed.moveLeft(std::clamp(placed.left(), best->left(), best->right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), best->top(), best->bottom() - placed.height() + 1));
    return placed;
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

} // namespace WindowPlacement

} // namespace tandro
