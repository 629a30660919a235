#pragma once

#include "tandro/Windows/ViewerWindowKind.h"

#include <QRect>
#include <QString>

#include <optional>

namespace tandro {

class UserDefaults;

// The frame the user last gave a window of each kind, which new windows of
// that kind start from. Kept as "x y width height" in the user defaults, the
// one form every saved window frame has (a tab group's in the session, a
// panel's under its own name).
class WindowFrameStore {
public:
    explicit WindowFrameStore(UserDefaults &defaults) : m_defaults(defaults) {}

    // None when nothing usable is stored.
    std::optional<QRect> lastUserAdjustedFrame(ViewerWindowKind kind) const;
    void setLastUserAdjustedFrame(ViewerWindowKind kind, const QRect &frame);

    static QString descriptor(const QRect &frame);
    // None unless it is "x y width height" of a window at least `smallest`
    // (a viewer window's minimum unless said) and at most 100000 by 100000,
    // with its corner within `maximumCoordinate` of the origin.
    static constexpr qint64 maximumCoordinate = 1000000;
    static std::optional<QRect> frameFromDescriptor(const QString &descriptor, QSize smallest = QSize(400, 300));

private:
    UserDefaults &m_defaults;
};

} // namespace tandro
