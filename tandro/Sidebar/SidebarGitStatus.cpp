/*
 * Turns one status result into lookups for the sidebar's badges. make() copies the result and
 * derives the folder states from the file states once; the queries for a path then look for its
 * own entry first and otherwise climb its parents through ancestorFact(). foldersToReveal() starts
 * from the changed files instead and gathers the folders above them that have to be open.
 */
#include "tandro/Sidebar/SidebarGitStatus.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Sidebar/FileListEntry.h"

namespace tandro {

std::optional<SidebarGitStatus> SidebarGitStatus::make(const GitStatusResult &result)
{
    if (!result.repositoryRoot)
        return std::nullopt;
    SidebarGitStatus status;
    status.repositoryRootKey = pathKey(*result.repositoryRoot);
    status.files = result.statuses;
    status.folders = GitFolderStatus::aggregate(result.statuses);
    status.indeterminateRoots = result.indeterminateRoots;
    status.comparison = result.comparison;
    return status;
}

// Climbs one parent at a time and stops at the first that decides. With /r/new untracked,
// /r/new/a/b.txt asks /r/new/a, then /r/new, and answers untracked. A folder that is both an
// indeterminate root and untracked counts as indeterminate, since that is tested first.
std::optional<SidebarGitStatus::AncestorFact> SidebarGitStatus::ancestorFact(const QString &path) const
{
    if (indeterminateRoots.isEmpty() && files.isEmpty())
        return std::nullopt;
    QString current = path;
    while (true) {
        const QString parent = parentPath(current);
        if (parent.isEmpty() || parent == current)
            return std::nullopt;
        if (indeterminateRoots.contains(parent))
            return AncestorFact::indeterminate;
        const auto entry = files.constFind(parent);
        if (entry != files.constEnd() && entry->isUntracked)
            return AncestorFact::untracked;
        current = parent;
    }
}

std::optional<GitFileStatus> SidebarGitStatus::fileStatus(const QString &path) const
{
    const auto entry = files.constFind(path);
    // An entry of its own settles the matter: one that carries nothing gives no badge, even below
    // an untracked folder.
    if (entry != files.constEnd()) {
        if (!entry->carriesSomething())
            return std::nullopt;
        return *entry;
    }
    if (ancestorFact(path) == AncestorFact::untracked)
        return GitFileStatus{std::nullopt, std::nullopt, true, std::nullopt};
    return std::nullopt;
}

std::optional<GitFolderStatus> SidebarGitStatus::folderStatus(const QString &path) const
{
    const auto entry = folders.constFind(path);
    if (entry != folders.constEnd())
        return *entry;
    if (ancestorFact(path) == AncestorFact::untracked)
        return GitFolderStatus{false, false, true, false};
    return std::nullopt;
}

QSet<QString> SidebarGitStatus::foldersToReveal(const QString &directory,
                                                const std::function<bool(const QString &)> &isDirectory) const
{
    // The closing slash keeps /a/bc out when the directory is /a/b; the root already ends in one.
    const QString prefix = directory == QLatin1String("/") ? directory : directory + QLatin1Char('/');
    QSet<QString> result;
    const auto addAncestors = [&](const QString &path) {
        QString current = path;
        while (true) {
            const QString parent = parentPath(current);
            if (parent.isEmpty() || parent == current || parent == directory)
                return;
            // For directory /a, the file /a/b/c/f.txt adds /a/b/c and /a/b, while /a itself stays
            // out.
            result.insert(parent);
            current = parent;
        }
    };
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString &path = it.key();
        if (!path.startsWith(prefix))
            continue;
        const GitFileStatus &status = it.value();
        if (status.isUntracked) {
            if (isDirectory(path))
                result.insert(path);
            addAncestors(path);
        } else if (status.indexChange || status.worktreeChange) {
            // The working tree's change wins over the staged one: a file staged as modified and
            // then deleted on disk opens no folders.
            const GitFileStatus::Change change = status.worktreeChange ? *status.worktreeChange : *status.indexChange;
            if (change != GitFileStatus::Change::deleted)
                addAncestors(path);
        } else if (status.branchChange && *status.branchChange != GitFileStatus::Change::deleted) {
            addAncestors(path);
        }
    }
    QSet<QString> kept;
    for (const QString &folder : std::as_const(result)) {
        if (!indeterminateRoots.contains(folder) && ancestorFact(folder) != AncestorFact::indeterminate)
            kept.insert(folder);
    }
    return kept;
}

} // namespace tandro
