/*
 * Builds a folder listing view, names it for look-up and accessibility, and hands it both inputs
 * in one call; it comes back without a parent, so the caller must take ownership.
 */
#include "tandro/Windows/WindowFolderListing.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/SidebarViews/FolderListingView.h"

namespace tandro {

FolderListingView *WindowFolderListing::make(const QString &folder, const std::optional<QString> &openFile)
{
    auto *view = new FolderListingView;
    view->setObjectName(QStringLiteral("FolderListing"));
    view->setAccessibleName(localized("windows.folderListing.accessibleName"));
    FolderListingView::Inputs inputs;
    inputs.directory = folder;
    inputs.openFile = openFile;
    view->setInputs(inputs);
    return view;
}

} // namespace tandro
