#pragma once

#include "tandro/Document/DocumentArea.h"

#include <memory>

namespace tandro {

class AppStores;
class GitDiffLoader;
class GitFileIndexing;
class GitStatusStore;
class ViewerWindowManager;
class ViewerWindowManagerHost;

// The git services every window shares.
struct ViewerGitServices {
    GitDiffLoader *diffLoader = nullptr;
    std::shared_ptr<GitFileIndexing> fileIndex;
    GitStatusStore *statusStore = nullptr;
};

// What every document area is built over: the shared stores' preferences
// and the git services.
DocumentArea::Services documentAreaServices(AppStores &stores, const ViewerGitServices &git);

// The application's window manager, building real viewer windows and blank
// tabs over the shared stores and git services, which outlive it, and asking
// `host` (none: the manager's defaults) for what the application does.
std::unique_ptr<ViewerWindowManager> makeViewerWindowManager(AppStores &stores, const ViewerGitServices &git,
                                                             ViewerWindowManagerHost *host = nullptr);

} // namespace tandro
