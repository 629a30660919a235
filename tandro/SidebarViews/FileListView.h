#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/SidebarViews/FileListRowDelegate.h"
#include "tandro/SidebarViews/SidebarKeyAction.h"

#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tandro {

class FileListItemModel;
class SidebarEmptyState;
class SidebarHeaderView;

// The list of a sidebar's rows: clicks, double clicks, chevron clicks,
// Ctrl-clicks and keys become selection changes and requests to the window.
class SidebarListWidget final : public QListView, public SidebarTable, private FileListRowDelegateHost {
    Q_OBJECT
public:
    SidebarListWidget(FileListModel *model, WeakInterface<FileListViewHost> delegate, QString home,
                      QWidget *parent = nullptr);

    FileListItemModel *itemModel() const { return m_items; }

    // What a click at x (in the row's own coordinates) on the row does to its
    // disclosure; none outside the chevron.
    static std::optional<SidebarKeyAction> disclosureAction(const FileListEntry &entry, int x);
    // The keyboard: handled or left to the list.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // Rows are taken by value: what a tap does may rebuild the list's rows
    // (a new selection with changed files only does), and the row with them.
    void handleRowTap(FileListEntry entry, Qt::KeyboardModifiers modifiers);
    void handleDoubleTap(FileListEntry entry, int x);
    void commitSelection(const std::optional<QString> &url);

    // SidebarTable
    bool isInWindow() const override;
    void takeKeyboardFocus() override;
    void scrollToRow(qsizetype row) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // FileListRowDelegateHost: the rows it draws.
    const FileListEntry *entry(int row) const override;
    std::optional<GitFileStatus> fileStatus(const FileListEntry &entry) const override;
    std::optional<GitFolderStatus> folderStatus(const FileListEntry &entry) const override;
    bool reservesDisclosure() const override;
    bool isMenuTarget(int row) const override;

    void performRowAction(const SidebarKeyAction &action, const FileListEntry &entry);
    void performLater(const SidebarKeyAction &action, const FileListEntry &entry);
    void report(const FileListEntry &entry);
    bool move(const std::optional<FileListEntry> &entry);
    void syncSelectionFromModel();
    // None deselects every row.
    void selectOnlyRow(std::optional<qsizetype> row);
    void updateEmptyState();

    QPointer<FileListModel> m_model;
    WeakInterface<FileListViewHost> m_delegate;
    QString m_home;
    FileListItemModel *m_items;
    SidebarEmptyState *m_emptyState;
    QTimer m_spinner;
    bool m_syncing = false;
    bool m_pressWasChevron = false;
    // The file or folder whose context menu is open; none while no menu is.
    std::optional<QString> m_menuTarget;
};

// The whole sidebar: the header above the list.
class FileListView final : public QWidget {
    Q_OBJECT
public:
    FileListView(FileListModel *model, WeakInterface<FileListViewHost> delegate, const QString &home,
                 QWidget *parent = nullptr);

    SidebarListWidget *list() const { return m_list; }
    SidebarHeaderView *header() const { return m_header; }

private:
    SidebarHeaderView *m_header;
    SidebarListWidget *m_list;
};

} // namespace tandro
