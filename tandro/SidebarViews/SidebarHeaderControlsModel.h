#pragma once

#include "TandroKit/GitIndexing/BaseDirectoryDescriptor.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"

#include <QList>
#include <QString>

#include <optional>

namespace tandro {

struct SidebarHeaderControl {
    enum class Kind { layoutMode = 0, changedFilesOnly = 1, filter = 2, overflow = 3 };
    Kind kind;
    QString systemImage;
    QString helpKey;
    bool isAccented = false;
    friend bool operator==(const SidebarHeaderControl &, const SidebarHeaderControl &) = default;
};

struct SidebarOverflowItem {
    SidebarDisplayChange change;
    QString titleKey;
    bool isChecked = false;
    friend bool operator==(const SidebarOverflowItem &, const SidebarOverflowItem &) = default;
};

// Which header controls exist, how each looks and which menu entries are
// ticked; rebuilt from the sidebar's state whenever it is drawn.
struct SidebarHeaderControlsModel {
    QList<SidebarHeaderControl> leading;
    QList<SidebarHeaderControl> trailing;
    QList<SidebarOverflowItem> overflowItems;
    QList<GitComparisonTarget> comparisonItems;
    GitComparisonTarget comparisonTarget = GitComparisonTarget::parentBranch;
    std::optional<QString> degradedComparisonBranch;

    struct Inputs {
        SidebarDisplaySettings settings;
        GitComparisonTarget comparisonTarget = GitComparisonTarget::parentBranch;
        std::optional<GitComparisonResolution> resolution;
        std::optional<BaseDirectoryDescriptor> baseDirectory;
        bool hasFilterText = false;
        bool isFilterActive = false;
    };
    static SidebarHeaderControlsModel make(const Inputs &inputs);
    static QList<SidebarHeaderControl> leadingControls(SidebarLayoutMode mode);
    static QList<SidebarOverflowItem> overflowItemsFor(const SidebarDisplaySettings &settings);
    // The changed-files control's tooltip lines after its help: the target,
    // and the degraded note when the base fell back to another branch.
    QStringList comparisonDetail() const;

    friend bool operator==(const SidebarHeaderControlsModel &, const SidebarHeaderControlsModel &) = default;
};

} // namespace tandro
