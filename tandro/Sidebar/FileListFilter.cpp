#include "tandro/Sidebar/FileListFilter.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Files/WildcardMatcher.h"

namespace tandro {

const SidebarGitStatus *FileListFilter::gitChangeFilter(const QString &folder) const
{
    if (!gitStatus)
        return nullptr;
    return isSameOrBelow(pathKey(folder), gitStatus->repositoryRootKey) ? &*gitStatus : nullptr;
}

std::vector<FileListEntry> FileListFilter::apply(const std::vector<FileListEntry> &rows, const QString &folder) const
{
    const SidebarGitStatus *status = gitChangeFilter(folder);
    if (filterText.isEmpty() && !status)
        return rows;
    const auto changed = [&](const FileListEntry &row) {
        const QString &key = row.pathKey;
        const auto file = status->files.constFind(key);
        if (file != status->files.constEnd() && file->carriesSomething())
            return true;
        if (status->folders.contains(key))
            return true;
        // An untracked folder or a nested repository above the row.
        if (status->ancestorFact(key))
            return true;
        return presentedPathKey && *presentedPathKey == key;
    };
    std::vector<FileListEntry> kept;
    kept.reserve(rows.size());
    for (const FileListEntry &row : rows) {
        if (!filterText.isEmpty() && !WildcardMatcher::matches(filterText, row.name()))
            continue;
        if (status && !changed(row))
            continue;
        kept.push_back(row);
    }
    return kept;
}

} // namespace tandro
