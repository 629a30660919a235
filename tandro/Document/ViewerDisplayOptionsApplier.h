#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"

#include <functional>
#include <optional>

namespace tandro {

class DocumentCommandController;
class ViewerDocumentPresenter;
class ViewerStore;

// A reused viewer window as the open options reach it. The sidebar parts
// are the window's: absent while it has none.
struct DisplayOptionsWindow {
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

// Applies an open request's display options to a viewer window that answers
// it with a file it already shows.
namespace ViewerDisplayOptionsApplier {
void apply(const CLIOpenOptions &options, const DisplayOptionsWindow &window, bool forceSidebarVisible);
} // namespace ViewerDisplayOptionsApplier

} // namespace tandro
