#pragma once

#include "tandro/Git/GitComparisonTarget.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tandro {

class GitComparisonBaseResolving {
public:
    virtual ~GitComparisonBaseResolving() = default;
    // Blocking; any thread.
    virtual std::optional<GitComparisonResolution> comparisonBase(const QString &rootPath,
                                                                  GitComparisonTarget target) const = 0;
};

// Turns a repository root and a target into the base commit, reading the
// parent branch from the stack file. Keeps no state.
class GitComparisonBaseResolver final : public GitComparisonBaseResolving {
public:
    std::optional<GitComparisonResolution> comparisonBase(const QString &rootPath,
                                                          GitComparisonTarget target) const override;
};

namespace GitParentBranchResolver {

// A stack file lists branch names: anything larger is not one.
inline constexpr qint64 maxStackFileBytes = 1 << 20;

// The parent of `currentBranch` in the bytes of a stack file ("gh-stack" in
// the git directory); none when the file cannot be decoded, has another
// schema version, does not list the branch, or names a parent that is not a
// valid branch name.
std::optional<QString> parentBranch(const QString &currentBranch, const QByteArray &stackFile);

} // namespace GitParentBranchResolver

namespace ComparisonTargetPresentation {

QString title(GitComparisonTarget target);
int menuItemTag(GitComparisonTarget target);
std::optional<GitComparisonTarget> target(int menuItemTag);
QList<GitComparisonTarget> selectableTargets(GitComparisonTarget current,
                                             const std::optional<GitComparisonResolution> &resolution);

} // namespace ComparisonTargetPresentation

} // namespace tandro
