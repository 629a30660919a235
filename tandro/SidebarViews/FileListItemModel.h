#pragma once

#include "tandro/Sidebar/FileListModel.h"

#include <QAbstractListModel>
#include <QPointer>

namespace tandro {

// The sidebar's visible rows for a Qt list view: one item per row of the
// model's snapshot, painted by FileListRowDelegate (no widget per row).
class FileListItemModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileListItemModel(FileListModel *model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // The view asks for every row's index as it lays the rows out: answered
    // without the base class's round of virtual calls.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const FileListSnapshot &snapshot() const { return m_snapshot; }
    const FileListEntry *entryAt(int row) const;
    std::optional<GitFileStatus> fileStatus(const FileListEntry &entry) const;
    std::optional<GitFolderStatus> folderStatus(const FileListEntry &entry) const;
    bool hasLoadingRows() const { return m_hasLoadingRows; }

    // Takes the model's present snapshot; a reset only when its rows changed.
    void refresh();

private:
    // After a filter keystroke: when the same rows stay visible, as when
    // every name held the shorter text too, the view keeps its layout.
    void refreshFiltered();

    QPointer<FileListModel> m_model;
    FileListSnapshot m_snapshot;
    bool m_hasLoadingRows = false;
};

} // namespace tandro
