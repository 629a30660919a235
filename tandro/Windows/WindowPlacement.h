#pragma once

#include "tandro/Windows/ViewerWindowKind.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace tandro {

namespace WindowPlacement {

// A new window's size when no frame is remembered.
QSize defaultSize(ViewerWindowKind kind);

// The frame of a window shown on its own for the first time: the remembered
// frame, moved down and right by one step while another window's corner
// already sits exactly there (at most 20 steps); without one, `size`
// (shrunk to the screen) in the middle of `screen`.
QRect frameForNewWindow(const std::optional<QRect> &remembered, QSize size, const QRect &screen,
                        const QList<QPoint> &takenCorners);

// A saved frame as it can be used on these screens (their available
// areas): kept where enough of it shows to be grabbed; otherwise moved onto
// the screen it overlaps most (else the nearest one), shrunk to fit it.
// Without screens the frame stays as it is.
QRect onScreen(const QRect &frame, const QList<QRect> &screens);

// The available areas of the screens attached now.
QList<QRect> availableScreenAreas();

inline constexpr int cascadeStep = 28;
// How much of a window must show on one screen to count as on it.
inline constexpr QSize visibleEnough{120, 40};
inline constexpr int maximumCascadeSteps = 20;

} // namespace WindowPlacement

} // namespace tandro
