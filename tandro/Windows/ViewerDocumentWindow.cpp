/*
 * Carries one tab page from its first showing to its closing. showWindow puts a page that has no
 * group into a new one and places that group on the screen; closeWindow takes the page out of its
 * group between two signals, and the destructor does the same, without signals, for a page deleted
 * while still a tab. No pointer to the group is kept here: each method asks
 * TabGroupWindow::groupOf at the moment it needs it.
 */
#include "tandro/Windows/ViewerDocumentWindow.h"

#include "tandro/Document/StatusViews.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>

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

void ViewerDocumentWindow::showWindow(bool activates)
{
    TabGroupWindow *group = tabGroup();
    if (!group) {
        group = new TabGroupWindow(allowsTabbing());
        group->addWindow(this);
        // Top left corners of the other visible tab windows, so the new one need not open exactly
        // over one of them.
        QList<QPoint> taken;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != group && top->isVisible() && qobject_cast<TabGroupWindow *>(top))
                taken.append(top->geometry().topLeft());
        }
        const QScreen *screen = QGuiApplication::primaryScreen();
        // A frame left on a screen no longer there comes back onto one.
        std::optional<QRect> remembered = initialFrame;
        if (remembered)
            remembered = WindowPlacement::onScreen(*remembered, WindowPlacement::availableScreenAreas());
        group->setGeometry(WindowPlacement::frameForNewWindow(remembered, WindowPlacement::defaultSize(m_kind),
                                                              screen ? screen->availableGeometry() : QRect(), taken));
    }
    group->selectWindow(this);
    // Qt reads this attribute while showing a window, so it is set for this one show() and then
    // put back; otherwise a quiet opening would also keep later shows of the group from activating
    // it.
    const bool wasShowingWithoutActivating = group->testAttribute(Qt::WA_ShowWithoutActivating);
    group->setAttribute(Qt::WA_ShowWithoutActivating, !activates);
    group->show();
    group->setAttribute(Qt::WA_ShowWithoutActivating, wasShowingWithoutActivating);
    group->raise();
    if (activates)
        group->activate();
}

void ViewerDocumentWindow::closeWindow()
{
    if (m_closed)
        return;
    // Set before the signal goes out: a slot that calls closeWindow again returns at once, and
    // neither signal is sent twice.
    m_closed = true;
    emit windowWillClose(this);
    if (TabGroupWindow *group = tabGroup())
        group->removeWindow(this);
    emit windowClosed(this);
}

void ViewerDocumentWindow::newWindowForTab()
{
    emit newTabRequested(this);
}

void ViewerDocumentWindow::paintEvent(QPaintEvent *)
{
    // The document's canvas shows wherever no pane has painted yet (while
    // the window opens, or grows), never the window grey.
    QPainter painter(this);
    painter.fillRect(rect(), ViewerTheme::canvas(palette()));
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
