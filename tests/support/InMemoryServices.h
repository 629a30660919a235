#pragma once

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "tandro/Document/DocumentArea.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitDiffReader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"

#include <memory>

namespace tandro::test {

// The stores and git services one process shares, kept in memory, and the
// document area's services over them: what the tests and benchmarks build
// document areas and windows with. No git status store: the diff base is
// not watched unless a test sets one.
struct InMemoryServices {
    InMemoryServices()
    {
        services.defaults = defaults.get();
        services.zoomStore = &zoomStore;
        services.diffDisplayPreference = &diffPreference;
        services.headingJumpLevels = &headingJumps;
        services.findOptions = &findOptions;
        services.diffLoader = &diffLoader;
        services.gitFileIndex = fileIndex;
    }
    InMemoryServices(const InMemoryServices &) = delete;
    InMemoryServices &operator=(const InMemoryServices &) = delete;

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*defaults};
    DiffDisplayPreference diffPreference{*defaults};
    HeadingJumpLevelDefaults headingJumps{*defaults};
    FindOptionsPreference findOptions;
    BookmarkStore bookmarks{*defaults};
    GitDiffLoader diffLoader{
        std::make_shared<const GitDiffReader>(std::make_shared<const GitComparisonBaseResolver>())};
    std::shared_ptr<GitCommandFileIndex> fileIndex = std::make_shared<GitCommandFileIndex>(
        std::make_shared<const GitRepository>(std::make_shared<const DefaultFileReader>()));
    DocumentArea::Services services;
};

} // namespace tandro::test
