#pragma once

#include "tandro/Sidebar/FileListEntry.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace tandro {

class UserDefaults;

enum class SidebarLayoutMode { drillDown, tree };
inline constexpr std::array<SidebarLayoutMode, 2> allSidebarLayoutModes{SidebarLayoutMode::drillDown,
                                                                        SidebarLayoutMode::tree};
QString rawValue(SidebarLayoutMode mode);

struct SidebarDisplaySettings {
    bool showHiddenFiles = false;
    bool showChangedFilesOnly = false;
    SidebarLayoutMode layoutMode = SidebarLayoutMode::drillDown;
    SortOrder sortOrder = SortOrder::foldersFirst;

    friend bool operator==(const SidebarDisplaySettings &, const SidebarDisplaySettings &) = default;
};

// A request of the sidebar's controls to change one display setting.
struct SidebarDisplayChange {
    enum class Kind { toggleHiddenFiles, toggleChangedFilesOnly, toggleLayoutMode, setSortOrder };

    static SidebarDisplayChange toggleHiddenFiles() { return {Kind::toggleHiddenFiles, SortOrder::foldersFirst}; }
    static SidebarDisplayChange toggleChangedFilesOnly()
    {
        return {Kind::toggleChangedFilesOnly, SortOrder::foldersFirst};
    }
    static SidebarDisplayChange toggleLayoutMode() { return {Kind::toggleLayoutMode, SortOrder::foldersFirst}; }
    static SidebarDisplayChange setSortOrder(SortOrder order) { return {Kind::setSortOrder, order}; }

    Kind kind;
    SortOrder sortOrder; // meaningful for setSortOrder only

    friend bool operator==(const SidebarDisplayChange &a, const SidebarDisplayChange &b)
    {
        return a.kind == b.kind && (a.kind != Kind::setSortOrder || a.sortOrder == b.sortOrder);
    }
};

// One sidebar's display settings. Main thread only.
class SidebarDisplayState final : public QObject {
    Q_OBJECT
public:
    explicit SidebarDisplayState(const SidebarDisplaySettings &settings, QObject *parent = nullptr);

    const SidebarDisplaySettings &settings() const { return m_settings; }
    void setSettings(const SidebarDisplaySettings &settings);
    // Applies a change; recording it is the listing coordinator's job.
    void apply(const SidebarDisplayChange &change);
    // An open request's options for a folder window; nothing persisted.
    void applyCLIOverride(std::optional<SortOrder> sortOrder, std::optional<bool> showHiddenFiles);

signals:
    void settingsChanged();

private:
    SidebarDisplaySettings m_settings;
};

// The filter field's text and visibility; never persisted.
class SidebarTransientState final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    bool isFilterActive() const { return m_isFilterActive; }
    void setFilterActive(bool active);

signals:
    void filterTextChanged();
    void filterActiveChanged();

private:
    QString m_filterText;
    bool m_isFilterActive = false;
};

class SidebarDisplayDefaultsRecording {
public:
    virtual ~SidebarDisplayDefaultsRecording() = default;
    virtual void record(const SidebarDisplaySettings &settings) = 0;
};

class SidebarDisplayDefaultsProviding : public SidebarDisplayDefaultsRecording {
public:
    virtual SidebarDisplaySettings settings() const = 0;
};

// The settings the user last changed in any window, the starting settings of
// every sidebar built afterwards. Read once at construction.
class SidebarDisplayDefaults final : public SidebarDisplayDefaultsProviding {
public:
    explicit SidebarDisplayDefaults(UserDefaults &defaults);

    SidebarDisplaySettings settings() const override { return m_settings; }
    // Writes all four keys, unless the settings equal the last recorded ones.
    void record(const SidebarDisplaySettings &settings) override;

private:
    UserDefaults &m_defaults;
    SidebarDisplaySettings m_settings;
};

// Replacements for one new window; never recorded.
struct SidebarDisplayOverrides {
    std::optional<SortOrder> sortOrder;
    std::optional<bool> showHiddenFiles;
    std::optional<bool> showChangedFilesOnly;
    std::optional<SidebarLayoutMode> layoutMode;

    SidebarDisplaySettings appliedTo(SidebarDisplaySettings settings) const;
    friend bool operator==(const SidebarDisplayOverrides &, const SidebarDisplayOverrides &) = default;
};

// The sidebar state every window shares: how the user last toggled a
// sidebar, which new windows start from, and the width they last dragged one
// to.
class SidebarStateStore {
public:
    explicit SidebarStateStore(UserDefaults &defaults) : m_defaults(defaults) {}
    // True until the user first toggles the sidebar.
    bool lastToggledCollapsed() const;
    void setLastToggledCollapsed(bool collapsed);
    // None until the user first drags a sidebar's edge.
    std::optional<int> sidebarWidth() const;
    void setSidebarWidth(int width);

private:
    UserDefaults &m_defaults;
};

} // namespace tandro
