/*
 * Gathers what one quick open showing needs from the stores, the git index and the file system.
 * The constructor fills in a missing reader and home folder, so later calls use them unchecked.
 * candidateSet reads the two lists, then hands over to a blocking job, where scanPlan picks the
 * folder to search and the collector works from that plan. Each job captures copies of its inputs
 * rather than the object, so a running job does not depend on the environment still existing.
 */
#include "tandro/QuickOpen/AppQuickOpenEnvironment.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/SupportedFileResolver.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/QuickOpen/QuickOpenCandidates.h"
#include "tandro/Session/RecentDocumentsStore.h"
#include "tandro/Sidebar/FileListEntry.h"

#include <QDir>
#include <QFileInfo>

namespace tandro {

AppQuickOpenEnvironment::AppQuickOpenEnvironment(Inputs inputs) : m_inputs(std::move(inputs))
{
    if (!m_inputs.fileReader)
        m_inputs.fileReader = std::make_shared<const DefaultFileReader>();
    if (m_inputs.home.isEmpty())
        m_inputs.home = QDir::homePath();
}

AppQuickOpenEnvironment::ScanPlan AppQuickOpenEnvironment::scanPlan(const std::optional<QString> &currentFile,
                                                                    GitFileIndexing *gitIndex, const QString &home)
{
    ScanPlan plan;
    plan.scanner.maxCount = 10000;
    plan.scanner.excludedFolderNames = {QStringLiteral(".git"), QStringLiteral("node_modules"),
                                        QStringLiteral(".build")};
    // Depth 0 keeps the scan from walking the whole home folder; usesGitIndex stays false here,
    // even with an index given.
    if (!currentFile) {
        plan.root = home;
        plan.anchorFile = home;
        plan.scanner.maxDepth = 0;
        return plan;
    }
    plan.anchorFile = *currentFile;
    plan.scanner.maxDepth = 8;
    // Says that an index was given, not that a repository was found: for /a/b/c.txt outside a
    // repository it is still true, while the root falls back to /a/b.
    plan.usesGitIndex = gitIndex != nullptr;
    const std::optional<QString> root = gitIndex ? gitIndex->repositoryRoot(*currentFile) : std::nullopt;
    plan.root = root ? *root : QFileInfo(*currentFile).absolutePath();
    return plan;
}

QFuture<QuickOpenCandidateSet> AppQuickOpenEnvironment::candidateSet()
{
    // Read before the job starts, because the stores belong to the main thread. A bookmark store
    // already destroyed reads as null here and gives an empty list.
    const QStringList recent = m_inputs.recentDocuments ? m_inputs.recentDocuments->recentPaths() : QStringList();
    const QStringList bookmarked = m_inputs.bookmarks ? m_inputs.bookmarks->bookmarkedURLs() : QStringList();
    return withBlockingWork(WorkPriority::userInitiated, [gitIndex = m_inputs.gitIndex,
                                                          currentFile = m_inputs.currentFile, home = m_inputs.home,
                                                          hidden = m_inputs.includesHiddenFiles, recent, bookmarked] {
        const ScanPlan plan = scanPlan(currentFile, gitIndex.get(), home);
        // The job's own shared pointer keeps the index alive while this raw one is in use.
        return QuickOpenCandidates::collect(plan.root, plan.anchorFile, plan.usesGitIndex ? gitIndex.get() : nullptr,
                                            plan.scanner, recent, bookmarked, hidden);
    });
}

QFuture<std::optional<QStringList>> AppQuickOpenEnvironment::directoryEntries(const QString &folder)
{
    return withBlockingWork(WorkPriority::userInitiated, [folder] {
        return DirectoryLister::allEntriesSorted(folder, *DirectoryLister::fileReader());
    });
}

QFuture<bool> AppQuickOpenEnvironment::isDirectory(const QString &path)
{
    return withBlockingWork(WorkPriority::userInitiated,
                            [reader = m_inputs.fileReader, path] { return reader->directoryExists(path); });
}

QFuture<std::optional<QString>> AppQuickOpenEnvironment::resolveFileToOpen(const QString &path)
{
    return withBlockingWork(WorkPriority::userInitiated, [reader = m_inputs.fileReader, path] {
        return SupportedFileResolver::resolveFileToOpen(path, *reader);
    });
}

} // namespace tandro
