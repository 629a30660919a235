#pragma once

#include "tandro/Sidebar/FileListFilter.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/FolderListingSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

class QLabel;

namespace tandro {

class FileListRowDelegate;
class SidebarEmptyState;

// A folder's contents in the document area: an item count and one row per
// item with modified, size and kind columns. Rows come from the window's
// sidebar when it lists the same folder, or from a listing of its own.
class FolderListingView final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString directory;
        SortOrder sortOrder = SortOrder::foldersFirst;
        bool showHiddenFiles = false;
        FileListFilter filter;
        FolderListingSource source = FolderListingSource::ownListing();
        std::optional<QString> openFile;
        qint64 metadataRevision = 0;
    };

    explicit FolderListingView(QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }
    // Follows a sidebar model: its settings, filter and listing source.
    void bindSidebar(FileListModel *model, const QString &directory, std::optional<QString> openFile = {},
                     qint64 metadataRevision = 0);
    // The window's document as it is now: kept in the listing under its
    // current name (it may have been renamed), and a new revision of it
    // reloads the details.
    void setDocument(const std::optional<QString> &openFile, qint64 metadataRevision);

    // The rows shown; none while there is nothing to show yet (waiting for
    // the sidebar, or for a listing of this very folder).
    std::optional<std::vector<FileListEntry>> displayedEntries() const;
    std::optional<QString> itemCountHeader() const;
    const QHash<QString, FolderListingMetadata> &metadata() const { return m_metadata; }
    QTreeView *table() const { return m_table; }
    // Any window became active: list again and reload the details (bursts
    // of activations are coalesced).
    void noteWindowActivated();

signals:
    // A row was opened (double-click, Return): a file's or a folder's.
    void fileOpenRequested(const QString &path);
    void folderOpenRequested(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct CachedListing {
        QString directoryKey; // the folder it was made for
        SharedFolderListing listing;
    };
    std::optional<SharedFolderListing> currentListing() const;
    void refreshListing();
    void refreshMetadata();
    void present();
    void openRow(int row);
    void applyHeaderPalette();

    Inputs m_inputs;
    QPointer<FileListModel> m_sidebar;
    std::optional<CachedListing> m_cached;
    quint64 m_listingRun = 0;
    quint64 m_metadataRun = 0;
    QHash<QString, FolderListingMetadata> m_metadata;
    QStringList m_metadataURLs;
    QTimer m_activation;
    QLabel *m_header;
    QTreeView *m_table;
    class Rows;
    Rows *m_rows;
    SidebarEmptyState *m_emptyState;
};

} // namespace tandro
