#pragma once

#include "tandro/Git/GitFileStatus.h"
#include "tandro/Git/GitStatusBadge.h"
#include "tandro/Sidebar/FileListEntry.h"

#include <QStyledItemDelegate>

#include <optional>

namespace tandro {

// What a row delegate asks of the list it draws rows for.
class FileListRowDelegateHost {
public:
    virtual ~FileListRowDelegateHost() = default;
    // The entry of a row; none past the end.
    virtual const FileListEntry *entry(int row) const = 0;
    // The git status a row's badge shows; none: no badge.
    virtual std::optional<GitFileStatus> fileStatus(const FileListEntry &entry) const = 0;
    virtual std::optional<GitFolderStatus> folderStatus(const FileListEntry &entry) const = 0;
    // In the tree, files keep the disclosure column's place empty so their
    // icons line up with their sibling folders'.
    virtual bool reservesDisclosure() const = 0;
    // The row a context menu is open for, outlined so the user sees which
    // file the menu acts on.
    virtual bool isMenuTarget(int row) const
    {
        Q_UNUSED(row);
        return false;
    }
};

// Draws one row of a folder listing: indentation, the tree's disclosure
// column (chevron, spinner or warning), the file's icon, its name shortened
// in the middle, the git badge and, for drill-down folders, a trailing
// chevron. The layout numbers are the ones the list's clicks rely on.
class FileListRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowMargin = 8; // leading and trailing
    static constexpr int rowVerticalMargin = 2;
    static constexpr int indentPerLevel = 16;
    static constexpr int disclosureWidth = 12;
    static constexpr int iconSize = 16;
    static constexpr int drillChevronWidth = 14; // a drill-down folder's trailing chevron and its gap

    // `host` (none: no rows are drawn) outlives the delegate.
    explicit FileListRowDelegate(const FileListRowDelegateHost *host, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a row's disclosure column starts, in the row's own coordinates.
    static int disclosureStart(int depth) { return indentPerLevel * std::max(depth, 0) + rowMargin; }
    // The tooltip at `x` in a row's own coordinates: over a failed folder's
    // warning, why it shows; elsewhere the entry's whole name.
    static QString toolTip(const FileListEntry &entry, int x);
    // The git badge of a row: none without a host, a status or a change.
    std::optional<GitStatusBadge::Appearance> badge(const FileListEntry &entry) const;
    // Where a row drawn in `cell` shows its badge: at the trailing edge,
    // before a drill-down folder's chevron.
    static QRect badgeRect(const FileListEntry &entry, const QRect &cell, const GitStatusBadge::Appearance &badge);
    // The tooltip at `pos` of a row drawn in `cell`: over the badge, what
    // the badge says; elsewhere as `toolTip`.
    QString toolTipAt(const FileListEntry &entry, const QRect &cell, const QPoint &pos) const;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // Paints only the name cell (the folder listing adds its columns).
    void paintNameCell(QPainter *painter, const QStyleOptionViewItem &option, const FileListEntry &entry,
                       const QRect &cell) const;

private:
    const FileListEntry *entryAt(int row) const { return m_host ? m_host->entry(row) : nullptr; }

    const FileListRowDelegateHost *m_host;
};

} // namespace tandro
