#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tandro {

class FolderListingView;

// The folder listing a window shows in its document area (a viewer window
// listing a folder, a folder tab). Until the window's sidebar feeds it, it
// lists the folder itself with the stored sidebar order and hidden-file
// setting.
namespace WindowFolderListing {

// `openFile` is the window's document, kept in the listing; the window hears
// the rows opened through the view's signals.
FolderListingView *make(const QString &folder, const std::optional<QString> &openFile);

} // namespace WindowFolderListing

} // namespace tandro
