#pragma once

#include "TandroKit/GitIndexing/BaseDirectoryDescriptor.h"
#include "tandro/Sidebar/SidebarGitStatus.h"
#include "tandro/Viewer/GitDiffAvailability.h"

#include <optional>

namespace tandro {

// Whether the diff modes make sense for a file, from what the sidebar knows
// about git; touches nothing but symlink resolution.
GitDiffAvailability makeGitDiffAvailability(const std::optional<BaseDirectoryDescriptor> &baseDirectory,
                                            const std::optional<SidebarGitStatus> &gitStatus, const QString &filePath);

} // namespace tandro
