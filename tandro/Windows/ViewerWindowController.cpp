#include "tandro/Windows/ViewerWindowController.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDisplayOptionsApplier.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"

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
    if (kind == ViewerWindowKind::viewer) {
        makeToolbar();
        layout->addWidget(m_toolbar);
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
    m_document = nullptr;
    m_toolbar = nullptr;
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
    refreshToolbar();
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
    }
    refreshToolbar();
}

void ViewerWindowController::makeToolbar()
{
    m_toolbar = new QToolBar;
    m_toolbar->setObjectName(QStringLiteral("ViewerToolbar"));
    m_toolbar->setAccessibleName(localized("windows.toolbar.accessibleName"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // Words only: the desktop theme may lack some of the icons, and a row
    // mixing icons with bare words looks broken.
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolbar->setIconSize(QSize(16, 16));
    QStyle *style = m_toolbar->style();
    const auto add = [this](const char *key, const QIcon &icon, std::function<void()> run) {
        auto *action = new QAction(icon, localized(QString::fromLatin1(key) + QStringLiteral(".title")), m_toolbar);
        action->setToolTip(localized(QString::fromLatin1(key) + QStringLiteral(".help")));
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            run();
            refreshToolbar();
        });
        m_toolbar->addAction(action);
        return action;
    };
    m_sidebarAction = add("windows.toolbar.sidebar", QIcon::fromTheme(QStringLiteral("sidebar-show")),
                          [this] { m_split->toggleSidebar(); });
    m_sidebarAction->setCheckable(true);
    m_sidebarAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_sidebarAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_window->addAction(m_sidebarAction);
    m_toolbar->addSeparator();
    m_backAction = add("windows.toolbar.back", style->standardIcon(QStyle::SP_ArrowBack),
                       [this] { m_document->navigateHistory(-1); });
    m_forwardAction = add("windows.toolbar.forward", style->standardIcon(QStyle::SP_ArrowForward),
                          [this] { m_document->navigateHistory(1); });
    m_toolbar->addSeparator();
    m_sourceAction = add("windows.toolbar.source", QIcon::fromTheme(QStringLiteral("text-x-generic")),
                         [this] { m_document->presenter().toggleSourceView(); });
    m_sourceAction->setCheckable(true);
    m_diffAction =
        add("windows.toolbar.diff", QIcon::fromTheme(QStringLiteral("vcs-diff")), [this] { m_document->toggleDiff(); });
    m_diffAction->setCheckable(true);
    m_diffLayoutAction = add("windows.toolbar.diffLayout", QIcon::fromTheme(QStringLiteral("view-split-left-right")),
                             [this] { m_document->diffPresenter().toggleLayout(); });
    m_lineNumbersAction =
        add("windows.toolbar.lineNumbers", QIcon::fromTheme(QStringLiteral("format-list-ordered")), [this] {
            auto &setting = m_document->store().lineNumbersSetting();
            setting.setEnabled(!setting.isEnabled());
            m_document->documentCommands().syncJumpAvailability();
        });
    m_lineNumbersAction->setCheckable(true);
    // The accessible names ride on the buttons themselves, always current.
    for (QAction *action : m_toolbar->actions()) {
        if (QWidget *button = m_toolbar->widgetForAction(action))
            button->setAccessibleName(action->text());
    }
}

void ViewerWindowController::refreshToolbar()
{
    if (!m_toolbar || !m_document)
        return;
    const ViewerCapabilities caps = m_document->capabilities();
    const ViewerDisplayMode mode = m_document->store().displayMode();
    const NavigationHistory &history = m_document->history();
    m_sidebarAction->setEnabled(m_split->allowsSidebar());
    m_sidebarAction->setChecked(!m_split->resolvedSidebarCollapsed());
    m_backAction->setEnabled(history.currentIndex() > 0);
    m_forwardAction->setEnabled(history.currentIndex() >= 0 && history.currentIndex() + 1 < history.entries().size());
    m_sourceAction->setEnabled(caps.canToggleSourceMode);
    m_sourceAction->setChecked(mode == ViewerDisplayMode::source);
    m_diffAction->setEnabled(caps.canSelectDiffMode || caps.canSelectRenderedDiffMode);
    m_diffAction->setChecked(mode == ViewerDisplayMode::diff || mode == ViewerDisplayMode::renderedDiff);
    m_diffLayoutAction->setEnabled(caps.canToggleDiffLayout);
    m_lineNumbersAction->setEnabled(caps.canToggleLineNumbers);
    m_lineNumbersAction->setChecked(m_document->store().lineNumbersSetting().isEnabled());
}

} // namespace tandro
