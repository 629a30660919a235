#pragma once

#include "tandro/Windows/ViewerWindowKind.h"

#include <QRect>
#include <QString>

#include <optional>

namespace tandro {

class UserDefaults;

// The frame the user last gave a window of each kind, which new windows of
// that kind start from. Kept as "x y width height" in the user defaults.
class WindowFrameStore {
public:
    explicit WindowFrameStore(UserDefaults &defaults) : m_defaults(defaults) {}

    // None when nothing usable is stored.
    std::optional<QRect> lastUserAdjustedFrame(ViewerWindowKind kind) const;
    void setLastUserAdjustedFrame(ViewerWindowKind kind, const QRect &frame);

    static QString descriptor(const QRect &frame);
    // None unless it is "x y width height" of a window at least 400 by 300
    // with its corner within `maximumCoordinate` of the origin.
    static constexpr qint64 maximumCoordinate = 1000000;
    static std::optional<QRect> frameFromDescriptor(const QString &descriptor);

private:
    UserDefaults &m_defaults;
};

} // namespace tandro
