/*
 * Checks the base directory's kind first, then the repository root and last the file's own status,
 * so that a file is called changed or unchanged only once git's data covers its folder.
 */
#include "tandro/Sidebar/GitDiffAvailabilityRule.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Sidebar/FileListEntry.h"

namespace tandro {

GitDiffAvailability makeGitDiffAvailability(const std::optional<BaseDirectoryDescriptor> &baseDirectory,
                                            const std::optional<SidebarGitStatus> &gitStatus, const QString &filePath)
{
    if (baseDirectory && baseDirectory->kind != BaseDirectoryDescriptor::Kind::repository)
        return GitDiffAvailability::notInRepository;
    if (!baseDirectory || !gitStatus)
        return GitDiffAvailability::unknown;
    const QString folderKey = pathKey(parentPath(nativeBackedFileURL(filePath)));
    // A file whose folder lies outside this status's repository gets unknown, since finding no
    // entry for it would prove nothing.
    if (!isSameOrBelow(folderKey, gitStatus->repositoryRootKey))
        return GitDiffAvailability::unknown;
    const auto status = gitStatus->fileStatus(pathKey(filePath));
    // An entry with none of the three changes counts like no entry.
    if (!status || (!status->indexChange && !status->worktreeChange && !status->branchChange))
        return GitDiffAvailability::unchanged;
    return GitDiffAvailability::changed;
}

} // namespace tandro
