/*
 * Turns the sidebar's settings, filter state and git comparison into a plain description of the
 * header's buttons and menus. make() gathers everything from one Inputs value and holds no state,
 * so equal inputs give equal models and a view can compare two of them to see whether it must
 * redraw. Texts are mostly kept as keys, to be translated when drawn.
 */
#include "tandro/SidebarViews/SidebarHeaderControlsModel.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitComparisonBaseResolver.h"

namespace tandro {

QList<SidebarHeaderControl> SidebarHeaderControlsModel::leadingControls(SidebarLayoutMode mode)
{
    // The icon and tooltip name the layout a click switches to.
    const bool tree = mode == SidebarLayoutMode::tree;
    return {SidebarHeaderControl{
        SidebarHeaderControl::Kind::layoutMode,
        tree ? QStringLiteral("list.bullet.indent") : QStringLiteral("list.bullet"),
        tree ? QStringLiteral("sidebar.layout.drillDown") : QStringLiteral("sidebar.layout.tree"), false}};
}

// The two sort orders are ticked by comparing with the current one, so at most one of them is
// ticked; the hidden-files entry is ticked on its own.
QList<SidebarOverflowItem> SidebarHeaderControlsModel::overflowItemsFor(const SidebarDisplaySettings &settings)
{
    return {
        {SidebarDisplayChange::setSortOrder(SortOrder::foldersFirst), QStringLiteral("sidebar.sortOrder.foldersFirst"),
         settings.sortOrder == SortOrder::foldersFirst},
        {SidebarDisplayChange::setSortOrder(SortOrder::alphabetical), QStringLiteral("sidebar.sortOrder.alphabetical"),
         settings.sortOrder == SortOrder::alphabetical},
        {SidebarDisplayChange::toggleHiddenFiles(), QStringLiteral("menu.view.showHiddenFiles"),
         settings.showHiddenFiles},
    };
}

SidebarHeaderControlsModel SidebarHeaderControlsModel::make(const Inputs &inputs)
{
    SidebarHeaderControlsModel model;
    model.leading = leadingControls(inputs.settings.layoutMode);
    // A base directory that is not known counts as a repository, so the changed-files control is
    // left out just for a base of another kind.
    const bool repository =
        !inputs.baseDirectory || inputs.baseDirectory->kind == BaseDirectoryDescriptor::Kind::repository;
    if (repository) {
        const bool on = inputs.settings.showChangedFilesOnly;
        model.trailing.append(
            {SidebarHeaderControl::Kind::changedFilesOnly, QStringLiteral("arrow.triangle.branch"),
             on ? QStringLiteral("sidebar.changedFilesOnly.hide") : QStringLiteral("sidebar.changedFilesOnly.show"),
             on});
    }
    // Icon and accent follow the text, the tooltip follows the field. An open field with no text
    // yet has the plain icon, but its tooltip already offers to hide it.
    model.trailing.append(
        {SidebarHeaderControl::Kind::filter,
         inputs.hasFilterText ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                              : QStringLiteral("line.3.horizontal.decrease.circle"),
         inputs.isFilterActive ? QStringLiteral("sidebar.filter.hide") : QStringLiteral("sidebar.filter.show"),
         inputs.hasFilterText});
    // Accented while hidden files are shown, so that this can be seen without opening the menu.
    model.trailing.append({SidebarHeaderControl::Kind::overflow, QStringLiteral("ellipsis.circle"),
                           QStringLiteral("sidebar.more"), inputs.settings.showHiddenFiles});
    model.overflowItems = overflowItemsFor(inputs.settings);
    model.comparisonItems = ComparisonTargetPresentation::selectableTargets(inputs.comparisonTarget, inputs.resolution);
    model.comparisonTarget = inputs.comparisonTarget;
    // The label names the ref compared ("origin/main"), not the branch's
    // short name, which reads as the user's own local branch.
    if (inputs.resolution && inputs.resolution->degraded)
        model.degradedComparisonBranch = inputs.resolution->comparedReference.isEmpty()
                                             ? inputs.resolution->baseBranch
                                             : std::optional(inputs.resolution->comparedReference);
    return model;
}

// One line with the target's title, or two when the resolution was degraded; the second names the
// branch stored by make().
QStringList SidebarHeaderControlsModel::comparisonDetail() const
{
    QStringList lines{ComparisonTargetPresentation::title(comparisonTarget)};
    if (degradedComparisonBranch)
        lines.append(localized("toolbar.mode.diff.degraded").arg(*degradedComparisonBranch));
    return lines;
}

} // namespace tandro
