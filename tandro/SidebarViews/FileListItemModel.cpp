/*
 * Serves the sidebar's rows to a Qt list view from one held snapshot of the FileListModel. Change
 * signals lead to refresh or refreshFiltered, which take a new snapshot and reset the view only if
 * its rows differ. Row count, indexes, entries and names are read from the held snapshot, so row
 * numbers stay consistent between resets. Git statuses are not held: each lookup asks the
 * FileListModel at that moment.
 */
#include "tandro/SidebarViews/FileListItemModel.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/ShownName.h"
#include "tandro/Git/GitStatusBadge.h"

namespace tandro {

FileListItemModel::FileListItemModel(FileListModel *model, QObject *parent) : QAbstractListModel(parent), m_model(model)
{
    // The braced list needs one type, so a signal added here must have the same signature as the
    // others.
    for (auto signal : {&FileListModel::entriesChanged, &FileListModel::entriesDirectoryChanged,
                        &FileListModel::gitStatusChanged, &FileListModel::selectionChanged})
        connect(model, signal, this, &FileListItemModel::refresh);
    connect(&model->display(), &SidebarDisplayState::settingsChanged, this, &FileListItemModel::refresh);
    connect(&model->transient(), &SidebarTransientState::filterTextChanged, this, &FileListItemModel::refreshFiltered);
    // Badges follow the status even when the rows stay.
    connect(model, &FileListModel::gitStatusChanged, this, [this] {
        // Qt runs slots in connection order, so refresh has already handled this signal and the
        // count is the new one. With no rows there would be no valid index to name in dataChanged.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    });
    m_snapshot = model->listSnapshot();
}

void FileListItemModel::refresh()
{
    if (!m_model)
        return;
    FileListSnapshot next = m_model->listSnapshot();
    // A snapshot shares its lists until its inputs change: same lists, same rows.
    if (next.sharesRowsWith(m_snapshot))
        return;
    // The loading flag must be settled before endResetModel, because SidebarListWidget reads
    // hasLoadingRows in its modelReset handler. The scan stops at the first loading row.
    beginResetModel();
    m_snapshot = std::move(next);
    m_hasLoadingRows = false;
    for (size_t i = 0; i < m_snapshot.size() && !m_hasLoadingRows; ++i) {
        const std::optional<SidebarDisclosureState> &disclosure = m_snapshot.at(i).disclosure;
        m_hasLoadingRows = disclosure && disclosure->kind() == SidebarDisclosureState::Case::loadingChildren;
    }
    endResetModel();
}

void FileListItemModel::refreshFiltered()
{
    if (!m_model)
        return;
    FileListSnapshot next = m_model->listSnapshot();
    // An empty list still resets, so its placard names the new text.
    if (m_snapshot.size() == 0 || !next.showsSameRowsAs(m_snapshot)) {
        refresh();
        return;
    }
    // Only which rows matched changed, and no row paints that: nothing to
    // lay out or draw again.
    m_snapshot = std::move(next);
}

int FileListItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_snapshot.size());
}

QModelIndex FileListItemModel::index(int row, int column, const QModelIndex &parent) const
{
    // The sign is tested first, since -1 cast to size_t would be a huge number.
    if (row < 0 || size_t(row) >= m_snapshot.size() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

// Gives a pointer into the held snapshot, so it must not be kept across a refresh. An invalid
// index has row -1 and gets null.
const FileListEntry *FileListItemModel::entryAt(int row) const
{
    if (row < 0 || size_t(row) >= m_snapshot.size())
        return nullptr;
    return &m_snapshot.at(size_t(row));
}

QVariant FileListItemModel::data(const QModelIndex &index, int role) const
{
    const FileListEntry *entry = entryAt(index.row());
    if (!entry)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return displayedFileName(entry->name());
    if (role == Qt::ToolTipRole)
        return ShownName::toolTip(displayedFileName(entry->name()));
    if (role == Qt::AccessibleDescriptionRole) {
        // What the row's git badge shows, for those who cannot see it.
        std::optional<GitStatusBadge::Appearance> badge;
        if (entry->isFolder()) {
            if (const std::optional<GitFolderStatus> status = folderStatus(*entry))
                badge = GitStatusBadge::appearanceForFolder(*status);
        } else if (const std::optional<GitFileStatus> status = fileStatus(*entry)) {
            badge = GitStatusBadge::appearance(*status);
        }
        // A row without a badge answers with an empty string, whereas an unhandled role gets an
        // invalid QVariant.
        return badge ? localized(badge->descriptionKey) : QString();
    }
    return {};
}

std::optional<GitFileStatus> FileListItemModel::fileStatus(const FileListEntry &entry) const
{
    if (!m_model || !m_model->gitStatus())
        return std::nullopt;
    return m_model->gitStatus()->fileStatus(entry.pathKey);
}

std::optional<GitFolderStatus> FileListItemModel::folderStatus(const FileListEntry &entry) const
{
    if (!m_model || !m_model->gitStatus())
        return std::nullopt;
    return m_model->gitStatus()->folderStatus(entry.pathKey);
}

} // namespace tandro
