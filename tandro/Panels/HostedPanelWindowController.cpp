#include "tandro/Panels/HostedPanelWindowController.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Windows/WindowFrameStore.h"
#include "tandro/Windows/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tandro {

HostedPanelWindowController::HostedPanelWindowController(QWidget *view, const QString &title, bool resizable,
                                                         const HostedPanelPlacement &placement,
                                                         std::optional<QSize> contentSize,
                                                         std::optional<QSize> minimumSize, UserDefaults &defaults)
    : m_window(std::make_unique<QWidget>(nullptr, Qt::Window)), m_view(view), m_placement(placement),
      m_defaults(defaults)
{
    // Closing hides: the window and its view's state stay for the next show.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->setWindowTitle(title);
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (resizable)
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    m_window->setWindowFlags(flags);

    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    if (minimumSize)
        m_window->setMinimumSize(*minimumSize);
    if (contentSize)
        m_window->resize(*contentSize);
    else
        m_window->resize(m_window->sizeHint());
    if (!resizable) {
        // A fixed window keeps the size its content asks for.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    isFrontmost = [window = QPointer<QWidget>(m_window.get())] {
        return window && window->isVisible() && window->isActiveWindow();
    };

    // The tab window's close key closes a panel too.
    addKey(CommandTable::row(Command::close).keys, [this] { close(); });
    // Escape closes it as it closes a dialog: only once no widget inside
    // claimed the key (see eventFilter), so an editor or a popup inside
    // does its own with it first; a shortcut here took it before a popup.
    m_window->installEventFilter(this);

    if (m_placement.frameName) {
        const std::optional<QString> saved = m_defaults.string(*m_placement.frameName);
        // A panel may be smaller than a viewer window.
        std::optional<QRect> frame = saved ? WindowFrameStore::frameFromDescriptor(*saved, QSize(1, 1)) : std::nullopt;
        if (frame) {
            const QRect placed = WindowPlacement::onScreen(*frame, WindowPlacement::availableScreenAreas());
            m_window->move(placed.topLeft());
            if (resizable)
                m_window->resize(placed.size());
        } else {
            centre();
        }
        // Moves come in bursts while the user drags: one write when they stop.
        m_saveTimer.setSingleShot(true);
        m_saveTimer.setInterval(400);
        connect(&m_saveTimer, &QTimer::timeout, this, &HostedPanelWindowController::saveFrame);
    }
}

HostedPanelWindowController::~HostedPanelWindowController()
{
    m_window->removeEventFilter(this);
    if (m_saveTimer.isActive())
        saveFrame();
}

void HostedPanelWindowController::showAndActivate()
{
    if (!m_placement.frameName && !m_window->isVisible())
        centre();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void HostedPanelWindowController::close()
{
    m_window->close();
}

void HostedPanelWindowController::addKey(const QList<QKeySequence> &keys, std::function<void()> perform)
{
    auto *item = new QAction(m_window.get());
    item->setShortcuts(keys);
    item->setShortcutContext(Qt::WindowShortcut);
    connect(item, &QAction::triggered, this, std::move(perform));
    m_window->addAction(item);
}

void HostedPanelWindowController::centre()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QSize size = m_window->size();
    if (!m_window->testAttribute(Qt::WA_WState_Created) || size.isEmpty())
        size = size.expandedTo(m_window->sizeHint());
    m_window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

bool HostedPanelWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Before a key press, the widget with the focus and then each widget
    // above it is asked whether it wants the key (ShortcutOverride): one
    // reaching the window unclaimed, or a press none of them used, is the
    // window's. A popup or prompt is a window of its own: Escape stays there.
    if (watched == m_window.get() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return true;
    }
    if (watched == m_window.get() && m_placement.frameName) {
        if (m_window->isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            m_saveTimer.start();
        else if (event->type() == QEvent::Hide && m_saveTimer.isActive()) {
            m_saveTimer.stop();
            saveFrame();
        }
    }
    return QObject::eventFilter(watched, event);
}

void HostedPanelWindowController::saveFrame()
{
    m_defaults.setString(*m_placement.frameName,
                         WindowFrameStore::descriptor(QRect(m_window->pos(), m_window->size())));
}

} // namespace tandro
