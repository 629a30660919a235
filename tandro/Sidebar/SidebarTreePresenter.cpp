/*
 * Turns the last root listing and the expansion state into the rows the model shows. Every rebuild
 * ends in publish, whether it comes from a new listing, a collapse or a finished load of children.
 * Loads run in the background and carry a token, by which the expansion decides whether a result
 * still counts. Several finished loads can share one rebuild through a single-shot timer. Under
 * the changed-files filter, publishing rows or a new git status also expands the folders that hold
 * changes, which may start further loads.
 */
#include "tandro/Sidebar/SidebarTreePresenter.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

namespace tandro {

SidebarTreePresenter::SidebarTreePresenter(FileListModel *model, ChildrenLister childrenLister, QObject *parent)
    : QObject(parent), m_model(model), m_childrenLister(std::move(childrenLister))
{
    connect(model, &FileListModel::gitStatusChanged, this, &SidebarTreePresenter::revealChangedFolders);
    m_pendingRebuild.setSingleShot(true);
    // Rebuilds for the directory the entries belong to, not the current one, which may already
    // have moved on while its listing is under way.
    connect(&m_pendingRebuild, &QTimer::timeout, this, [this] {
        if (m_model)
            applyRows(m_lastListing, m_model->entriesDirectory());
    });
}

bool SidebarTreePresenter::isTree() const
{
    return m_model && m_model->display().settings().layoutMode == SidebarLayoutMode::tree;
}

const std::vector<FileListEntry> &SidebarTreePresenter::applyRows(const DirectoryListing &listing,
                                                                  const QString &directory)
{
    // collapse and the rebuild timer pass m_lastListing itself, and copying it onto itself would
    // be wasted work.
    if (&listing != &m_lastListing)
        m_lastListing = listing;
    return publish(directory);
}

const std::vector<FileListEntry> &SidebarTreePresenter::applyRows(DirectoryListing &&listing, const QString &directory)
{
    m_lastListing = std::move(listing);
    return publish(directory);
}

const std::vector<FileListEntry> &SidebarTreePresenter::publish(const QString &directory)
{
    // The rows built now already include every child list loaded so far, so a waiting rebuild has
    // nothing to add.
    m_pendingRebuild.stop();
    if (!m_model) {
        static const std::vector<FileListEntry> none;
        return none;
    }
    const DirectoryListing &listing = m_lastListing;
    std::vector<FileListEntry> rows = isTree()
                                          ? SidebarRowBuilder::rows(listing.rootChildren, m_expansion.material(), true)
                                          : SidebarRowBuilder::rows(listing.rootChildren, {}, false);
    // Equal rows for the same directory and the same failure state are not set again, which spares
    // the model a needless update.
    const bool unchanged = m_model->hasLoadedEntries() && m_model->entriesDirectory() == directory &&
                           m_model->didFailListing() == listing.didFailEnumeration && m_model->entries() == rows;
    if (!unchanged)
        m_model->setEntries(std::move(rows), directory, listing.didFailEnumeration);
    // Must follow setEntries, because revealing depends on the entries' directory matching the
    // current one.
    revealChangedFolders();
    return m_model->entries();
}

// No token means there is nothing to load. Otherwise the rows change later, when the load finishes
// and schedules a rebuild.
void SidebarTreePresenter::expand(const FileListEntry &entry)
{
    if (const auto token = m_expansion.beginExpanding(entry.pathKey, entry.url))
        loadChildren(*token);
}

void SidebarTreePresenter::collapse(const FileListEntry &entry)
{
    m_expansion.collapse(entry.pathKey);
    if (m_model)
        applyRows(m_lastListing, m_model->entriesDirectory());
}

void SidebarTreePresenter::loadChildren(const SidebarExpansion::ExpansionToken &token)
{
    if (!m_model)
        return;
    const SidebarDisplaySettings settings = m_model->display().settings();
    // A second load of the same folder replaces the first one's token here, so the table holds the
    // newest load for each folder.
    m_childTasks.insert(token.key, token);
    // No load is ever cancelled: its token decides whether it still counts.
    continueOnMainThread(m_childrenLister(token.url, settings.sortOrder, settings.showHiddenFiles), this,
                         [this, token](const std::optional<std::vector<FileListEntry>> &children) {
                             // Removes the entry only if it is this load's own. If a folder was
                             // reloaded while its first load ran, the first result finds the
                             // second token and leaves it, so the rebuild goes on waiting for the
                             // newer load.
                             const auto running = m_childTasks.constFind(token.key);
                             if (running != m_childTasks.constEnd() && *running == token)
                                 m_childTasks.remove(token.key);
                             // A stale result changes no row, but may be the load a waiting
                             // rebuild was held back for.
                             if (m_expansion.apply(children, token) || m_pendingRebuild.isActive())
                                 scheduleRebuild();
                         });
}

void SidebarTreePresenter::scheduleRebuild()
{
    // Loads that finish before the rebuild runs share it. While others are
    // still running it waits for them, up to a short limit, so a burst of
    // loads (every folder with changes revealed at once) costs one rebuild
    // of the whole tree, not one per folder.
    const int wait = m_childTasks.isEmpty() ? 0 : rebuildWaitForLoadsMs;
    // A waiting timer is never put off: one with an equal or shorter wait is left to run, so the
    // limit counts from the first finished load. When the last load ends, the wait is 0, which is
    // below the limit, and the timer restarts to fire on the next turn of the event loop.
    if (m_pendingRebuild.isActive() && m_pendingRebuild.interval() <= wait)
        return;
    m_pendingRebuild.start(wait);
}

void SidebarTreePresenter::reloadExpandedChildren()
{
    if (!isTree())
        return;
    // Copied before invalidateChildren changes the states, since the loop needs to know which
    // folders were still loading. Their running loads no longer count, so they must be started
    // again even when the folder has no row.
    const QHash<QString, SidebarExpansion::Children> before = m_expansion.children();
    for (const SidebarExpansion::ExpansionToken &token : m_expansion.invalidateChildren()) {
        const auto state = before.constFind(token.key);
        const bool loading = state != before.constEnd() && state->state == SidebarExpansion::Children::State::loading;
        // Expanded folders out of sight keep their children until shown again.
        if (loading || m_model->entryIndex().folderByPathKey.contains(token.key))
            loadChildren(token);
    }
}

// Keys are path keys and values the folders' URLs. The rows are not rebuilt here; each finished
// load schedules that.
void SidebarTreePresenter::adoptExpansion(const QHash<QString, QString> &folders)
{
    if (!isTree())
        return;
    for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
        if (const auto token = m_expansion.beginExpanding(it.key(), it.value()))
            loadChildren(*token);
    }
}

// Also forgets the last reveal, so that folders with changes are expanded afresh after the
// expansion is gone.
void SidebarTreePresenter::invalidateExpansion()
{
    m_expansion.invalidateAll();
    m_pendingRebuild.stop();
    m_lastReveal.reset();
}

bool SidebarTreePresenter::snapshotRootCovers(const QString &path) const
{
    if (!m_expansion.snapshotRoot)
        return false;
    return isSameOrBelow(pathKey(path), pathKey(*m_expansion.snapshotRoot));
}

void SidebarTreePresenter::revealChangedFolders()
{
    // Forgetting the last reveal here means that switching the filter off and on again expands all
    // changed folders once more, including those the user had collapsed.
    if (!m_model || !isTree() || !m_model->display().settings().showChangedFilesOnly || !m_model->gitStatus()) {
        m_lastReveal.reset();
        return;
    }
    const QString directoryKey = pathKey(m_model->entriesDirectory());
    // After a move the old folder's rows remain until the new listing arrives. Revealing waits for
    // that; publish calls this method again then.
    if (directoryKey != pathKey(m_model->currentDirectory()) || !m_model->hasLoadedEntries())
        return;
    const SidebarGitStatus &status = *m_model->gitStatus();
    QSet<QString> previous;
    if (m_lastReveal && m_lastReveal->directoryKey == directoryKey) {
        // publish calls this on every rebuild, so an unchanged status has to return early, before
        // the folders are looked up on disk.
        if (m_lastReveal->status == status)
            return;
        previous = m_lastReveal->targets;
    }
    const std::shared_ptr<const FileReading> reader = DirectoryLister::fileReader();
    const QSet<QString> targets =
        status.foldersToReveal(directoryKey, [&reader](const QString &path) { return reader->directoryExists(path); });
    // Stored before any folder is expanded. If the targets were src and doc and a new status adds
    // lib, only lib is expanded; a folder that leaves the targets and returns later counts as new.
    m_lastReveal = Reveal{directoryKey, status, targets};
    const QString base = nativeBackedFileURL(m_model->entriesDirectory());
    // Each target is expanded once; a user who collapses one is not overruled.
    for (const QString &folder : targets) {
        if (previous.contains(folder))
            continue;
        // Cuts the directory and its slash off the key: for /p and /p/src, mid(3) gives src. The
        // root key is itself the slash, so nothing is added and /src gives src from position 1.
        // The rest is joined to the entries' own directory path, because the lister needs a path,
        // not a key.
        const QString relative = folder.mid(directoryKey.size() + (directoryKey == QLatin1String("/") ? 0 : 1));
        const QString url = base.endsWith(QLatin1Char('/')) ? base + relative : base + QLatin1Char('/') + relative;
        if (const auto token = m_expansion.beginExpanding(folder, url))
            loadChildren(*token);
    }
}

} // namespace tandro
