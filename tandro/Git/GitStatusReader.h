#pragma once

#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitFileStatus.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatHashCache.h"

#include <memory>

namespace tandro {

class GitStatusReading {
public:
    virtual ~GitStatusReading() = default;
    // Blocking, any thread. The empty snapshot for a root in no repository;
    // none when the repository exists but cannot be opened.
    virtual std::optional<GitStatusSnapshot> status(const QString &rootPath, GitComparisonTarget target) const = 0;
    virtual std::optional<QDateTime> indexFingerprint(const QString &rootPath) const = 0;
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

private:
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

} // namespace tandro
