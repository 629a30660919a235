#include "tandro/Windows/WindowFolderListing.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/SidebarViews/FolderListingView.h"

namespace tandro {

FolderListingView *WindowFolderListing::make(const QString &folder, const std::optional<QString> &openFile,
                                             std::function<void(const QString &)> onSelectFile,
                                             std::function<void(const QString &)> onNavigateToFolder)
{
    auto *view = new FolderListingView;
    view->setObjectName(QStringLiteral("FolderListing"));
    view->setAccessibleName(localized("windows.folderListing.accessibleName"));
    view->onSelectFile = std::move(onSelectFile);
    view->onNavigateToFolder = std::move(onNavigateToFolder);
    FolderListingView::Inputs inputs;
    inputs.directory = folder;
    inputs.openFile = openFile;
    view->setInputs(inputs);
    return view;
}

} // namespace tandro
