#include "tandro/Windows/TabGroupWindow.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Windows/DocumentFileDropView.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/WindowFrameStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tandro {

namespace {

// The tab windows, the one active last first (the desktop keeps no such
// list for us). Main thread only.
QList<TabGroupWindow *> &activationOrder()
{
    static QList<TabGroupWindow *> order;
    return order;
}

// How far below or above the tab bar a tab must be let go to leave it.
constexpr int tearOffDistance = 30;

// The row of the tab bar and the new-tab button. It draws the tab bar's base
// line itself, across the whole row, so the line runs on under the button.
class TabRow final : public QWidget {
public:
    explicit TabRow(QTabBar *tabBar) : m_tabBar(tabBar)
    {
        m_tabBar->setDrawBase(false);
        connect(m_tabBar, &QTabBar::currentChanged, this, qOverload<>(&QWidget::update));
        connect(m_tabBar, &QTabBar::tabMoved, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionTabBarBase option;
        option.initFrom(this);
        option.shape = m_tabBar->shape();
        option.documentMode = m_tabBar->documentMode();
        const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, m_tabBar);
        option.rect = QRect(0, height() - overlap, width(), overlap);
        option.tabBarRect = QRect(QPoint(0, 0), size());
        const int current = m_tabBar->currentIndex();
        if (current >= 0)
            option.selectedTabRect = m_tabBar->tabRect(current).translated(m_tabBar->pos());
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameTabBarBase, &option, &painter, this);
    }

private:
    QTabBar *m_tabBar;
};

QTabBar::ButtonPosition closeButtonSide(const QTabBar *tabBar)
{
    return QTabBar::ButtonPosition(tabBar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabBar));
}

// Tabs grow with their titles up to a width; longer titles are shortened in
// the middle, so one long name does not crowd the other tabs out. Many tabs
// shrink only so far that titles stay tellable apart; beyond that the bar
// scrolls.
class GroupTabBar final : public QTabBar {
public:
    static constexpr int maximumTabWidth = 240;
    static constexpr int minimumTabWidth = 140;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(std::min(size.width(), maximumTabWidth));
        return size;
    }
    QSize minimumTabSizeHint(int index) const override
    {
        QSize size = QTabBar::minimumTabSizeHint(index);
        size.setWidth(std::max(size.width(), std::min(tabSizeHint(index).width(), minimumTabWidth)));
        return size;
    }
};

// A tab's close button: a small cross in the tab's text colour, shown on the
// selected tab and on the tab under the pointer, with a faint rounded
// background while the pointer is on the cross itself.
class TabCloseButton final : public QAbstractButton {
public:
    explicit TabCloseButton(QTabBar *tabBar) : QAbstractButton(tabBar), m_tabBar(tabBar)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setAttribute(Qt::WA_Hover);
        setToolTip(localized("windows.tab.close"));
        setAccessibleName(localized("windows.tab.close"));
        resize(sizeHint());
    }

    QSize sizeHint() const override { return QSize(16, 16); }

    // Which tab the button belongs to; -1 while it is not placed.
    int tabIndex() const
    {
        const QTabBar::ButtonPosition side = closeButtonSide(m_tabBar);
        for (int i = 0; i < m_tabBar->count(); ++i) {
            if (m_tabBar->tabButton(i, side) == this)
                return i;
        }
        return -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int index = tabIndex();
        // Where the pointer is now: the hover flags go stale when a closed
        // tab slides the next one under a pointer that has not moved.
        const QPoint pointer = m_tabBar->mapFromGlobal(QCursor::pos());
        const bool onTab =
            m_tabBar->underMouse() && m_tabBar->rect().contains(pointer) && m_tabBar->tabAt(pointer) == index;
        const bool onButton = onTab && rect().contains(mapFromGlobal(QCursor::pos()));
        if (index < 0 || (index != m_tabBar->currentIndex() && !onTab && !onButton))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::WindowText);
        if (onButton) {
            QColor fill = ink;
            fill.setAlphaF(isDown() ? 0.22 : 0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 3, 3);
        } else {
            ink.setAlphaF(0.7);
        }
        painter.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }

private:
    QTabBar *m_tabBar;
};

} // namespace

TabGroupWindow::TabGroupWindow(bool allowsTabbing) : QWidget(nullptr), m_allowsTabbing(allowsTabbing)
{
    activationOrder().append(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(400, 300);
    resize(1000, 720);
    setAcceptDrops(true);

    m_tabBar = new GroupTabBar;
    m_tabBar->setDocumentMode(true);
    m_tabBar->setMovable(true);
    // Our own close buttons (see addWindow): the style's own is a loud box.
    m_tabBar->setTabsClosable(false);
    m_tabBar->setMouseTracking(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setElideMode(Qt::ElideMiddle);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->installEventFilter(this);

    m_newTabButton = new QToolButton;
    m_newTabButton->setAutoRaise(true);
    m_newTabButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    if (m_newTabButton->icon().isNull())
        m_newTabButton->setText(QStringLiteral("+"));
    m_newTabButton->setToolTip(localized("menu.file.newTab"));
    m_newTabButton->setAccessibleName(localized("menu.file.newTab"));

    m_tabRow = new TabRow(m_tabBar);
    auto *row = new QHBoxLayout(m_tabRow);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    row->addWidget(m_tabBar, 1);
    row->addWidget(m_newTabButton);
    m_tabRow->hide();

    m_frameSettled = new QTimer(this);
    m_frameSettled->setSingleShot(true);
    m_frameSettled->setInterval(500);
    connect(m_frameSettled, &QTimer::timeout, this, [this] {
        // Full-screen and maximized frames are not the user's own.
        if (!isVisible() || isFullScreen() || isMaximized() || isMinimized())
            return;
        if (ViewerDocumentWindow *window = selectedWindow())
            emit window->frameAdjusted(geometry());
    });

    m_stack = new QStackedWidget;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabRow);
    layout->addWidget(m_stack, 1);

    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (ViewerDocumentWindow *window = windowAt(index))
            m_stack->setCurrentWidget(window);
        syncChrome();
    });
    // The close buttons show the selected tab's and the hovered tab's cross.
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabGroupWindow::updateCloseButtons);
    connect(m_newTabButton, &QToolButton::clicked, this, &TabGroupWindow::newTab);

    const auto addShortcut = [this](const QList<QKeySequence> &keys, auto slot) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    // The keys of the commands' rows: the menu items' until a menu bar takes
    // them over, the tab keys always the window's own.
    m_ownTabActions = {addShortcut(CommandTable::row(Command::newTab).keys, &TabGroupWindow::newTab),
                       addShortcut(CommandTable::row(Command::open).keys, &TabGroupWindow::requestOpenPanel),
                       addShortcut(CommandTable::row(Command::close).keys, &TabGroupWindow::closeSelectedTab)};
    addShortcut(CommandTable::row(Command::showNextTab).windowKeys, &TabGroupWindow::selectNextTab);
    addShortcut(CommandTable::row(Command::showPreviousTab).windowKeys, &TabGroupWindow::selectPreviousTab);

    if (TabGroupMenuSource *source = menuSource())
        installMenuBar(source->makeMenuBar(*this));
}

namespace {
TabGroupMenuSource *s_menuSource = nullptr;
}

void TabGroupWindow::setMenuSource(TabGroupMenuSource *source)
{
    s_menuSource = source;
}

TabGroupMenuSource *TabGroupWindow::menuSource()
{
    return s_menuSource;
}

void TabGroupWindow::installMenuBar(QMenuBar *bar)
{
    if (!bar)
        return;
    m_menuBar = bar;
    layout()->setMenuBar(bar);
    // Two actions on one key in one window would both stay silent.
    qDeleteAll(m_ownTabActions);
    m_ownTabActions.clear();
}

void TabGroupWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the user's resizing counts, reported once it came to rest: it
    // reaches us from the desktop. A size we set ourselves (the placement
    // at show, a tab moved out) arrives as our own event and is not the
    // user's frame; a move alone is not reported either.
    if (isVisible() && event->spontaneous())
        m_frameSettled->start();
}

void TabGroupWindow::dragEnterEvent(QDragEnterEvent *event)
{
    forwardDrop(event);
}

void TabGroupWindow::dragMoveEvent(QDragMoveEvent *event)
{
    forwardDrop(event);
}

void TabGroupWindow::dropEvent(QDropEvent *event)
{
    forwardDrop(event);
}

void TabGroupWindow::forwardDrop(QDropEvent *event)
{
    // A drop on the tab row is the selected tab's: it opens the files next
    // to itself, or leaves the drag alone.
    event->ignore();
    ViewerDocumentWindow *window = selectedWindow();
    if (auto *layer =
            window ? window->findChild<DocumentFileDropView *>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        layer->handle(event);
}

TabGroupWindow::~TabGroupWindow()
{
    activationOrder().removeOne(this);
    m_closing = true;
    // The tabs belong to their controllers, not to the group: hand them back.
    for (ViewerDocumentWindow *window : windows()) {
        m_stack->removeWidget(window);
        window->setParent(nullptr);
    }
}

TabGroupWindow *TabGroupWindow::groupOf(const ViewerDocumentWindow *window)
{
    for (QWidget *w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *group = qobject_cast<TabGroupWindow *>(w))
            return group;
    }
    return nullptr;
}

QList<ViewerDocumentWindow *> TabGroupWindow::windows() const
{
    QList<ViewerDocumentWindow *> result;
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (ViewerDocumentWindow *window = windowAt(i))
            result.append(window);
    }
    return result;
}

int TabGroupWindow::count() const
{
    return m_tabBar->count();
}

ViewerDocumentWindow *TabGroupWindow::selectedWindow() const
{
    return windowAt(m_tabBar->currentIndex());
}

void TabGroupWindow::selectWindow(ViewerDocumentWindow *window)
{
    const int index = indexOf(window);
    if (index >= 0)
        m_tabBar->setCurrentIndex(index);
}

bool TabGroupWindow::addWindow(ViewerDocumentWindow *window, ViewerDocumentWindow *after)
{
    if (!window || indexOf(window) >= 0)
        return window != nullptr;
    if (count() > 0 && (!m_allowsTabbing || !window->allowsTabbing()))
        return false;
    if (TabGroupWindow *previous = groupOf(window))
        previous->removeWindow(window);

    const int afterIndex = after ? indexOf(after) : -1;
    const int index = afterIndex >= 0 ? afterIndex + 1 : count();
    m_stack->addWidget(window);
    const QSignalBlocker blocker(m_tabBar); // the first tab would select itself before it has its data
    m_tabBar->insertTab(index, window->windowTitle());
    m_tabBar->setTabData(index, QVariant::fromValue(static_cast<QObject *>(window)));
    m_tabBar->setTabToolTip(index, window->windowFilePath());
    auto *closeButton = new TabCloseButton(m_tabBar);
    connect(closeButton, &QAbstractButton::clicked, this, [this, closeButton] { closeTabAt(closeButton->tabIndex()); });
    m_tabBar->setTabButton(index, closeButtonSide(m_tabBar), closeButton);
    if (count() == 1) {
        m_tabBar->setCurrentIndex(0);
        m_stack->setCurrentWidget(window);
    }
    connect(window, &ViewerDocumentWindow::commandStateChanged, this, [this, window] {
        if (selectedWindow() == window)
            emit selectedWindowStateChanged();
    });
    // The stack shows a tab when it is selected; one shown behind the
    // selected tab would build its page and paint under it for nothing.
    if (m_stack->currentWidget() == window)
        window->show();
    else
        window->hide();
    syncChrome();
    return true;
}

void TabGroupWindow::removeWindow(ViewerDocumentWindow *window)
{
    const int index = indexOf(window);
    if (index < 0)
        return;
    disconnect(window, &ViewerDocumentWindow::commandStateChanged, this, nullptr);
    m_tabBar->removeTab(index);
    m_stack->removeWidget(window);
    window->hide();
    window->setParent(nullptr);
    syncChrome();
    if (count() == 0 && !m_closing) {
        m_closing = true;
        close();
    }
}

TabGroupWindow *TabGroupWindow::moveToNewGroup(ViewerDocumentWindow *window, std::optional<QPoint> topLeft)
{
    if (indexOf(window) < 0 || count() < 2)
        return this;
    const QSize size = this->size();
    auto *group = new TabGroupWindow(m_allowsTabbing);
    group->resize(size);
    group->move(topLeft.value_or(pos() + QPoint(40, 40)));
    group->addWindow(window);
    group->show();
    group->raise();
    group->activate();
    return group;
}

void TabGroupWindow::selectNextTab()
{
    if (count() > 1)
        m_tabBar->setCurrentIndex((m_tabBar->currentIndex() + 1) % count());
}

void TabGroupWindow::selectPreviousTab()
{
    if (count() > 1)
        m_tabBar->setCurrentIndex((m_tabBar->currentIndex() + count() - 1) % count());
}

void TabGroupWindow::closeSelectedTab()
{
    closeTabAt(m_tabBar->currentIndex());
}

void TabGroupWindow::newTab()
{
    if (ViewerDocumentWindow *window = selectedWindow())
        window->newWindowForTab();
}

void TabGroupWindow::requestOpenPanel()
{
    if (ViewerDocumentWindow *window = selectedWindow())
        window->requestOpenPanel();
}

QList<TabGroupWindow *> TabGroupWindow::orderedWindows()
{
    return activationOrder();
}

void TabGroupWindow::activate()
{
    activationOrder().removeOne(this);
    activationOrder().prepend(this);
    activateWindow();
}

void TabGroupWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        activationOrder().removeOne(this);
        activationOrder().prepend(this);
    }
}

std::optional<QString> TabGroupWindow::frameDescriptor() const
{
    if (isFullScreen())
        return std::nullopt;
    return WindowFrameStore::descriptor(geometry());
}

void TabGroupWindow::windowTitleChanged(ViewerDocumentWindow *window)
{
    const int index = indexOf(window);
    if (index < 0)
        return;
    m_tabBar->setTabText(index, window->windowTitle());
    m_tabBar->setTabToolTip(index, window->windowFilePath());
    if (window == selectedWindow())
        syncChrome();
}

bool TabGroupWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tabBar)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave || event->type() == QEvent::Enter)
        updateCloseButtons();
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressedTab = mouse->button() == Qt::LeftButton ? m_tabBar->tabAt(mouse->position().toPoint()) : -1;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::MiddleButton) {
            const int index = m_tabBar->tabAt(at);
            if (index >= 0) {
                closeTabAt(index);
                return true;
            }
        } else if (mouse->button() == Qt::LeftButton && m_pressedTab >= 0) {
            // A tab let go well off the bar leaves it for a window of its own.
            ViewerDocumentWindow *dragged = windowAt(m_tabBar->currentIndex());
            m_pressedTab = -1;
            const bool offBar = at.y() < -tearOffDistance || at.y() > m_tabBar->height() + tearOffDistance;
            if (offBar && dragged && count() > 1) {
                const QPoint globalAt = mouse->globalPosition().toPoint();
                QTimer::singleShot(0, this, [this, window = QPointer<ViewerDocumentWindow>(dragged), globalAt] {
                    if (window)
                        moveToNewGroup(window, globalAt - QPoint(60, 12));
                });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TabGroupWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window closes every tab in it.
    m_closing = true;
    for (ViewerDocumentWindow *window : windows())
        window->closeWindow();
    event->accept();
}

int TabGroupWindow::indexOf(const ViewerDocumentWindow *window) const
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (m_tabBar->tabData(i).value<QObject *>() == window)
            return i;
    }
    return -1;
}

ViewerDocumentWindow *TabGroupWindow::windowAt(int index) const
{
    if (index < 0 || index >= m_tabBar->count())
        return nullptr;
    return qobject_cast<ViewerDocumentWindow *>(m_tabBar->tabData(index).value<QObject *>());
}

void TabGroupWindow::syncChrome()
{
    m_tabRow->setVisible(count() > 1);
    ViewerDocumentWindow *selected = selectedWindow();
    setWindowTitle(selected ? selected->windowTitle() : QString());
    setWindowFilePath(selected ? selected->windowFilePath() : QString());
    emit selectedWindowStateChanged();
}

void TabGroupWindow::updateCloseButtons()
{
    const QTabBar::ButtonPosition side = closeButtonSide(m_tabBar);
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (QWidget *button = m_tabBar->tabButton(i, side))
            button->update();
    }
}

void TabGroupWindow::closeTabAt(int index)
{
    if (ViewerDocumentWindow *window = windowAt(index))
        window->closeWindow();
}

} // namespace tandro
