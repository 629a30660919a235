/*
 * Builds the file index, diff loader and status store as one connected set: the loader and the
 * store share a single comparison-base resolver, and the store finds repository roots through the
 * index.
 */
#include "tandro/App/GitServices.h"

#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitDiffReader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/GitStatusReader.h"
#include "tandro/Git/GitStatusStore.h"

namespace tandro {

namespace {
constexpr qint64 kDiffByteLimit = 0x100000; // 1 MiB of patch at most
} // namespace

GitServices::GitServices()
{
    const auto fileReader = std::make_shared<const DefaultFileReader>();
    m_fileIndex = std::make_shared<GitCommandFileIndex>(std::make_shared<const GitRepository>(fileReader));
    const auto comparisonBase = std::make_shared<const GitComparisonBaseResolver>();
    m_diffLoader =
        std::make_unique<GitDiffLoader>(std::make_shared<const GitDiffReader>(comparisonBase, kDiffByteLimit));
    // The callback below captures this copy, not `this`, so the index stays alive for as long as
    // the store keeps the callback.
    std::shared_ptr<GitCommandFileIndex> index = m_fileIndex;
    m_statusStore = std::make_unique<GitStatusStore>(
        std::make_shared<const GitStatusReader>(std::make_shared<const GitRepository>(fileReader), comparisonBase,
                                                fileReader),
        [index](const QString &directory) { return index->repositoryRootForDirectory(directory); });
}

// Defined here because the header only forward-declares the types its unique pointers own, and
// deleting them needs the complete types.
GitServices::~GitServices() = default;

GitServices &GitServices::shared()
{
    // Lives until the process ends; made on first use, on the main thread.
    static GitServices *services = new GitServices;
    return *services;
}

} // namespace tandro
