#pragma once

#include "tandro/Document/PlainViewerWindow.h"

#include <memory>

namespace tandro {

class BookmarkStore;
class UserDefaults;
class ViewerWindowManager;

// The application's window manager, building real viewer windows and blank
// tabs over the process-wide stores.
std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(const PlainViewerWindow::Services &services,
                                                             BookmarkStore *bookmarks);

} // namespace tandro
