/*
 * Holds a sidebar's display settings and filter state as observable objects, and keeps the shared
 * defaults, last toggle and width in UserDefaults. Changes to the display settings go through
 * setSettings(), which emits only on a real difference. Nothing here links the live state to the
 * stored defaults: a caller passes the settings to record() itself. Stored values are read back
 * with the same keys and strings they were written with.
 */
#include "tandro/Sidebar/SidebarDisplaySettings.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

QString rawValue(SidebarLayoutMode mode)
{
    // The SidebarDisplayDefaults constructor compares the stored string with "tree", so changing
    // that spelling here alone would make a recorded tree layout come back as drillDown.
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
    // Works on a copy, so that setSettings() can still compare old with new: choosing the sort
    // order already in use emits nothing, while a toggle always differs and emits once.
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
    // Both options land in one copy, so overriding the two together gives a single
    // settingsChanged.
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
    using namespace SettingKeys;
    m_settings.showHiddenFiles = defaults.optionalBool(showHiddenFiles.key()).value_or(showHiddenFiles.fallback);
    m_settings.showChangedFilesOnly =
        defaults.optionalBool(showChangedFilesOnly.key()).value_or(showChangedFilesOnly.fallback);
    // An absent key takes the fallback, and a stored string other than "tree" reads as drillDown.
    // The sort order works alike, with foldersFirst for whatever is not "alphabetical".
    m_settings.layoutMode =
        defaults.string(sidebarLayoutMode.key()).value_or(sidebarLayoutMode.fallback) == QLatin1String("tree")
            ? SidebarLayoutMode::tree
            : SidebarLayoutMode::drillDown;
    m_settings.sortOrder =
        defaults.string(sidebarSortOrder.key()).value_or(sidebarSortOrder.fallback) == QLatin1String("alphabetical")
            ? SortOrder::alphabetical
            : SortOrder::foldersFirst;
}

void SidebarDisplayDefaults::record(const SidebarDisplaySettings &settings)
{
    // Compares with the last settings read or recorded here, not with what the store holds now, as
    // the keys are not read again after construction.
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_defaults.setBool(SettingKeys::showHiddenFiles.key(), settings.showHiddenFiles);
    m_defaults.setBool(SettingKeys::showChangedFilesOnly.key(), settings.showChangedFilesOnly);
    m_defaults.setString(SettingKeys::sidebarLayoutMode.key(), rawValue(settings.layoutMode));
    m_defaults.setString(SettingKeys::sidebarSortOrder.key(), rawValue(settings.sortOrder));
}

SidebarDisplaySettings SidebarDisplayOverrides::appliedTo(SidebarDisplaySettings settings) const
{
    // Tests whether a value is present, not whether it is true: an override holding false turns
    // off a setting that was true, and an empty one leaves it as passed in.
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
    const auto &key = SettingKeys::sidebarLastToggledCollapsed;
    return m_defaults.optionalBool(key.key()).value_or(key.fallback);
}

void SidebarStateStore::setLastToggledCollapsed(bool collapsed)
{
    m_defaults.setBool(SettingKeys::sidebarLastToggledCollapsed.key(), collapsed);
}

std::optional<int> SidebarStateStore::sidebarWidth() const
{
    const std::optional<qint64> width = m_defaults.optionalInteger(SettingKeys::sidebarWidth.key());
    // No stored width stays none rather than becoming 0, so callers can tell the two apart.
    return width ? std::optional<int>(static_cast<int>(*width)) : std::nullopt;
}

void SidebarStateStore::setSidebarWidth(int width)
{
    m_defaults.setInteger(SettingKeys::sidebarWidth.key(), width);
}

} // namespace tandro
