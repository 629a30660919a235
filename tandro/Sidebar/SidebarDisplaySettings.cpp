#include "tandro/Sidebar/SidebarDisplaySettings.h"

#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

QString rawValue(SidebarLayoutMode mode)
{
    return mode == SidebarLayoutMode::tree ? QStringLiteral("tree") : QStringLiteral("drillDown");
}

SidebarDisplayState::SidebarDisplayState(const SidebarDisplaySettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{}

void SidebarDisplayState::setSettings(const SidebarDisplaySettings &settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    emit settingsChanged();
}

void SidebarDisplayState::apply(const SidebarDisplayChange &change)
{
    SidebarDisplaySettings next = m_settings;
    switch (change.kind) {
    case SidebarDisplayChange::Kind::toggleHiddenFiles:
        next.showHiddenFiles = !next.showHiddenFiles;
        break;
    case SidebarDisplayChange::Kind::toggleChangedFilesOnly:
        next.showChangedFilesOnly = !next.showChangedFilesOnly;
        break;
    case SidebarDisplayChange::Kind::toggleLayoutMode:
        next.layoutMode =
            next.layoutMode == SidebarLayoutMode::tree ? SidebarLayoutMode::drillDown : SidebarLayoutMode::tree;
        break;
    case SidebarDisplayChange::Kind::setSortOrder:
        next.sortOrder = change.sortOrder;
        break;
    }
    setSettings(next);
}

void SidebarDisplayState::applyCLIOverride(std::optional<SortOrder> sortOrder, std::optional<bool> showHiddenFiles)
{
    SidebarDisplaySettings next = m_settings;
    if (sortOrder)
        next.sortOrder = *sortOrder;
    if (showHiddenFiles)
        next.showHiddenFiles = *showHiddenFiles;
    setSettings(next);
}

void SidebarTransientState::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    emit filterTextChanged();
}

void SidebarTransientState::setFilterActive(bool active)
{
    if (active == m_isFilterActive)
        return;
    m_isFilterActive = active;
    emit filterActiveChanged();
}

SidebarDisplayDefaults::SidebarDisplayDefaults(UserDefaults &defaults) : m_defaults(defaults)
{
    m_settings.showHiddenFiles = defaults.boolValue(QLatin1String(showHiddenFilesKey));
    m_settings.showChangedFilesOnly = defaults.boolValue(QLatin1String(showChangedFilesOnlyKey));
    m_settings.layoutMode = defaults.string(QLatin1String(layoutModeKey)) == QLatin1String("tree")
                                ? SidebarLayoutMode::tree
                                : SidebarLayoutMode::drillDown;
    m_settings.sortOrder = defaults.string(QLatin1String(sortOrderKey)) == QLatin1String("alphabetical")
                               ? SortOrder::alphabetical
                               : SortOrder::foldersFirst;
}

void SidebarDisplayDefaults::record(const SidebarDisplaySettings &settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_defaults.setBool(QLatin1String(showHiddenFilesKey), settings.showHiddenFiles);
    m_defaults.setBool(QLatin1String(showChangedFilesOnlyKey), settings.showChangedFilesOnly);
    m_defaults.setString(QLatin1String(layoutModeKey), rawValue(settings.layoutMode));
    m_defaults.setString(QLatin1String(sortOrderKey), rawValue(settings.sortOrder));
}

SidebarDisplaySettings SidebarDisplayOverrides::appliedTo(SidebarDisplaySettings settings) const
{
    if (showHiddenFiles)
        settings.showHiddenFiles = *showHiddenFiles;
    if (showChangedFilesOnly)
        settings.showChangedFilesOnly = *showChangedFilesOnly;
    if (layoutMode)
        settings.layoutMode = *layoutMode;
    if (sortOrder)
        settings.sortOrder = *sortOrder;
    return settings;
}

bool SidebarStateStore::lastToggledCollapsed() const
{
    const QLatin1String key(lastToggledCollapsedKey);
    if (!m_defaults.hasValue(key))
        return true;
    return m_defaults.boolValue(key);
}

} // namespace tandro
