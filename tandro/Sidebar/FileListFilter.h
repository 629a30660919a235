#pragma once

#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/SidebarGitStatus.h"

#include <optional>
#include <vector>

namespace tandro {

// The name pattern and, under "changed files only", the git status that
// narrow a sidebar's rows at one moment.
struct FileListFilter {
    QString filterText;
    std::optional<SidebarGitStatus> gitStatus;
    // The selected row, which the changed-files filter always keeps.
    std::optional<QString> presentedPathKey;

    // The status that filters this folder's rows: none outside its repository.
    const SidebarGitStatus *gitChangeFilter(const QString &folder) const;
    // The rows that pass both filters, in order, unchanged.
    std::vector<FileListEntry> apply(const std::vector<FileListEntry> &rows, const QString &folder) const;

    friend bool operator==(const FileListFilter &, const FileListFilter &) = default;
};

} // namespace tandro
