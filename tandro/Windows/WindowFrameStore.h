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
    static const QString viewerKey; // "WindowFrameLastUserAdjusted"
    static const QString slideKey;  // "WindowFrameLastUserAdjustedSlide"

    explicit WindowFrameStore(UserDefaults &defaults) : m_defaults(defaults) {}

    // None when nothing usable is stored.
    std::optional<QRect> lastUserAdjustedFrame(ViewerWindowKind kind) const;
    void setLastUserAdjustedFrame(ViewerWindowKind kind, const QRect &frame);

    static QString descriptor(const QRect &frame);
    static std::optional<QRect> frameFromDescriptor(const QString &descriptor);

private:
    UserDefaults &m_defaults;
};

} // namespace tandro
