#include "tandro/Windows/ViewerSplitView.h"

#include "tandro/Sidebar/FileListModel.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace tandro {

namespace {

// A hairline between the sidebar and the document, visible on light and dark
// themes alike (both panes may be as light as the page).
class HairlineHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor back = palette().color(QPalette::Window);
        const QColor text = palette().color(QPalette::WindowText);
        const auto mix = [](int a, int b) { return (a * 80 + b * 20) / 100; };
        QPainter(this).fillRect(rect(), QColor(mix(back.red(), text.red()), mix(back.green(), text.green()),
                                               mix(back.blue(), text.blue())));
    }
};

class HairlineSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle *createHandle() override { return new HairlineHandle(orientation(), this); }
};

} // namespace

ViewerSplitView::ViewerSplitView(QWidget *sidebar, QWidget *content, bool allowsSidebar, bool initialCollapsed,
                                 QWidget *parent)
    : QWidget(parent), m_sidebar(sidebar), m_allowsSidebar(allowsSidebar),
      m_initialCollapsed(allowsSidebar ? initialCollapsed : true)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new HairlineSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("ViewerSplitView"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(sidebar);
    m_splitter->addWidget(content);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    sidebar->setMinimumWidth(minimumSidebarWidth);
    sidebar->setMaximumWidth(maximumSidebarWidth);
    layout->addWidget(m_splitter);
    // A drag moves the divider many times: its width is told once it rests.
    m_widthSettled = new QTimer(this);
    m_widthSettled->setSingleShot(true);
    m_widthSettled->setInterval(400);
    connect(m_widthSettled, &QTimer::timeout, this, [this] { emit sidebarWidthSettled(m_lastWidth); });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (m_sidebar->isVisible()) {
            // A width below the minimum is the narrow window's, not a choice.
            m_lastWidth = std::max(m_sidebar->width(), minimumSidebarWidth);
            m_widthSettled->start();
        }
    });
    // Hidden until first shown, so that nothing flashes open first.
    m_sidebar->setVisible(false);
    m_splitter->installEventFilter(this);
}

int ViewerSplitView::sidebarFloor(int total, int handle)
{
    return std::clamp(total - handle - documentMinimumWidth, narrowestSidebarWidth, minimumSidebarWidth);
}

int ViewerSplitView::fittedSidebarWidth(int total, int handle, int chosen)
{
    const int floor = sidebarFloor(total, handle);
    return std::clamp(total - handle - documentComfortWidth, floor, std::max(floor, chosen));
}

void ViewerSplitView::fitSidebar()
{
    const int total = m_splitter->width();
    // The splitter holds each pane to its minimum: the sidebar's follows
    // the window, so that a narrow window narrows it further.
    m_sidebar->setMinimumWidth(sidebarFloor(total, m_splitter->handleWidth()));
    const int sidebar = fittedSidebarWidth(total, m_splitter->handleWidth(), m_lastWidth);
    m_splitter->setSizes({sidebar, qMax(0, total - m_splitter->handleWidth() - sidebar)});
}

bool ViewerSplitView::eventFilter(QObject *watched, QEvent *event)
{
    // A splitter narrowed keeps its sidebar and narrows the document; here
    // the sidebar gives way first, down to its minimum, and takes its
    // chosen width back as the window widens again.
    if (watched == m_splitter && event->type() == QEvent::Resize && m_sidebar->isVisible())
        fitSidebar();
    return QWidget::eventFilter(watched, event);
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
        fitSidebar();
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

void ViewerSplitView::setSidebarWidth(int width)
{
    m_lastWidth = std::clamp(width, minimumSidebarWidth, maximumSidebarWidth);
    if (m_sidebar->isVisible())
        applyCollapsed(false);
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
    emit userToggledSidebar(isSidebarCollapsed());
}

void ViewerSplitView::performToggle()
{
    const bool wasCollapsed = m_sidebar->isHidden();
    if (!wasCollapsed)
        m_lastWidth = std::max(m_sidebar->width(), minimumSidebarWidth);
    applyCollapsed(!wasCollapsed);
    if (wasCollapsed)
        QTimer::singleShot(0, this, &ViewerSplitView::sidebarRevealed);
    else
        emit sidebarHidden();
}

void ViewerSplitView::focusListWhenRevealed(FileListModel &model)
{
    connect(this, &ViewerSplitView::sidebarRevealed, &model, [list = &model] { list->tableFocuser().requestFocus(); });
    connect(this, &ViewerSplitView::sidebarHidden, &model,
            [list = &model] { list->tableFocuser().clearFocusPending(); });
}

} // namespace tandro
