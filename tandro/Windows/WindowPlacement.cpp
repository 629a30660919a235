#include "tandro/Windows/WindowPlacement.h"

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

} // namespace WindowPlacement

} // namespace tandro
