#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tandro {

// What the focuser needs of the list's table view (implemented by the view).
class SidebarTable {
public:
    virtual ~SidebarTable() = default;
    virtual bool isInWindow() const = 0;
    virtual void takeKeyboardFocus() = 0;
    virtual void scrollToRow(qsizetype row) = 0;
};

// Gives the sidebar's table focus and keeps its highlighted row in step with
// the model. The deferred steps run on the next turn of the main loop, after
// the current click or list update, and do nothing once the focuser is gone.
class SidebarTableFocuser final : public QObject {
    Q_OBJECT
public:
    using RowProvider = std::function<std::optional<qsizetype>()>;

    using QObject::QObject;

    // `object` is the table's QObject; the reference lapses with it.
    void setTable(QObject *object, SidebarTable *table);
    SidebarTable *table() const { return m_object ? m_table : nullptr; }

    void requestFocus();
    bool isFocusPending() const { return m_focusPending; }
    void clearFocusPending() { m_focusPending = false; }

    void setPendingScroll(RowProvider scroll) { m_pendingScroll = std::move(scroll); }
    bool hasPendingScroll() const { return bool(m_pendingScroll); }
    void attemptPendingScroll();

private:
    QPointer<QObject> m_object;
    SidebarTable *m_table = nullptr;
    bool m_focusPending = false;
    RowProvider m_pendingScroll;
};

} // namespace tandro
