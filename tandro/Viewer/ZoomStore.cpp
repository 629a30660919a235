/*
 * Keeps a zoom level per path in the user defaults, and limits it to the allowed range when it is
 * read, not when it is stored.
 */
#include "tandro/Viewer/ZoomStore.h"

#include "TandroKit/Foundation/SettingKeys.h"

#include <algorithm>
#include <cmath>

namespace tandro {

ZoomStore::ZoomStore(UserDefaults &defaults) : m_zooms(defaults, SettingKeys::viewerZoomLevels.key()) {}

double ZoomStore::clamped(double zoom)
{
    // NaN compares false with both limits, so std::clamp would let it through.
    if (std::isnan(zoom))
        return minimumZoom;
    return std::clamp(zoom, minimumZoom, maximumZoom);
}

double ZoomStore::zoom(const QString &path) const
{
    const std::optional<double> stored = m_zooms.value(path);
    return stored ? clamped(*stored) : 1.0;
}

void ZoomStore::setZoom(double zoom, const QString &path)
{
    m_zooms.setValue(zoom, path);
}

void ZoomStore::migrate(const QString &from, const QString &to)
{
    m_zooms.migrateValue(from, to);
}

} // namespace tandro
