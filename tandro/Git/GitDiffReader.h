#pragma once

#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitComparisonTarget.h"

#include <QString>

#include <memory>
#include <optional>

namespace tandro {

// The outcome of one file's diff against the comparison base.
struct GitFileDiff {
    enum class Kind { diff, tooLarge, noChanges, untracked, binary, noCommits, notInRepository };

    Kind kind = Kind::noChanges;
    QString text;         // the unified patch, for `diff`
    qint64 byteCount = 0; // for `tooLarge`: the patch's length, or a lower bound of it

    static GitFileDiff patch(const QString &text) { return {Kind::diff, text, 0}; }
    static GitFileDiff tooLarge(qint64 bytes) { return {Kind::tooLarge, {}, bytes}; }
    static GitFileDiff of(Kind kind) { return {kind, {}, 0}; }

    friend bool operator==(const GitFileDiff &, const GitFileDiff &) = default;
};

class GitDiffReading {
public:
    virtual ~GitDiffReading() = default;
    // Blocking, any thread. None when the repository cannot be opened.
    virtual std::optional<GitFileDiff> diff(const QString &filePath, const QString &rootPath,
                                            GitComparisonTarget target) const = 0;
};

class GitDiffReader final : public GitDiffReading {
public:
    static constexpr qint64 defaultByteLimit = 1048576;

    GitDiffReader(std::shared_ptr<const GitComparisonBaseResolving> comparisonBase,
                  qint64 byteLimit = defaultByteLimit);

    std::optional<GitFileDiff> diff(const QString &filePath, const QString &rootPath,
                                    GitComparisonTarget target) const override;

private:
    std::shared_ptr<const GitComparisonBaseResolving> m_comparisonBase;
    qint64 m_byteLimit;
};

} // namespace tandro
