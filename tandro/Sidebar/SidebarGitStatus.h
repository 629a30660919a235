#pragma once

#include "tandro/Git/GitFileStatus.h"
#include "tandro/Git/GitStatusStore.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tandro {

// The sidebar's view of one git status result: badges inherit from an
// untracked ancestor folder, and nothing below a nested repository is decided.
// Paths are resolved, without a trailing slash.
struct SidebarGitStatus {
    enum class AncestorFact { untracked, indeterminate };

    QString repositoryRootKey;
    QHash<QString, GitFileStatus> files;
    QHash<QString, GitFolderStatus> folders;
    QSet<QString> indeterminateRoots;
    std::optional<GitComparisonResolution> comparison;

    // None for a result without a repository root.
    static std::optional<SidebarGitStatus> make(const GitStatusResult &result);

    std::optional<GitFileStatus> fileStatus(const QString &path) const;
    std::optional<GitFolderStatus> folderStatus(const QString &path) const;
    // What the nearest deciding ancestor says; the path itself is not looked at.
    std::optional<AncestorFact> ancestorFact(const QString &path) const;
    // The folders below `directory` to expand so every change under it shows.
    QSet<QString> foldersToReveal(const QString &directory,
                                  const std::function<bool(const QString &)> &isDirectory) const;

    friend bool operator==(const SidebarGitStatus &, const SidebarGitStatus &) = default;
};

} // namespace tandro
