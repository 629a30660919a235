/*
 * Passes the display options of an open request on to a window through the pointers and callbacks
 * of its target struct. Options that were not given leave their setting alone, and callbacks the
 * window did not supply are skipped. Viewer windows and folder tabs have separate entry points
 * because a folder has no document to apply modes or lines to.
 */
#include "tandro/Document/ViewerDisplayOptionsApplier.h"

#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Viewer/CLIDisplayOverrides.h"
#include "tandro/Viewer/ViewerStore.h"

namespace tandro {

void ViewerDisplayOptionsApplier::apply(const CLIOpenOptions &options, const DisplayOptionsTarget &window,
                                        bool forceSidebarVisible)
{
    if (options.showLineNumbers)
        window.store->lineNumbersSetting().applyOverride(*options.showLineNumbers);
    // The presenter must be set, as it is used even when no option was given; the store is needed
    // only for line numbers.
    window.presenter->applyCLIDisplay(CLIDisplayOverrides(options));
    // A sort order relists even when unchanged; the hidden-file switch only
    // when it changes.
    if (options.sortOrder && window.setSortOrderAndRelist)
        window.setSortOrderAndRelist(*options.sortOrder);
    if (options.showHiddenFiles && window.setShowHiddenFilesAndRelistIfChanged)
        window.setShowHiddenFilesAndRelistIfChanged(*options.showHiddenFiles);
    if (window.setSidebarCollapsed) {
        // An explicit choice beats the forced one: showSidebar false collapses the sidebar even
        // with forceSidebarVisible. The value is negated because the callback takes the collapsed
        // state.
        if (options.showSidebar)
            window.setSidebarCollapsed(!*options.showSidebar);
        else if (forceSidebarVisible)
            window.setSidebarCollapsed(false);
    }
    if (window.refreshToolbar)
        window.refreshToolbar();
    // Comes last so that it sees the display mode applied above.
    if (window.documentCommands)
        window.documentCommands->syncJumpAvailability();
}

void ViewerDisplayOptionsApplier::applyToFolderWindow(const CLIOpenOptions &options, const FolderOptionsTarget &window)
{
    std::optional<bool> hidden = options.showHiddenFiles;
    // A value equal to the current one is dropped so that it alone does not list the folder again.
    // If the tab cannot tell its current value, the option is kept.
    if (hidden && window.showsHiddenFiles && *hidden == window.showsHiddenFiles())
        hidden.reset();
    // Both settings go in one call, so the folder is listed once. A new order with unchanged
    // hidden files passes the order and an empty second value.
    if ((options.sortOrder || hidden) && window.overrideListing)
        window.overrideListing(options.sortOrder, hidden);
    if (options.showSidebar && window.setSidebarCollapsed)
        window.setSidebarCollapsed(!*options.showSidebar);
    const std::optional<GitComparisonTarget> target = CLIDisplayOverrides(options).comparisonTarget;
    if (target && window.comparisonTarget && window.setComparisonTarget && *target != window.comparisonTarget())
        window.setComparisonTarget(*target);
}

} // namespace tandro
