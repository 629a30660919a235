#include "tandro/Windows/ViewerSplitView.h"

#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace tandro {

ViewerSplitView::ViewerSplitView(QWidget *sidebar, QWidget *content, bool allowsSidebar, bool initialCollapsed,
                                 QWidget *parent)
    : QWidget(parent), m_sidebar(sidebar), m_allowsSidebar(allowsSidebar),
      m_initialCollapsed(allowsSidebar ? initialCollapsed : true)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("ViewerSplitView"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(sidebar);
    m_splitter->addWidget(content);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    sidebar->setMinimumWidth(150);
    layout->addWidget(m_splitter);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (m_sidebar->isVisible())
            m_lastWidth = m_sidebar->width();
    });
    // Hidden until first shown, so that nothing flashes open first.
    m_sidebar->setVisible(false);
}

void ViewerSplitView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_didForceInitialCollapse)
        return;
    m_didForceInitialCollapse = true;
    applyCollapsed(m_initialCollapsed);
}

void ViewerSplitView::applyCollapsed(bool collapsed)
{
    m_sidebar->setVisible(!collapsed);
    if (!collapsed) {
        // The splitter spreads a size mismatch over both panes: lay out first
        // so that the sidebar gets its width exactly.
        layout()->activate();
        const int total = m_splitter->width();
        m_splitter->setSizes({m_lastWidth, qMax(0, total - m_lastWidth)});
    }
}

bool ViewerSplitView::isSidebarCollapsed() const
{
    return m_didForceInitialCollapse ? m_sidebar->isHidden() : m_initialCollapsed;
}

bool ViewerSplitView::resolvedSidebarCollapsed() const
{
    return m_didForceInitialCollapse ? m_sidebar->isHidden() : m_initialCollapsed;
}

int ViewerSplitView::sidebarWidth() const
{
    return m_sidebar->isHidden() ? 0 : m_sidebar->width();
}

void ViewerSplitView::setSidebarCollapsed(bool collapsed)
{
    if (!m_allowsSidebar || isSidebarCollapsed() == collapsed)
        return;
    if (!m_didForceInitialCollapse) {
        // Not shown yet: the state to start with.
        m_initialCollapsed = collapsed;
        return;
    }
    performToggle();
}

void ViewerSplitView::toggleSidebar()
{
    if (!m_allowsSidebar)
        return;
    if (!m_didForceInitialCollapse)
        m_initialCollapsed = !m_initialCollapsed;
    else
        performToggle();
    if (onCollapsedChange)
        onCollapsedChange(isSidebarCollapsed());
}

void ViewerSplitView::performToggle()
{
    const bool wasCollapsed = m_sidebar->isHidden();
    if (!wasCollapsed)
        m_lastWidth = m_sidebar->width();
    applyCollapsed(!wasCollapsed);
    if (wasCollapsed) {
        QTimer::singleShot(0, this, [self = QPointer<ViewerSplitView>(this)] {
            if (self && self->onSidebarDidReveal)
                self->onSidebarDidReveal();
        });
    } else if (onSidebarDidHide) {
        onSidebarDidHide();
    }
}

} // namespace tandro
