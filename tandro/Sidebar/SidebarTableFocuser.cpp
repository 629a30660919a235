/*
 * Holds focus and scroll requests until the table can carry them out: focus waits for a table that
 * is in a window, and a scroll waits for its provider to name a row.
 */
#include "tandro/Sidebar/SidebarTableFocuser.h"

#include <QTimer>

namespace tandro {

void SidebarTableFocuser::setTable(QObject *object, SidebarTable *table)
{
    m_object = object;
    m_table = object ? table : nullptr;
    if (m_focusPending && m_table && m_table->isInWindow()) {
        m_focusPending = false;
        m_table->takeKeyboardFocus();
    }
}

void SidebarTableFocuser::requestFocus()
{
    m_focusPending = true;
    if (SidebarTable *t = table(); t && t->isInWindow()) {
        m_focusPending = false;
        t->takeKeyboardFocus();
    }
}

void SidebarTableFocuser::attemptPendingScroll()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_pendingScroll)
            return;
        const std::optional<qsizetype> row = m_pendingScroll();
        // The provider is kept when it has no row yet, so a later attempt can still succeed.
        if (!row)
            return;
        m_pendingScroll = nullptr;
        if (SidebarTable *t = table())
            t->scrollToRow(*row);
    });
}

} // namespace tandro
