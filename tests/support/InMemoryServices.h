#pragma once

#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/App/AppStores.h"
#include "tandro/App/ViewerWindowManagerFactory.h"
#include "tandro/Document/DocumentArea.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitDiffReader.h"
#include "tandro/Git/GitRepository.h"

#include <memory>

namespace tandro::test {

// The stores and git services one process shares, kept in memory, and the
// document area's services over them: what the tests and benchmarks build
// document areas and windows with (`makeViewerWindowManager(stores, git)`).
// No git status store: the diff base is not watched unless a test sets one
// in `git` before it builds.
struct InMemoryServices {
    InMemoryServices() = default;
    InMemoryServices(const InMemoryServices &) = delete;
    InMemoryServices &operator=(const InMemoryServices &) = delete;

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    AppStores stores{*defaults};
    ZoomStore &zoomStore = stores.zoomStore;
    DiffDisplayPreference &diffPreference = stores.diffDisplayPreference;
    HeadingJumpLevelDefaults &headingJumps = stores.headingJumpLevelDefaults;
    FindOptionsPreference &findOptions = stores.findOptionsPreference;
    BookmarkStore &bookmarks = stores.bookmarkStore;
    GitDiffLoader diffLoader{
        std::make_shared<const GitDiffReader>(std::make_shared<const GitComparisonBaseResolver>())};
    std::shared_ptr<GitCommandFileIndex> fileIndex = std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
    ViewerGitServices git{&diffLoader, fileIndex, nullptr};
    DocumentArea::Services services = documentAreaServices(stores, git);
};

} // namespace tandro::test
