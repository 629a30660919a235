#pragma once

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/GitLibrary.h"
#include "tandro/Git/RemoteForge.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace tandro {

struct RepositoryIdentity {
    QString label;    // "app", or "app (feature)" for a linked worktree
    QString mainRoot; // the main working folder
    friend bool operator==(const RepositoryIdentity &, const RepositoryIdentity &) = default;
};

struct GitWorktree {
    QString root; // working folder, or the git directory of a bare main repository
    bool isMain = false;
    std::optional<QString> branch;
    friend bool operator==(const GitWorktree &, const GitWorktree &) = default;
};

// What the tracked-file index needs of repository access.
class GitRepositoryReading {
public:
    virtual ~GitRepositoryReading() = default;
    virtual GitRootLookup root(const QString &filePath) const = 0;
    // Every index entry of the repository as an absolute path; none when the
    // repository or its index cannot be read.
    virtual std::optional<QStringList> trackedFiles(const QString &rootPath) const = 0;
    // The same files ready for lookups by suffix.
    virtual std::optional<SuffixPathIndex> trackedFileIndex(const QString &rootPath) const
    {
        const auto files = trackedFiles(rootPath);
        return files ? std::optional<SuffixPathIndex>(SuffixPathIndex(*files)) : std::nullopt;
    }
    virtual QString gitDirectory(const QString &rootPath) const = 0;
    virtual const FileReading &fileReader() const = 0;
};

// Read-only access to repositories on disk. Holds no libgit2 handle: each
// operation opens its own and frees it before returning, so any number may
// run at once on different threads. All operations block.
class GitRepository final : public GitRepositoryReading {
public:
    struct RemoteFileLink {
        RemoteForge forge;
        QUrl url;
        friend bool operator==(const RemoteFileLink &, const RemoteFileLink &) = default;
    };

    explicit GitRepository(std::shared_ptr<const FileReading> fileReader,
                           RemoteForgeHosts forgeHosts = RemoteForgeHosts::publicHosts());

    GitRootLookup root(const QString &filePath) const override;
    std::optional<QStringList> trackedFiles(const QString &rootPath) const override;
    // Read from the index file straight into the index's one buffer, with no
    // string per path.
    std::optional<SuffixPathIndex> trackedFileIndex(const QString &rootPath) const override;
    QString gitDirectory(const QString &rootPath) const override;
    const FileReading &fileReader() const override { return *m_fileReader; }

    RepositoryIdentity repositoryIdentity(const QString &rootPath) const;
    std::vector<GitWorktree> worktrees(const QString &rootPath) const;
    // The short name of the checked-out branch, also in a SHA-256
    // repository; none for a detached HEAD or a branch without a commit.
    static std::optional<QString> branchName(git_repository *repository);
    // Whether a status read of the repository at `rootPath` can read its
    // index (ours or libgit2); false for a damaged index, which leaves the
    // repository with no status to show. True where nothing opens.
    static bool statusReadable(const QString &rootPath);
    // Whether HEAD names a commit or an unborn branch, as git reads it;
    // false where git refuses the repository (HEAD naming itself, packed-refs
    // it cannot parse). True for a SHA-256 repository, whose refs libgit2
    // does not read.
    static bool headReadable(git_repository *repository);
    std::optional<RemoteFileLink> remoteFileLink(const QString &filePath) const;

private:
    std::shared_ptr<const FileReading> m_fileReader;
    RemoteForgeHosts m_forgeHosts;
};

// The folder that holds a path (its last component removed).
QString parentFolderPath(const QString &path);

} // namespace tandro
