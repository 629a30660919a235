#include "tandro/Windows/ViewerWindowController.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Files/PathLookup.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Sidebar/GitDiffAvailabilityRule.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Sidebar/SidebarGitCoordination.h"
#include "tandro/SidebarViews/FileListView.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/PresentationIntent.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/ViewerViews/SlideKeyMonitor.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerMenuValidator.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowControllerHost.h"
#include "tandro/Windows/WindowFolderListing.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace tandro {

// The document area as the sidebar sees it.
class ViewerWindowController::SidebarDocument final : public ViewerSidebarDocument {
public:
    SidebarDocument(ViewerWindowController &window, QString initialPath)
        : m_window(window), m_initialPath(std::move(initialPath))
    {}

    std::optional<QString> currentFile() const override
    {
        DocumentArea *document = m_window.m_document;
        return document ? document->store().pendingPath().value_or(m_initialPath) : m_initialPath;
    }
    PreviewTarget presentedTarget() const override
    {
        return m_window.m_document ? m_window.m_document->presentationIntent().target() : PreviewTarget::file();
    }
    void present(const PreviewTarget &target) override
    {
        if (m_window.m_document)
            m_window.m_document->presentationIntent().presentExisting(target);
    }
    void showFile(const QString &path, std::function<void(FileSwitchOutcome)> done) override
    {
        DocumentArea *document = m_window.m_document;
        if (!document) {
            FileNotFoundUI::present(path, nullptr);
            done(FileSwitchOutcome::notSwitched);
            return;
        }
        PathLookup::kindsOf(
            {path}, document,
            [this, path, done = std::move(done)](const QList<PathLookup::Answer> &answers) {
                DocumentArea *shown = m_window.m_document;
                const PathKind kind = answers.value(0).kind;
                if (!shown || kind != PathKind::file) {
                    FileNotFoundUI::presentNotOpened(path, kind, shown ? shown->window() : nullptr);
                    done(FileSwitchOutcome::notSwitched);
                    return;
                }
                present(PreviewTarget::file());
                shown->switchFile(path);
                done(FileSwitchOutcome::switched);
            },
            PathLookup::bound, document->store().fileReader());
    }
    GitComparisonTarget comparisonTarget() const override
    {
        return m_window.m_document ? m_window.m_document->store().comparisonTarget()
                                   : GitComparisonTarget::parentBranch;
    }
    void setComparisonTarget(GitComparisonTarget target) override
    {
        if (m_window.m_document)
            m_window.m_document->presenter().setComparisonTarget(target);
    }
    void refreshGitContext() override
    {
        if (m_window.m_document)
            m_window.m_document->diffPresenter().refresh();
        refreshChrome();
    }
    void refreshChrome() override { m_window.refreshChrome(); }
    // Sidebar rows open at the end of the group.
    void openElsewhere(const QString &path, OpenDisposition disposition) override
    {
        m_window.openFileElsewhere(path, disposition, NewTabPlacement::end);
    }
    std::optional<bool> sidebarCollapsed() const override
    {
        return m_window.m_split ? std::optional<bool>(m_window.m_split->resolvedSidebarCollapsed()) : std::nullopt;
    }

private:
    ViewerWindowController &m_window;
    QString m_initialPath;
};

ViewerWindowController::ViewerWindowController(const QString &path, ViewerWindowKind kind, bool sidebarCollapsed,
                                               DocumentArea::Services services, ViewerWindowHost *host,
                                               BookmarkStore *bookmarks, ViewerSidebar::Setup sidebarSetup,
                                               const DocumentArea::StartingDisplay &starting)
    : m_kind(kind), m_host(host), m_window(std::make_unique<ViewerDocumentWindow>(kind)), m_bookmarks(bookmarks),
      m_shownPath(QFileInfo(path).absoluteFilePath())
{
    m_window->setController(this);
    // The document area first: the toolbar drives its commands.
    makeDocumentArea(path, services, starting);
    makeSidebar(std::move(sidebarSetup), services);
    layOutWindow(sidebarCollapsed);
    connectDocumentArea();
    connectWindow();
    retitle();
    m_sidebar->start();
    if (m_kind == ViewerWindowKind::slide)
        startSlideKeys();
    refreshToolbar();
}

void ViewerWindowController::makeDocumentArea(const QString &path, const DocumentArea::Services &services,
                                              const DocumentArea::StartingDisplay &starting)
{
    m_document = new DocumentArea(path, services, this, starting);
    // It lives as long as this window, not until it is closed.
    m_document->setAttribute(Qt::WA_DeleteOnClose, false);
    m_document->installEventFilter(this);
    m_window->installEventFilter(this);
}

void ViewerWindowController::makeSidebar(ViewerSidebar::Setup setup, const DocumentArea::Services &services)
{
    m_sidebarDocument = std::make_unique<SidebarDocument>(*this, m_shownPath);
    setup.file = m_shownPath;
    if (!setup.dependencies.git)
        setup.dependencies.git = std::make_shared<SidebarGitReader>(services.gitFileIndex,
                                                                    QPointer<GitStatusStore>(services.gitStatusStore));
    m_sidebar = std::make_unique<ViewerSidebar>(*m_sidebarDocument, std::move(setup));
    // The diff modes follow what the sidebar learns about git.
    connect(&m_sidebar->model(), &FileListModel::baseDirectoryChanged, this,
            &ViewerWindowController::gitContextChanged);
    connect(&m_sidebar->model(), &FileListModel::gitStatusChanged, this, &ViewerWindowController::gitContextChanged);
}

void ViewerWindowController::layOutWindow(bool sidebarCollapsed)
{
    QWidget *sidebar = m_sidebar->view();
    m_sidebarPane = sidebar;
    // The window behind is the document's canvas; the sidebar keeps the
    // window colour.
    sidebar->setAutoFillBackground(true);
    sidebar->setObjectName(QStringLiteral("SidebarPane"));
    sidebar->setAccessibleName(localized("windows.sidebar.accessibleName"));
    m_split = new ViewerSplitView(sidebar, m_document, m_kind == ViewerWindowKind::viewer, sidebarCollapsed);
    connect(m_split, &ViewerSplitView::userToggledSidebar, this, [this](bool collapsed) {
        if (m_host)
            m_host->sidebarToggled(collapsed);
        // Focusing the sidebar follows whether it shows.
        emit m_window->commandStateChanged();
    });
    m_split->focusListWhenRevealed(m_sidebar->model());

    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar after the document commands it drives.
    if (m_kind == ViewerWindowKind::viewer) {
        makeToolbar();
        layout->addWidget(m_toolbarController->toolbar());
    }
    layout->addWidget(m_split, 1);
}

void ViewerWindowController::connectDocumentArea()
{
    ViewerStore &store = m_document->store();
    connect(&store, &ViewerStore::displayModeChanged, this, &ViewerWindowController::refreshToolbar);
    // However the line numbers or the shared diff layout change (toolbar,
    // menu, keys, another window), the toolbar shows it.
    connect(&store.lineNumbersSetting(), &ShowLineNumbersSetting::isEnabledChanged, this,
            &ViewerWindowController::refreshChrome);
    connect(&m_document->diffPresenter().displayPreference(), &DiffDisplayPreference::layoutChanged, this,
            &ViewerWindowController::refreshChrome);
    connect(&store, &ViewerStore::comparisonTargetChanged, this,
            [this] { m_sidebar->navigator().gitStatus().refresh(GitStatusRefreshPolicy::always); });
    connect(m_document, &DocumentArea::fileSwitched, this,
            [this](const QString &from, const QString &to) { noteFileChanged(from, to, false); });
    connect(m_document, &DocumentArea::fileRenamed, this,
            [this](const QString &from, const QString &to) { noteFileChanged(from, to, true); });
    // An edit of the shown file changes its badge and whether the changed
    // files' filter lists it.
    connect(m_document, &DocumentArea::contentReloaded, this, [this] {
        refreshChrome();
        m_sidebar->navigator().gitStatus().refresh(GitStatusRefreshPolicy::always);
    });
    // The badge need not wait for the reload: the saved file alone is read
    // at once, and the reload's whole read above follows.
    connect(&store, &ViewerStore::fileWritten, this,
            [this](const QString &path) { m_sidebar->navigator().gitStatus().refreshFiles({path}); });
    connect(m_document, &DocumentArea::presentationChanged, this, [this] {
        refreshChrome();
        retitle();
        // A folder listing appeared: the keyboard goes to the sidebar's list.
        if (presentedFolder())
            m_sidebar->model().tableFocuser().requestFocus();
    });
}

void ViewerWindowController::connectWindow()
{
    connect(m_window.get(), &ViewerDocumentWindow::frameAdjusted, this, [this](const QRect &frame) {
        if (m_delegate)
            m_delegate->viewerWindowDidAdjustFrame(this, frame);
    });
    // Told while the tab is still in its group, which the delegate may
    // remember as its repository's tab group.
    connect(m_window.get(), &ViewerDocumentWindow::windowWillClose, this, [this] {
        m_sidebar->cancelPendingWork();
        if (ViewerWindowControllerHost *sync = delegate())
            sync->viewerWindowWillClose(this);
        if (m_document)
            m_document->close();
    });
}

void ViewerWindowController::startSlideKeys()
{
    m_slideKeys = std::make_unique<SlideKeyMonitor>(m_window.get());
    connect(m_slideKeys.get(), &SlideKeyMonitor::moveRequested, this, [this](SlideKeyAction action) {
        if (m_sidebar)
            m_sidebar->moveToAdjacentFile(action);
    });
    m_slideKeys->start();
}

void ViewerWindowController::openFileElsewhere(const QString &path, OpenDisposition disposition,
                                               NewTabPlacement placement, const QString &fragment)
{
    if (m_window && m_host)
        m_host->openElsewhere(path, disposition, placement, m_window.get(), fragment);
}

// Links open after their tab.
void ViewerWindowController::openElsewhere(const QString &path, OpenDisposition disposition, const QString &fragment)
{
    openFileElsewhere(path, disposition, NewTabPlacement::afterSource, fragment);
}

void ViewerWindowController::closeWindow()
{
    if (m_window)
        m_window->closeWindow();
}

void ViewerWindowController::stepHistory(int offset)
{
    if (m_sidebar)
        m_sidebar->navigateHistory(offset);
}

DocumentDisplaySettings ViewerWindowController::displaySettings() const
{
    return m_host ? m_host->displaySettings() : DocumentDisplaySettings{};
}

// A copied link path is the sidebar's (repository-relative).
std::optional<QString> ViewerWindowController::relativePathForCopy(const QString &path) const
{
    if (!m_sidebar)
        return std::nullopt;
    return m_sidebar->model().relativePathForCopy(path);
}

// Back and forward gestures work over the whole tab, sidebar and toolbar too.
QWidget *ViewerWindowController::historyGestureWindow() const
{
    return m_window.get();
}

GitDiffAvailability ViewerWindowController::gitDiffAvailability(const QString &file) const
{
    return m_sidebar ? makeGitDiffAvailability(m_sidebar->model().baseDirectory(), m_sidebar->model().gitStatus(), file)
                     : GitDiffAvailability::unknown;
}

QWidget *ViewerWindowController::makeFolderListing(const QString &folder, const ViewerContentState &document)
{
    const std::optional<QString> openFile = document.filePath();
    FolderListingView *listing = WindowFolderListing::make(folder, openFile);
    connect(listing, &FolderListingView::fileOpenRequested, this, &ViewerWindowController::switchFile);
    connect(listing, &FolderListingView::folderOpenRequested, this, &ViewerWindowController::navigateToFolder);
    // The sidebar's rows when it lists the same folder, and always its
    // order, hidden-file setting and filter.
    if (m_sidebar)
        listing->bindSidebar(&m_sidebar->model(), folder, openFile, document.contentRevision());
    // The document renamed is listed under its new name, not kept under the
    // old one; a new revision of it reloads the details.
    const auto follow = [listing, &document] { listing->setDocument(document.filePath(), document.contentRevision()); };
    connect(&document, &ViewerContentState::filePathChanged, listing, follow);
    connect(&document, &ViewerContentState::contentRevisionChanged, listing, follow);
    follow();
    return listing;
}

ViewerWindowController::~ViewerWindowController()
{
    if (m_slideKeys)
        m_slideKeys->stop();
    // The window and the document area go first, while this controller is
    // still whole; nothing they do on the way may call back into it.
    if (m_document) {
        disconnect(&m_document->store(), nullptr, this, nullptr);
        m_document->removeEventFilter(this);
    }
    if (m_toolbarController)
        m_toolbarController->detachHost();
    m_document = nullptr;
    m_window->removeEventFilter(this);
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
    if (options.showLineNumbers)
        m_document->store().lineNumbersSetting().applyOverride(*options.showLineNumbers);
    m_document->presenter().applyCLIDisplay(CLIDisplayOverrides(options));
    // The request's listing choices hold for this window only: nothing is
    // stored as the user's setting. A sort order relists even when
    // unchanged; the hidden-file switch only when it changes.
    SidebarDisplayState &display = m_sidebar->model().display();
    if (options.sortOrder) {
        display.applyCLIOverride(*options.sortOrder == CLISortOrderOption::alphabetical ? SortOrder::alphabetical
                                                                                        : SortOrder::foldersFirst,
                                 std::nullopt);
        m_sidebar->refreshListing();
    }
    if (options.showHiddenFiles && display.settings().showHiddenFiles != *options.showHiddenFiles) {
        display.applyCLIOverride(std::nullopt, *options.showHiddenFiles);
        m_sidebar->refreshListing();
    }
    if (options.showSidebar)
        m_split->setSidebarCollapsed(!*options.showSidebar);
    else if (forceSidebarVisible)
        m_split->setSidebarCollapsed(false);
    refreshToolbar();
    m_document->documentCommands().syncJumpAvailability();
    refreshChrome();
}

void ViewerWindowController::switchFile(const QString &path)
{
    m_sidebar->switchFile(QFileInfo(path).absoluteFilePath());
    retitle();
}

void ViewerWindowController::navigateToFolder(const QString &folder)
{
    // The sidebar moves there and the folder is listed; outside the home
    // folder nothing happens.
    m_sidebar->navigateToFolder(QFileInfo(folder).absoluteFilePath());
}

void ViewerWindowController::presentFolder(const QString &folder)
{
    if (m_document)
        m_document->presentFolder(QFileInfo(folder).absoluteFilePath());
}

std::optional<QString> ViewerWindowController::presentedFolder() const
{
    return m_document ? m_document->presentedFolder() : std::nullopt;
}

void ViewerWindowController::noteFileChanged(const QString &from, const QString &to, bool renamed)
{
    m_shownPath = to;
    retitle();
    if (m_sidebar && renamed)
        m_sidebar->documentDidRename(from, to);
    else if (m_sidebar)
        m_sidebar->documentDidSwitch(to);
    ViewerWindowControllerHost *sync = delegate();
    if (!sync)
        return;
    if (renamed)
        sync->viewerWindowDidRename(this, from, to);
    else
        sync->viewerWindowDidSwitchFile(this, from, to);
}

bool ViewerWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (m_document && watched == m_document && event->type() == QEvent::WindowTitleChange)
        retitle();
    // The tab came to the front, or its window became the active one.
    if (watched == m_window.get() && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) &&
        m_window->isActiveWindow())
        windowDidBecomeKey();
    return QObject::eventFilter(watched, event);
}

void ViewerWindowController::windowDidBecomeKey()
{
    if (!m_document)
        return;
    // A listed folder deleted meanwhile gives way to the file; the folder's
    // files may have changed while the window was in the back. Before the
    // first listing came back there is nothing to bring up to date.
    m_document->presentationIntent().presentExisting(m_document->presentationIntent().target());
    if (m_sidebar->model().hasLoadedEntries())
        m_sidebar->refreshListing();
    if (m_delegate)
        m_delegate->viewerWindowDidBecomeKey(this);
}

void ViewerWindowController::retitle()
{
    // A listed folder names the window and is what it represents.
    const QString shown = presentedFolder().value_or(m_document->store().pendingPath().value_or(m_shownPath));
    m_window->setWindowTitle(displayedFileName(QFileInfo(shown).fileName()));
    m_window->setWindowFilePath(shown);
    refreshToolbar();
}

void ViewerWindowController::makeToolbar()
{
    m_toolbarController = new ViewerToolbarController(m_window.get(), this, true);
    m_toolbarController->setSidebar(m_split);
    connect(m_toolbarController, &ViewerToolbarController::sidebarToggleRequested, this,
            [this] { m_split->toggleSidebar(); });
}

QToolBar *ViewerWindowController::toolbar() const
{
    return m_toolbarController ? m_toolbarController->toolbar() : nullptr;
}

void ViewerWindowController::refreshToolbar()
{
    if (m_toolbarController && m_document)
        m_toolbarController->refreshToolbarState();
    // The menus' items, and with them their keys, follow the window.
    if (m_window)
        emit m_window->commandStateChanged();
}

void ViewerWindowController::gitContextChanged()
{
    if (!m_document)
        return;
    // A diff shown or asked for is loaded, or given up, once the file turns
    // out to be changed, unchanged or outside any repository.
    const QString file = m_document->store().pendingPath().value_or(m_shownPath);
    const auto availability = std::make_pair(file, gitDiffAvailability(file));
    if (availability != m_lastDiffAvailability) {
        m_lastDiffAvailability = availability;
        m_document->diffPresenter().refresh();
    }
    refreshChrome();
}

void ViewerWindowController::refreshChrome()
{
    refreshToolbar();
    if (m_document)
        m_document->documentCommands().syncJumpAvailability();
}

std::optional<SessionTabGroup> ViewerWindowController::tabGroup() const
{
    return ViewerTabGrouping::tabGroup(m_window.get());
}

DisplayBroadcastTarget *ViewerWindowController::displayTarget()
{
    return m_document ? this : nullptr;
}

DocumentCommandController &ViewerWindowController::documentCommands()
{
    return m_document->documentCommands();
}

void ViewerWindowController::setDelegate(ViewerWindowControllerHost *delegate)
{
    m_delegate = delegate;
}

ViewerWindowControllerHost *ViewerWindowController::delegate() const
{
    return m_delegate;
}

} // namespace tandro
