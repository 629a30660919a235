#pragma once

namespace tandro {

// Whether the diff modes make sense for the shown file, from what the
// window's sidebar knows about git (the sidebar computes it).
enum class GitDiffAvailability {
    unknown = 0,         // nothing rules a diff out yet (no base folder or status, file outside it)
    notInRepository = 1, // the sidebar's base folder is no repository
    unchanged = 2,       // in the repository, no change recorded for the file
    changed = 3,         // an index, work-tree or branch change for the file
};

} // namespace tandro
