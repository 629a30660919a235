#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace tandro {

// The base git diffs and status compare against. The order of the cases is
// the order they are offered in; the values are the stored raw values.
enum class GitComparisonTarget : int {
    parentBranch = 0,
    defaultBranch = 1,
    head = 2,
};

inline constexpr std::array<GitComparisonTarget, 3> allGitComparisonTargets{
    GitComparisonTarget::parentBranch,
    GitComparisonTarget::defaultBranch,
    GitComparisonTarget::head,
};

inline size_t qHash(GitComparisonTarget target, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(target), seed);
}

// The base a comparison target resolved to in one repository.
struct GitComparisonResolution {
    QString baseID;                    // 40 lower-case hex digits
    std::optional<QString> baseBranch; // none for HEAD
    bool parentDiffersFromDefault = false;
    bool degraded = false; // parent asked for, default branch used
    // The ref the base was taken from, as git names it ("origin/main",
    // "main", "feature/b1", "HEAD"): what a label says is compared.
    QString comparedReference;

    friend bool operator==(const GitComparisonResolution &, const GitComparisonResolution &) = default;
};

} // namespace tandro
