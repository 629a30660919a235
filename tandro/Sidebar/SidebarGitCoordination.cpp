/*
 * Reads git state for a sidebar's folder and feeds it to the list model. The reader runs root
 * lookups on a worker through the file index and passes status reads to the shared store. The
 * status coordinator numbers each request and applies a result only while its comparison target
 * holds and the model accepts its number; an accepted one also re-aims the index watch, whose
 * signal starts another read. The base directory resolver works beside it with a counter of its
 * own. Cancelling either one raises its counter, so late answers are dropped while the read itself
 * runs on.
 */
#include "tandro/Sidebar/SidebarGitCoordination.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "tandro/Git/GitObjectFormat.h"
#include "tandro/Git/GitRepository.h"

#include <QTimer>

namespace tandro {

SidebarGitReader::SidebarGitReader(std::shared_ptr<GitFileIndexing> fileIndex, QPointer<GitStatusStore> statusStore)
    : m_fileIndex(std::move(fileIndex)), m_statusStore(std::move(statusStore))
{}

QFuture<SidebarRootLookup> SidebarGitReader::repositoryRootLookup(const QString &directory)
{
    // The worker gets its own reference to the index, so the lookup does not need this reader to
    // live until it ends.
    std::shared_ptr<GitFileIndexing> index = m_fileIndex;
    return withBlockingWork(WorkPriority::utility, [index, directory]() -> SidebarRootLookup {
        if (!index)
            return GitRootLookup::noRepository();
        // A repository whose status cannot be read (a damaged index) shows
        // as one that cannot be read, as one libgit2 cannot open does; the
        // root itself stays for the rest (quick open scans it instead).
        const GitRootLookup lookup = index->repositoryRootLookupForDirectory(directory);
        if (lookup.root() && !GitRepository::statusReadable(*lookup.root()))
            return GitRootLookup::unusable();
        // The flag needs a root: a lookup without one leaves it false, while a root whose objects
        // cannot be read is kept with the flag set.
        return SidebarRootLookup(lookup, lookup.root() && !GitLibrary::objectsReadable(*lookup.root()));
    });
}

QFuture<GitStatusResult> SidebarGitReader::statuses(const QString &directory, GitComparisonTarget target,
                                                    GitStatusRefreshPolicy policy)
{
    // The store is held weakly; once it is destroyed, callers get a finished future with an empty
    // result.
    if (!m_statusStore)
        return QtFuture::makeReadyFuture(GitStatusResult::empty());
    return m_statusStore->statuses(directory, target, policy);
}

QFuture<GitStatusResult> SidebarGitReader::filesChanged(const QString &directory, GitComparisonTarget target,
                                                        const QStringList &filePaths)
{
    if (!m_statusStore)
        return QtFuture::makeReadyFuture(GitStatusResult::empty());
    return m_statusStore->filesChanged(directory, target, filePaths);
}

SidebarGitStatusCoordinator::SidebarGitStatusCoordinator(FileListModel *model, std::shared_ptr<SidebarGitReading> git,
                                                         FileWatcherFactory makeGitIndexWatcher, QObject *parent)
    : QObject(parent), m_model(model), m_git(std::move(git)), m_makeGitIndexWatcher(std::move(makeGitIndexWatcher))
{}

GitComparisonTarget SidebarGitStatusCoordinator::currentTarget() const
{
    const SidebarNavigatorHost *host = m_host.get();
    return host ? host->comparisonTarget() : GitComparisonTarget::parentBranch;
}

GitIndexWatch &SidebarGitStatusCoordinator::indexWatch()
{
    if (!m_indexWatch) {
        m_indexWatch = std::make_unique<GitIndexWatch>(m_makeGitIndexWatcher);
        connect(m_indexWatch.get(), &GitIndexWatch::indexChanged, this,
                [this] { refresh(GitStatusRefreshPolicy::onlyIfIndexChanged); });
    }
    return *m_indexWatch;
}

SidebarGitStatusCoordinator::StatusRequest SidebarGitStatusCoordinator::beginRequest(const QString &directory,
                                                                                     GitStatusRefreshPolicy policy)
{
    // Raised before the read starts, so a later request carries a higher number: if 4 and 5
    // overlap and 5 is applied first, 4 is refused when it arrives.
    ++m_sequence;
    const GitComparisonTarget target = currentTarget();
    return StatusRequest{directory, target, m_sequence, m_git->statuses(directory, target, policy)};
}

void SidebarGitStatusCoordinator::applyWhenReady(const StatusRequest &request)
{
    m_pendingRead = request.task;
    // Earlier reads run on; the model's sequence gate refuses their results.
    continueOnMainThread(request.task, this,
                         [this, request](const GitStatusResult &result) { apply(result, request); });
}

void SidebarGitStatusCoordinator::apply(const GitStatusResult &result, const StatusRequest &request)
{
    // The sequence does not cover this case: the target can change at the host without a new
    // request, and a result for the old one must not be shown.
    if (!m_model || request.target != currentTarget())
        return;
    // A refused result stops here, before the watch is touched; otherwise a late answer for a
    // folder already left would aim the watch at that folder's repository.
    if (!m_model->applyGitStatus(SidebarGitStatus::make(result), request.directory, request.sequence))
        return;
    indexWatch().update(result.indexURL, result.referenceFiles);
    if (SidebarNavigatorHost *host = m_host.get())
        host->gitContextDidChange();
}

void SidebarGitStatusCoordinator::refresh(GitStatusRefreshPolicy policy)
{
    if (!m_model)
        return;
    applyWhenReady(beginRequest(m_model->currentDirectory(), policy));
}

void SidebarGitStatusCoordinator::refreshFiles(const QStringList &filePaths)
{
    if (!m_model)
        return;
    const QString directory = m_model->currentDirectory();
    const GitComparisonTarget target = currentTarget();
    ++m_sequence;
    // Put together here because beginRequest() would read the whole status; the number is raised
    // first all the same, as one gate orders both kinds of read.
    applyWhenReady(StatusRequest{directory, target, m_sequence, m_git->filesChanged(directory, target, filePaths)});
    const qint64 asked = m_sequence;
    // The delay constant is in seconds, the timer takes milliseconds. Of two changes numbered 7
    // and 8 within the delay, the first timer finds 8 and does nothing; the second also finds 8,
    // its own number, and starts the whole read as 9.
    QTimer::singleShot(int(kFileWatchDebounceDelay * 1000), this, [this, asked] {
        if (m_sequence == asked)
            refresh(GitStatusRefreshPolicy::always);
    });
}

void SidebarGitStatusCoordinator::cancelPending()
{
    ++m_sequence;
    // The gate is only ever raised here. With 4 applied and 6 still being read, the sequence and
    // the gate both go to 7, so 6 comes too late; a waiting timer of refreshFiles() no longer
    // matches either.
    if (m_model && m_model->gitStatusGate().appliedSequence < m_sequence)
        m_model->gitStatusGate().appliedSequence = m_sequence;
    // Only this sidebar's waiter is let go (the sequence above refuses its
    // result); a read joined by other windows goes on for them. The future
    // is not cancelled: Qt 6.4 follows a dangling pointer when a finished
    // future whose continuation was discarded is cancelled.
    m_pendingRead = {};
    indexWatch().stop();
}

SidebarBaseDirectoryResolver::SidebarBaseDirectoryResolver(FileListModel *model, std::shared_ptr<SidebarGitReading> git,
                                                           QObject *parent)
    : QObject(parent), m_model(model), m_git(std::move(git))
{}

void SidebarBaseDirectoryResolver::refresh()
{
    if (!m_model)
        return;
    const QString current = m_model->currentDirectory();
    // The base to fall back on when no usable repository is found, taken at the same moment as the
    // folder asked about.
    const QString root = m_model->rootDirectory();
    // Lookups may overlap: if 2 starts before 1 has answered, the callback of 1 finds the
    // generation at 2 and leaves the base directory alone.
    const qint64 generation = ++m_generation;
    m_pendingLookup = m_git->repositoryRootLookup(current);
    continueOnMainThread(m_pendingLookup, this, [this, generation, root](const SidebarRootLookup &found) {
        if (generation != m_generation || !m_model)
            return;
        const GitRootLookup &lookup = found.lookup;
        switch (lookup.kind()) {
        case GitRootLookup::Kind::root:
            m_model->setBaseDirectory(BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::repository, *lookup.root(),
                                                              found.workingTreeOnly});
            break;
        case GitRootLookup::Kind::noRepository:
            m_model->setBaseDirectory(BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::plainFolder, root});
            break;
        case GitRootLookup::Kind::unusable:
            m_model->setBaseDirectory(BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::unusableRepository, root});
            break;
        }
        if (SidebarNavigatorHost *host = m_host.get())
            host->gitContextDidChange();
    });
}

void SidebarBaseDirectoryResolver::cancelPending()
{
    ++m_generation; // the lookup runs to its end and is dropped
    m_pendingLookup = {};
}

} // namespace tandro
