#pragma once

#include "tandro/Document/DocumentArea.h"
#include "tandro/Windows/ViewerWindowDependencies.h"

#include <memory>

namespace tandro {

class AppStores;
class BookmarkStore;
class GitDiffLoader;
class GitFileIndexing;
class GitStatusStore;
class RecentRepositoryRecorder;
class SidebarDisplayDefaults;
class UserDefaults;
class ViewerWindowManager;
class WindowFrameStore;

// The application's window manager, building real viewer windows and blank
// tabs over the process-wide stores. Without `displayDefaults` the windows
// share one made over `services.defaults`; without `frames` new windows are
// placed at the default size and no frame is remembered; without
// `recentRepositories` no repository is remembered.
std::unique_ptr<ViewerWindowManager>
makeViewerWindowManager(const DocumentArea::Services &services, BookmarkStore *bookmarks,
                        SidebarDisplayDefaults *displayDefaults = nullptr, WindowFrameStore *frames = nullptr,
                        std::shared_ptr<RecentRepositoryRecorder> recentRepositories = nullptr);

// The git services every window shares.
struct ViewerGitServices {
    GitDiffLoader *diffLoader = nullptr;
    std::shared_ptr<GitFileIndexing> fileIndex;
    GitStatusStore *statusStore = nullptr;
};

// The stores of the same names in the application's shared stores, and the
// user's home folder.
ViewerWindowDependencies windowDependencies(AppStores &stores);

// The same over the application's shared stores.
std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(AppStores &stores, const ViewerGitServices &git);

} // namespace tandro
