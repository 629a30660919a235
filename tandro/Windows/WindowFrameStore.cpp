/*
 * Turns window frames into "x y width height" text and back, and keeps such a text in the user
 * defaults under the key for the window's kind. Writing skips invalid frames, and reading passes
 * the stored text through the strict parser, so a missing or damaged value yields no frame.
 */
#include "tandro/Windows/WindowFrameStore.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QStringList>

#include <algorithm>

namespace tandro {

namespace {

// Slide windows have their own key; the other kinds share the viewer windows' key.
QString keyFor(ViewerWindowKind kind)
{
    return (kind == ViewerWindowKind::slide ? SettingKeys::slideWindowFrame : SettingKeys::viewerWindowFrame).key();
}

} // namespace

std::optional<QRect> WindowFrameStore::lastUserAdjustedFrame(ViewerWindowKind kind) const
{
    const std::optional<QString> stored = m_defaults.string(keyFor(kind));
    return stored ? frameFromDescriptor(*stored) : std::nullopt;
}

void WindowFrameStore::setLastUserAdjustedFrame(ViewerWindowKind kind, const QRect &frame)
{
    // QRect counts a zero or negative width or height as invalid; such a frame leaves the earlier
    // one stored.
    if (frame.isValid())
        m_defaults.setString(keyFor(kind), descriptor(frame));
}

QString WindowFrameStore::descriptor(const QRect &frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> WindowFrameStore::frameFromDescriptor(const QString &descriptor, QSize smallest)
{
    const QStringList parts = descriptor.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    // Parsed as 64-bit so that a number too large for int meets the range check below instead of
    // being cut to fit.
    qint64 values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    // A window smaller than its minimum or absurdly large was not the user's;
    // nor is a corner no desktop reaches, which would also overflow the
    // frame's right and bottom edges.
    const auto within = [](qint64 value, qint64 low, qint64 high) { return value >= low && value <= high; };
    // With the default minimum, "10 20 399 600" gives none, since 399 is below 400.
    if (!within(values[0], -maximumCoordinate, maximumCoordinate) ||
        !within(values[1], -maximumCoordinate, maximumCoordinate) ||
        !within(values[2], std::max(1, smallest.width()), 100000) ||
        !within(values[3], std::max(1, smallest.height()), 100000))
        return std::nullopt;
    return QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
}

} // namespace tandro
