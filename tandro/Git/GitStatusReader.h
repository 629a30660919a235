#pragma once

#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitFileStatus.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatHashCache.h"

#include <memory>

namespace tandro {

// The working tree's side of a few files, read again after they changed on
// disk, to be laid over the last whole read of their repository.
struct GitWorktreeUpdate {
    struct File {
        bool tracked = false;                                // the index holds it
        std::optional<GitFileStatus::Change> worktreeChange; // tracked: against the index
        bool isUntracked = false;                            // not tracked: there and not ignored
        friend bool operator==(const File &, const File &) = default;
    };
    // Keyed as a snapshot keys its statuses.
    QHash<QString, File> files;
    // The index the files were compared with: the update holds only over a
    // snapshot read from the same index.
    std::optional<QDateTime> indexFingerprint;

    // Lays the files over the snapshot's statuses: the working tree's side
    // replaced, what the index and the branch hold kept. False, leaving the
    // snapshot as it was, where that cannot be told without a whole read
    // (an untracked file where the index records a staged change, a path
    // the snapshot leaves to a whole read).
    bool applyTo(GitStatusSnapshot &snapshot) const;
    friend bool operator==(const GitWorktreeUpdate &, const GitWorktreeUpdate &) = default;
};

class GitStatusReading {
public:
    virtual ~GitStatusReading() = default;
    // Blocking, any thread. The empty snapshot for a root in no repository;
    // none when the repository exists but cannot be opened.
    virtual std::optional<GitStatusSnapshot> status(const QString &rootPath, GitComparisonTarget target) const = 0;
    virtual std::optional<QDateTime> indexFingerprint(const QString &rootPath) const = 0;
    // Blocking, any thread: the working tree's side of a few files (absolute
    // paths) of the repository at `rootPath`. None when only a whole read
    // can tell them; a reader that cannot read single files always says so.
    virtual std::optional<GitWorktreeUpdate> worktreeUpdate(const QString &rootPath, const QStringList &filePaths) const
    {
        Q_UNUSED(rootPath);
        Q_UNUSED(filePaths);
        return std::nullopt;
    }
};

// Reads a whole repository's status in one pass: working tree and index,
// submodules, and what the branch changed since the comparison base.
class GitStatusReader final : public GitStatusReading {
public:
    GitStatusReader(std::shared_ptr<const GitRepositoryReading> repository,
                    std::shared_ptr<const GitComparisonBaseResolving> comparisonBase,
                    std::shared_ptr<const FileReading> fileReader,
                    std::shared_ptr<GitStatHashCache> hashCache = std::make_shared<GitStatHashCache>());

    std::optional<GitStatusSnapshot> status(const QString &rootPath, GitComparisonTarget target) const override;
    std::optional<QDateTime> indexFingerprint(const QString &rootPath) const override;
    std::optional<GitWorktreeUpdate> worktreeUpdate(const QString &rootPath,
                                                    const QStringList &filePaths) const override;

private:
    // One read, with no fingerprint of the index.
    std::optional<GitStatusSnapshot> readOnce(const QString &rootPath, GitComparisonTarget target) const;
    // False when the working tree could not be read; `submodules` then
    // stays empty.
    bool collectWorkingTree(git_repository *repository, const QString &root, GitStatusSnapshot &snapshot,
                            QStringList &submodules) const;

    std::shared_ptr<const GitRepositoryReading> m_repository;
    std::shared_ptr<const GitComparisonBaseResolving> m_comparisonBase;
    std::shared_ptr<const FileReading> m_fileReader;
    std::shared_ptr<GitStatHashCache> m_hashCache;
};

// The tree of a revision ("HEAD", a commit id); none when it names none.
GitTreeHandle gitTree(git_repository *repository, const QByteArray &revision);

// The stat data of a few files (nothing opened, links not followed), one
// piece per file, a missing one too: equal as long as none of them changed.
QByteArray gitFilesStamp(const QStringList &filePaths);

} // namespace tandro
