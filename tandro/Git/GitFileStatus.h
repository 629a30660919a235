#pragma once

#include "tandro/Git/GitComparisonTarget.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace tandro {

struct GitFileStatus {
    enum class Change { added, modified, deleted, renamed, copied, typeChanged, unmerged };
    static constexpr std::array<Change, 7> allChanges{Change::added,   Change::modified, Change::deleted,
                                                      Change::renamed, Change::copied,   Change::typeChanged,
                                                      Change::unmerged};
    // The one-letter form ("A", "M", ...), and back; other letters give none.
    static QChar rawValue(Change change);
    static std::optional<Change> change(QChar rawValue);

    std::optional<Change> indexChange;    // staged against HEAD
    std::optional<Change> worktreeChange; // in the working tree against the index
    bool isUntracked = false;
    std::optional<Change> branchChange; // committed since the comparison base

    bool carriesSomething() const { return indexChange || worktreeChange || isUntracked || branchChange; }
    friend bool operator==(const GitFileStatus &, const GitFileStatus &) = default;
};

struct GitFolderStatus {
    bool hasStaged = false;
    bool hasUnstaged = false;
    bool hasUntracked = false;
    bool hasBranchModified = false;

    // Flags of every changed path and each of its ancestors, up to "/".
    static QHash<QString, GitFolderStatus> aggregate(const QHash<QString, GitFileStatus> &statuses);
    friend bool operator==(const GitFolderStatus &, const GitFolderStatus &) = default;
};

struct GitStatusSnapshot {
    // Absolute, symlink-resolved path of a changed file or untracked folder
    // (no trailing slash) -> its status.
    QHash<QString, GitFileStatus> statuses;
    // Submodules and untracked folders with their own .git: status below
    // them is left undecided.
    QSet<QString> indeterminateRoots;
    // Paths a file read alone cannot settle: where a link's entry landed
    // (the link's status shows on the file it points to), or where two
    // entries met (a deletion staged and an untracked file at the same
    // path). Their status stays the whole read's to tell.
    QSet<QString> toldByWholeRead;
    std::optional<QDateTime> indexFingerprint;
    std::optional<QString> indexURL;
    std::optional<GitComparisonResolution> comparison;
    // The files HEAD and the comparison base are read from (HEAD, the loose
    // refs they name or may name, packed-refs), whether there or not, and
    // their stat data when the snapshot was read: a HEAD or base that moved
    // while the index stayed as it was shows in them.
    QStringList referenceFiles;
    QByteArray referencesStamp;

    static GitStatusSnapshot empty() { return {}; }
    friend bool operator==(const GitStatusSnapshot &, const GitStatusSnapshot &) = default;
};

} // namespace tandro
