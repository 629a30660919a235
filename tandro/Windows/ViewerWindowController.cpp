#include "tandro/Windows/ViewerWindowController.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDisplayOptionsApplier.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowControllerDelegate.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace tandro {

ViewerWindowController::ViewerWindowController(const QString &path, ViewerWindowKind kind, bool sidebarCollapsed,
                                               PlainViewerWindow::Services services, Callbacks callbacks)
    : m_kind(kind), m_callbacks(std::move(callbacks)), m_window(std::make_unique<ViewerDocumentWindow>(kind)),
      m_shownPath(QFileInfo(path).absoluteFilePath())
{
    m_bookmarks = m_callbacks.bookmarks;
    m_window->setController(this);
    QPointer<ViewerWindowController> self = this;
    services.openElsewhere = [self](const QString &target, OpenDisposition disposition) {
        if (self && self->m_window && self->m_callbacks.openFileElsewhere)
            self->m_callbacks.openFileElsewhere(target, disposition, self->m_window.get());
    };
    services.closeWindow = [self] {
        if (self && self->m_window)
            self->m_window->closeWindow();
    };
    // The document area first: the toolbar drives its commands.
    m_document = new PlainViewerWindow(path, services);
    // It lives as long as this window, not until it is closed.
    m_document->setAttribute(Qt::WA_DeleteOnClose, false);
    m_document->installEventFilter(this);

    auto *sidebar = new QWidget;
    m_sidebarPane = sidebar;
    sidebar->setObjectName(QStringLiteral("SidebarPane"));
    sidebar->setAccessibleName(localized("windows.sidebar.accessibleName"));
    m_split = new ViewerSplitView(sidebar, m_document, kind == ViewerWindowKind::viewer, sidebarCollapsed);
    m_split->onCollapsedChange = [self](bool collapsed) {
        if (self && self->m_callbacks.sidebarToggled)
            self->m_callbacks.sidebarToggled(collapsed);
    };

    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar after the document commands it drives.
    if (kind == ViewerWindowKind::viewer) {
        makeToolbar();
        layout->addWidget(m_toolbarController->toolbar());
    }
    layout->addWidget(m_split, 1);
    connect(&m_document->store(), &ViewerStore::displayModeChanged, this, &ViewerWindowController::refreshToolbar);
    connect(m_window.get(), &ViewerDocumentWindow::windowClosed, this, [this] {
        if (m_document)
            m_document->close();
    });
    retitle();
    refreshToolbar();
}

ViewerWindowController::~ViewerWindowController()
{
    // The window and the document area go first, while this controller is
    // still whole; nothing they do on the way may call back into it.
    if (m_document) {
        disconnect(&m_document->store(), nullptr, this, nullptr);
        m_document->removeEventFilter(this);
    }
    if (m_toolbarController)
        m_toolbarController->detachHost();
    m_document = nullptr;
    m_window.reset();
}

ViewerWindowControlling::Role ViewerWindowController::windowRole() const
{
    return m_kind == ViewerWindowKind::slide ? Role::slide : Role::viewer;
}

ViewerDocumentWindow *ViewerWindowController::documentWindow() const
{
    return m_window.get();
}

std::optional<QString> ViewerWindowController::currentFilePath() const
{
    return m_shownPath;
}

std::optional<bool> ViewerWindowController::sidebarCollapsed() const
{
    return m_split->resolvedSidebarCollapsed();
}

void ViewerWindowController::applyOptions(const CLIOpenOptions &options, bool forceSidebarVisible)
{
    if (!m_document)
        return;
    DisplayOptionsWindow window;
    window.store = &m_document->store();
    window.presenter = &m_document->presenter();
    window.documentCommands = &m_document->documentCommands();
    window.setSidebarCollapsed = [this](bool collapsed) { m_split->setSidebarCollapsed(collapsed); };
    window.refreshToolbar = [this] { refreshToolbar(); };
    ViewerDisplayOptionsApplier::apply(options, window, forceSidebarVisible);
    refreshChrome();
}

void ViewerWindowController::switchFile(const QString &path)
{
    m_document->switchFile(QFileInfo(path).absoluteFilePath());
    retitle();
}

bool ViewerWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (m_document && watched == m_document && event->type() == QEvent::WindowTitleChange)
        retitle();
    return QObject::eventFilter(watched, event);
}

void ViewerWindowController::retitle()
{
    const QString path = m_document->store().pendingPath().value_or(m_shownPath);
    m_window->setWindowTitle(QFileInfo(path).fileName());
    m_window->setWindowFilePath(path);
    if (path != m_shownPath) {
        const QString from = m_shownPath;
        m_shownPath = path;
        if (m_callbacks.fileSwitched)
            m_callbacks.fileSwitched(this, from, path);
        if (m_delegate)
            m_delegate->viewerWindowDidSwitchFile(this, from, path);
    }
    refreshToolbar();
}

void ViewerWindowController::makeToolbar()
{
    QPointer<ViewerWindowController> self = this;
    ViewerToolbarController::SidebarToggle sidebar;
    sidebar.toggle = [self] {
        if (self)
            self->m_split->toggleSidebar();
    };
    sidebar.isShown = [self] { return self && !self->m_split->resolvedSidebarCollapsed(); };
    m_toolbarController = new ViewerToolbarController(m_window.get(), this, true, std::move(sidebar));
    // The sidebar's key works wherever the focus is in this window.
    auto *toggleSidebar = new QAction(localized("toolbar.sidebar"), m_window.get());
    toggleSidebar->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    toggleSidebar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(toggleSidebar, &QAction::triggered, this, [this] {
        m_split->toggleSidebar();
        refreshToolbar();
    });
    m_window->addAction(toggleSidebar);
}

QToolBar *ViewerWindowController::toolbar() const
{
    return m_toolbarController ? m_toolbarController->toolbar() : nullptr;
}

void ViewerWindowController::refreshToolbar()
{
    if (m_toolbarController && m_document)
        m_toolbarController->refreshToolbarState();
}

void ViewerWindowController::refreshChrome()
{
    refreshToolbar();
    if (m_document)
        m_document->documentCommands().syncJumpAvailability();
}

std::optional<DisplayBroadcastTarget> ViewerWindowController::displayTarget()
{
    if (!m_document)
        return std::nullopt;
    QPointer<ViewerWindowController> self = this;
    DisplayBroadcastTarget target;
    target.documentCommands = &m_document->documentCommands();
    target.refreshToolbar = [self] {
        if (self)
            self->refreshToolbar();
    };
    return target;
}

void ViewerWindowController::setDelegate(ViewerWindowControllerDelegate *delegate)
{
    m_delegate = delegate;
}

ViewerWindowControllerDelegate *ViewerWindowController::delegate() const
{
    return m_delegate;
}

} // namespace tandro
