#include "tandro/Windows/ViewerDocumentWindow.h"

#include "tandro/Windows/TabGroupWindow.h"

#include <QEvent>

namespace tandro {

ViewerDocumentWindow::ViewerDocumentWindow(ViewerWindowKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setMinimumSize(400, 300);
}

ViewerDocumentWindow::~ViewerDocumentWindow()
{
    if (TabGroupWindow *group = tabGroup())
        group->removeWindow(this);
}

TabGroupWindow *ViewerDocumentWindow::tabGroup() const
{
    return TabGroupWindow::groupOf(this);
}

void ViewerDocumentWindow::showWindow()
{
    TabGroupWindow *group = tabGroup();
    if (!group) {
        group = new TabGroupWindow(allowsTabbing());
        group->addWindow(this);
    }
    group->selectWindow(this);
    group->show();
    group->raise();
    group->activateWindow();
}

void ViewerDocumentWindow::closeWindow()
{
    if (m_closed)
        return;
    m_closed = true;
    if (TabGroupWindow *group = tabGroup())
        group->removeWindow(this);
    emit windowClosed(this);
}

void ViewerDocumentWindow::newWindowForTab()
{
    if (m_newTabHandler)
        m_newTabHandler(this);
}

void ViewerDocumentWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ModifiedChange) {
        if (TabGroupWindow *group = tabGroup())
            group->windowTitleChanged(this);
    }
}

} // namespace tandro
