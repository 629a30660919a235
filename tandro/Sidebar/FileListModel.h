#pragma once

#include "TandroKit/GitIndexing/BaseDirectoryDescriptor.h"
#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/FileListFilter.h"
#include "tandro/Sidebar/FileListSnapshot.h"
#include "tandro/Sidebar/FolderListingSource.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Sidebar/SidebarGitStatus.h"
#include "tandro/Sidebar/SidebarTableFocuser.h"

#include <QObject>

#include <optional>
#include <vector>

namespace tandro {

// Keeps late git results from overwriting newer ones, and holds a status
// read for a folder whose rows have not arrived yet.
struct FileListGitStatusGate {
    struct Pending {
        QString directoryKey;
        std::optional<SidebarGitStatus> status; // none clears the model's status
    };
    qint64 appliedSequence = 0;
    std::optional<Pending> pending;
};

// The observable state of one window's sidebar. Main thread only. Every
// setter notifies only on a real change.
class FileListModel final : public QObject {
    Q_OBJECT
public:
    FileListModel(const QString &currentDirectory, std::vector<FileListEntry> entries,
                  const std::optional<QString> &selection, const SidebarDisplaySettings &display,
                  QObject *parent = nullptr);

    QString currentDirectory() const { return m_currentDirectory; }
    void setCurrentDirectory(const QString &directory);
    QString rootDirectory() const { return m_rootDirectory; }
    void setRootDirectory(const QString &directory);

    const std::vector<FileListEntry> &entries() const { return *m_entries; }
    void setEntries(std::vector<FileListEntry> entries);
    QString entriesDirectory() const { return m_entriesDirectory; }
    void setEntriesDirectory(const QString &directory);
    bool didFailListing() const { return m_didFailListing; }
    void setDidFailListing(bool failed);
    bool hasLoadedEntries() const { return m_hasLoadedEntries; }
    // Built on first use after each change of the rows.
    const FileListEntryIndex &entryIndex() const;
    // The tree presenter's one way of publishing a listing.
    void setEntries(std::vector<FileListEntry> entries, const QString &directory, bool didFailEnumeration);

    std::optional<QString> selection() const { return m_selection; }
    std::optional<QString> selectionPathKey() const { return m_selectionPathKey; }
    // Normalizes the path and asks for its row to be scrolled into view.
    void setSelection(const std::optional<QString> &path);

    SidebarDisplayState &display() { return m_display; }
    const SidebarDisplayState &display() const { return m_display; }
    SidebarTransientState &transient() { return m_transient; }
    const SidebarTransientState &transient() const { return m_transient; }
    SidebarTableFocuser &tableFocuser() { return m_tableFocuser; }

    std::optional<BaseDirectoryDescriptor> baseDirectory() const { return m_baseDirectory; }
    void setBaseDirectory(const std::optional<BaseDirectoryDescriptor> &base);

    const std::optional<SidebarGitStatus> &gitStatus() const { return m_gitStatus; }
    // A direct assignment; `gitStatusChanged` only for a different value.
    void setGitStatus(const std::optional<SidebarGitStatus> &status);
    // True when accepted (applied now or parked for the folder's rows).
    bool applyGitStatus(const std::optional<SidebarGitStatus> &status, const QString &directory, qint64 sequence);
    FileListGitStatusGate &gitStatusGate() { return m_gate; }

    bool isReachableInCurrentListing(const QString &path) const;
    QString relativePathForCopy(const QString &path) const;

    FileListFilter listFilter() const;
    FileListSnapshot listSnapshot() const;
    FolderListingSource listingSource(const QString &folder) const;

signals:
    void currentDirectoryChanged();
    void entriesChanged();
    void entriesDirectoryChanged();
    void didFailListingChanged();
    void hasLoadedEntriesChanged();
    void selectionChanged();
    void baseDirectoryChanged();
    void gitStatusChanged();

private:
    void applyStatusIfChanged(const std::optional<SidebarGitStatus> &status);
    std::optional<qsizetype> selectedRow() const;
    void dropSnapshot();

    QString m_currentDirectory;
    QString m_rootDirectory;
    std::shared_ptr<const std::vector<FileListEntry>> m_entries;
    QString m_entriesDirectory;
    bool m_didFailListing = false;
    mutable std::optional<FileListEntryIndex> m_entryIndex;
    // The snapshot of the present rows and filter; dropped by every change
    // that can alter it.
    mutable std::optional<FileListSnapshot> m_snapshot;
    // The one dropped last, until the next is made: a filter keystroke
    // reuses what of it still holds.
    mutable std::optional<FileListSnapshot> m_droppedSnapshot;
    bool m_hasLoadedEntries = false;
    std::optional<QString> m_selection;
    std::optional<QString> m_selectionPathKey;
    SidebarDisplayState m_display;
    SidebarTransientState m_transient;
    std::optional<BaseDirectoryDescriptor> m_baseDirectory;
    std::optional<SidebarGitStatus> m_gitStatus;
    FileListGitStatusGate m_gate;
    SidebarTableFocuser m_tableFocuser;
};

} // namespace tandro
