/*
 * Holds one sidebar's folder, rows, selection, filter inputs and git status, and derives from them
 * the filtered snapshot that its other queries read. Setters store a value, discard the cached
 * snapshot where the change can affect it, and then emit, so a listener that reads back gets a
 * freshly built one. The snapshot and the entry index are built lazily in const getters. Git
 * results pass through a sequence gate, which applies them at once or parks them until setEntries
 * runs for their folder.
 */
#include "tandro/Sidebar/FileListModel.h"

#include "TandroKit/Files/PathKey.h"

#include <QPointer>
#include <QTimer>

namespace tandro {

FileListModel::FileListModel(const QString &currentDirectory, std::vector<FileListEntry> entries,
                             const std::optional<QString> &selection, const SidebarDisplaySettings &display,
                             QObject *parent)
    : QObject(parent), m_currentDirectory(currentDirectory), m_rootDirectory(currentDirectory),
      m_entries(std::make_shared<const std::vector<FileListEntry>>(std::move(entries))),
      m_entriesDirectory(currentDirectory), m_display(display)
{
    connect(&m_display, &SidebarDisplayState::settingsChanged, this, [this] { dropSnapshot(); });
    connect(&m_transient, &SidebarTransientState::filterTextChanged, this, [this] { dropSnapshot(); });
    // The names are folded once the opened field is drawn, so the first
    // letter only searches them.
    connect(&m_transient, &SidebarTransientState::filterActiveChanged, this, [this] {
        // Checked again inside the timer because the field may have closed before the event loop
        // got there. Passing this as the timer's context cancels the call if the model is
        // destroyed first.
        if (!m_transient.isFilterActive())
            return;
        QTimer::singleShot(0, this, [this] {
            if (m_transient.isFilterActive()) {
                // Called for its side effect of filling m_snapshot; the returned copy is dropped.
                // The folding must go to the cached member, since the next snapshot takes its
                // names from there.
                listSnapshot();
                m_snapshot->foldNames();
            }
        });
    });
    // Stored directly, so the initial selection neither emits selectionChanged nor asks for a
    // scroll.
    if (selection) {
        m_selection = nativeBackedFileURL(*selection);
        m_selectionPathKey = pathKey(*m_selection);
    }
}

void FileListModel::setCurrentDirectory(const QString &directory)
{
    if (directory == m_currentDirectory)
        return;
    // The snapshot stays, because filtering depends on m_entriesDirectory and not on this folder.
    m_currentDirectory = directory;
    emit currentDirectoryChanged();
}

void FileListModel::setRootDirectory(const QString &directory)
{
    m_rootDirectory = directory;
}

void FileListModel::setEntries(std::vector<FileListEntry> entries)
{
    // Compared before the move below empties the argument. Equal rows keep the old shared vector,
    // and with it the snapshot, the folded names and the index.
    const bool changed = entries != *m_entries;
    if (changed) {
        m_entries = std::make_shared<const std::vector<FileListEntry>>(std::move(entries));
        m_entryIndex.reset();
        dropSnapshot();
        // Must follow dropSnapshot, which has just moved the old snapshot into this member.
        m_droppedSnapshot.reset(); // nothing of another listing's holds
    }
    // Set even when the rows are equal, so loading an empty folder still counts as loaded.
    if (!m_hasLoadedEntries) {
        m_hasLoadedEntries = true;
        emit hasLoadedEntriesChanged();
    }
    // A status read for this folder before its rows arrived.
    if (m_gate.pending && m_gate.pending->directoryKey == pathKey(m_entriesDirectory)) {
        // Moved out first, since resetting pending destroys the status it holds.
        const std::optional<SidebarGitStatus> parked = std::move(m_gate.pending->status);
        m_gate.pending.reset();
        applyStatusIfChanged(parked);
    }
    if (changed)
        emit entriesChanged();
}

void FileListModel::setEntriesDirectory(const QString &directory)
{
    if (directory == m_entriesDirectory)
        return;
    m_entriesDirectory = directory;
    dropSnapshot();
    emit entriesDirectoryChanged();
}

void FileListModel::setDidFailListing(bool failed)
{
    if (failed == m_didFailListing)
        return;
    m_didFailListing = failed;
    emit didFailListingChanged();
}

void FileListModel::setEntries(std::vector<FileListEntry> entries, const QString &directory, bool didFailEnumeration)
{
    // The folder goes first because setEntries matches a parked git status against
    // m_entriesDirectory. Listeners to entriesDirectoryChanged therefore run while the former rows
    // are still in place.
    setEntriesDirectory(directory);
    setDidFailListing(didFailEnumeration);
    setEntries(std::move(entries));
    // A selection made before its row was listed scrolls once it exists.
    if (m_tableFocuser.hasPendingScroll())
        m_tableFocuser.attemptPendingScroll();
}

std::optional<qsizetype> FileListModel::selectedRow() const
{
    if (!m_selection)
        return std::nullopt;
    // A position among the visible rows, so a selected row that the filter hides gives none.
    return listSnapshot().index(m_selection);
}

void FileListModel::setSelection(const std::optional<QString> &path)
{
    const std::optional<QString> normalized =
        path ? std::optional<QString>(nativeBackedFileURL(*path)) : std::optional<QString>();
    const std::optional<QString> key = normalized ? std::optional<QString>(pathKey(*normalized)) : std::nullopt;
    // The changed-files filter keeps the selected row.
    if (key != m_selectionPathKey && m_display.settings().showChangedFilesOnly)
        dropSnapshot();
    m_selectionPathKey = key;
    // Only the signal depends on a change. The scroll below is requested regardless, so selecting
    // the same path again brings its row back into view.
    const bool changed = normalized != m_selection;
    m_selection = normalized;
    if (changed)
        emit selectionChanged();
    // The row is looked up when the scroll is attempted, not now, so a row listed later can still
    // be found. The guarded pointer makes the lookup yield none once the model is gone.
    QPointer<FileListModel> self(this);
    m_tableFocuser.setPendingScroll(
        [self]() -> std::optional<qsizetype> { return self ? self->selectedRow() : std::nullopt; });
    m_tableFocuser.attemptPendingScroll();
}

void FileListModel::setBaseDirectory(const std::optional<BaseDirectoryDescriptor> &base)
{
    if (base == m_baseDirectory)
        return;
    m_baseDirectory = base;
    emit baseDirectoryChanged();
}

void FileListModel::setGitStatus(const std::optional<SidebarGitStatus> &status)
{
    const bool changed = status != m_gitStatus;
    if (changed) {
        m_gitStatus = status;
        dropSnapshot();
    }
    if (changed)
        emit gitStatusChanged();
}

void FileListModel::applyStatusIfChanged(const std::optional<SidebarGitStatus> &status)
{
    if (status == m_gitStatus)
        return;
    setGitStatus(status);
}

// Sequences must rise across all folders, not per folder. If 7 was parked for another folder, a 6
// for the shown one is refused, and so is a second 7. The count starts at 0, so the first accepted
// sequence is at least 1.
bool FileListModel::applyGitStatus(const std::optional<SidebarGitStatus> &status, const QString &directory,
                                   qint64 sequence)
{
    const QString statusKey = pathKey(directory);
    if (sequence <= m_gate.appliedSequence)
        return false;
    m_gate.appliedSequence = sequence;
    if (statusKey == pathKey(m_entriesDirectory)) {
        // Whatever is still parked has a lower sequence than this status, so it must not be
        // applied later.
        m_gate.pending.reset();
        applyStatusIfChanged(status);
        return true;
    }
    m_gate.pending = FileListGitStatusGate::Pending{statusKey, status};
    return true;
}

// A direct child of the current folder counts even before it is listed. Anything deeper must be
// among the loaded rows, whether or not the filter shows them.
bool FileListModel::isReachableInCurrentListing(const QString &path) const
{
    if (pathKey(parentPath(nativeBackedFileURL(path))) == pathKey(m_currentDirectory))
        return true;
    return entryIndex().entry(pathKey(path)).has_value();
}

QString FileListModel::relativePathForCopy(const QString &path) const
{
    const QString base = m_baseDirectory ? m_baseDirectory->path : m_rootDirectory;
    return PathRelativizer::relativePath(path, base);
}

FileListFilter FileListModel::listFilter() const
{
    FileListFilter filter;
    filter.filterText = m_transient.filterText();
    if (m_display.settings().showChangedFilesOnly)
        filter.gitStatus = m_gitStatus;
    // Passed along in both modes, though setSelection drops the snapshot for a new key only while
    // changed files alone are shown.
    filter.presentedPathKey = m_selectionPathKey;
    return filter;
}

// The reference holds until setEntries receives different rows, which resets the index.
const FileListEntryIndex &FileListModel::entryIndex() const
{
    if (!m_entryIndex)
        m_entryIndex = FileListEntryIndex(*m_entries);
    return *m_entryIndex;
}

// With no current snapshot this does nothing, so two drops in a row keep the last one built
// instead of overwriting it with none.
void FileListModel::dropSnapshot()
{
    if (m_snapshot)
        m_droppedSnapshot = std::exchange(m_snapshot, std::nullopt);
}

FileListSnapshot FileListModel::listSnapshot() const
{
    if (!m_snapshot) {
        m_snapshot = FileListSnapshot::make(m_entries, listFilter(), m_entriesDirectory,
                                            m_droppedSnapshot ? &*m_droppedSnapshot : nullptr);
        // Released once used, so an old listing's rows and masks are not kept alive beside the new
        // ones.
        m_droppedSnapshot.reset();
    }
    return *m_snapshot;
}

FolderListingSource FileListModel::listingSource(const QString &folder) const
{
    FolderListingSourceResolver::Listing listing{m_currentDirectory, m_entriesDirectory, m_hasLoadedEntries,
                                                 m_display.settings().showChangedFilesOnly, m_didFailListing};
    // The lambda returns the rows by value, which copies them out before the temporary snapshot is
    // destroyed.
    return FolderListingSourceResolver::resolve(folder, listing, [this] { return listSnapshot().filtered(); });
}

} // namespace tandro
