#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"
#include "tandro/Git/GitComparisonTarget.h"

#include <functional>
#include <optional>

namespace tandro {

class DocumentCommandController;
class ViewerDocumentPresenter;
class ViewerStore;

// A reused viewer window as the open options reach it. The sidebar parts
// are the window's: absent while it has none.
struct DisplayOptionsTarget {
    ViewerStore *store = nullptr;
    ViewerDocumentPresenter *presenter = nullptr;
    DocumentCommandController *documentCommands = nullptr;
    // Sets the sidebar's sort order / hidden-file switch and relists when
    // asked to; the hidden-file setter answers whether the value changed.
    std::function<void(CLISortOrderOption)> setSortOrderAndRelist;
    std::function<void(bool)> setShowHiddenFilesAndRelistIfChanged;
    std::function<void(bool collapsed)> setSidebarCollapsed;
    std::function<void()> refreshToolbar;
};

// A folder tab as the open options reach it; each part absent while the tab
// lacks it.
struct FolderOptionsTarget {
    // The hidden-file setting the tab lists with now.
    std::function<bool()> showsHiddenFiles;
    // Overrides the listing's sort order and/or hidden-file setting (each
    // only when given) and lists the folder again; nothing is stored.
    std::function<void(std::optional<CLISortOrderOption>, std::optional<bool> showHiddenFiles)> overrideListing;
    std::function<void(bool collapsed)> setSidebarCollapsed;
    std::function<GitComparisonTarget()> comparisonTarget;
    // Stores the target and reads the git status against it.
    std::function<void(GitComparisonTarget)> setComparisonTarget;
};

// Applies an open request's display options to a viewer window that answers
// it with a file it already shows, or to a folder tab.
namespace ViewerDisplayOptionsApplier {
void apply(const CLIOpenOptions &options, const DisplayOptionsTarget &window, bool forceSidebarVisible);
// The listing's order and hidden files (the latter only when it changes),
// the sidebar's state (never forced open) and the comparison target; a
// document's modes, line numbers and line do not apply to a folder.
void applyToFolderWindow(const CLIOpenOptions &options, const FolderOptionsTarget &window);
} // namespace ViewerDisplayOptionsApplier

} // namespace tandro
