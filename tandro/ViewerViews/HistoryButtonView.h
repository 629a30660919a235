#pragma once

#include "tandro/Viewer/NavigationHistory.h"

#include <QList>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace tandro {

// A back or forward toolbar button: a click steps once, a long press (0.3 s),
// a right click or a Ctrl-click lists the history in a menu, nearest first.
class HistoryButtonView : public QToolButton {
    Q_OBJECT
public:
    explicit HistoryButtonView(QWidget *parent = nullptr);

    // The step of a plain click: -1 for back, +1 for forward.
    void setPrimaryOffset(int offset) { m_primaryOffset = offset; }
    const QList<HistoryEntry> &entries() const { return m_entries; }
    void setEntries(const QList<HistoryEntry> &entries) { m_entries = entries; }

    // The menu of the entries (none when there are none); choosing an item
    // steps by its position, counted from 1, in the button's direction.
    std::unique_ptr<QMenu> makeMenu();
    // "file — folder" for a file, the folder's name for a listing.
    static QString label(const HistoryEntry &entry);

    static constexpr int longPressMs = 300;

signals:
    // A click, or a menu item: step the history by `offset`.
    void navigationRequested(int offset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void openMenu();

    int m_primaryOffset = -1;
    QList<HistoryEntry> m_entries;
    QTimer m_longPress;
};

} // namespace tandro
