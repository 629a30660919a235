/*
 * Translates change kinds to and from their letters, and rolls file statuses up into flags for the
 * folders above them. The roll-up walks from each path to its top, merging into one entry per
 * path.
 */
#include "tandro/Git/GitFileStatus.h"

namespace tandro {

QChar GitFileStatus::rawValue(Change change)
{
    switch (change) {
    case Change::added:
        return QLatin1Char('A');
    case Change::modified:
        return QLatin1Char('M');
    case Change::deleted:
        return QLatin1Char('D');
    case Change::renamed:
        return QLatin1Char('R');
    case Change::copied:
        return QLatin1Char('C');
    case Change::typeChanged:
        return QLatin1Char('T');
    case Change::unmerged:
        return QLatin1Char('U');
    }
    // Reached only by a value outside the enum; the null character matches no candidate in
    // change().
    return {};
}

std::optional<GitFileStatus::Change> GitFileStatus::change(QChar raw)
{
    // Searching through rawValue keeps the letters in one place, but a new kind must also join
    // allChanges to be found.
    for (Change candidate : allChanges) {
        if (rawValue(candidate) == raw)
            return candidate;
    }
    return std::nullopt;
}

QHash<QString, GitFolderStatus> GitFolderStatus::aggregate(const QHash<QString, GitFileStatus> &statuses)
{
    QHash<QString, GitFolderStatus> result;
    for (auto it = statuses.constBegin(); it != statuses.constEnd(); ++it) {
        const GitFileStatus &status = it.value();
        if (!status.carriesSomething())
            continue;
        QString path = it.key();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        while (!path.isEmpty()) {
            GitFolderStatus &flags = result[path];
            // Flags are only ever switched on, so the order in which the hash yields files does
            // not matter.
            flags.hasStaged |= status.indexChange.has_value();
            flags.hasUnstaged |= status.worktreeChange.has_value();
            flags.hasUntracked |= status.isUntracked;
            flags.hasBranchModified |= status.branchChange.has_value();
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            // "/a/b" leads to "/a", then "/", whose parent is itself and ends the walk; a relative
            // "a/b" ends at the empty string.
            QString parent = slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : path.left(slash));
            if (parent == path)
                break;
            path = parent;
        }
    }
    return result;
}

} // namespace tandro
