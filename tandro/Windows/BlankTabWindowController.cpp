/*
 * Runs a tab without a document, which shows either a placeholder or a folder's listing, beside a
 * sidebar if one was handed in. What is on the page follows from the target held by m_intent: when
 * it changes, showTarget switches the page, the focus proxy and the title. With a sidebar, folder
 * moves and file picks go through it and reach the tab by way of SidebarDocument; without one they
 * go to m_intent or the host directly. A picked file ends in replaceWithFile, which asks the host
 * to put a viewer in the tab's place.
 */
#include "tandro/Windows/BlankTabWindowController.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/SidebarViews/FileListView.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Viewer/CLIDisplayOverrides.h"
#include "tandro/Viewer/PresentationIntent.h"
#include "tandro/Windows/BlankTabView.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerToolbar.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/WindowFolderListing.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tandro {

// A tab without a document as its sidebar sees it: a file picked there
// replaces the tab; folders are listed on the page.
class BlankTabWindowController::SidebarDocument final : public ViewerSidebarDocument {
public:
    explicit SidebarDocument(BlankTabWindowController &tab) : m_tab(tab) {}

    std::optional<QString> currentFile() const override { return std::nullopt; }
    PreviewTarget presentedTarget() const override { return m_tab.m_intent->target(); }
    void present(const PreviewTarget &target) override { m_tab.m_intent->present(target); }
    void showFile(const QString &path, std::function<void(FileSwitchOutcome)> done) override
    {
        m_tab.replaceWithFile(path, std::move(done));
    }
    GitComparisonTarget comparisonTarget() const override { return m_tab.m_comparisonTarget; }
    void setComparisonTarget(GitComparisonTarget target) override { m_tab.m_comparisonTarget = target; }
    void refreshGitContext() override {}
    void refreshChrome() override {}
    void openElsewhere(const QString &path, OpenDisposition disposition) override
    {
        if (m_tab.m_host && m_tab.m_window)
            m_tab.m_host->openElsewhere(path, disposition, NewTabPlacement::end, m_tab.m_window.get(), QString());
    }
    // Windows opened from the tab ask the tab itself (`resolvedSidebarCollapsed`).
    std::optional<bool> sidebarCollapsed() const override { return std::nullopt; }

private:
    // A plain reference is enough, as the tab owns this object.
    BlankTabWindowController &m_tab;
};

BlankTabWindowController::BlankTabWindowController(ViewerWindowHost *host,
                                                   std::optional<BlankTabSidebarContext> sidebar,
                                                   std::optional<QString> folder)
    : m_host(host), m_window(std::make_unique<ViewerDocumentWindow>(ViewerWindowKind::viewer))
{
    m_window->setController(this);
    m_window->setObjectName(QStringLiteral("BlankTab"));
    m_intent = std::make_unique<PresentationIntent>(std::make_shared<DefaultFileReader>());
    // A context without a navigator counts as no sidebar. m_sidebar and m_split then both stay
    // null, and the methods below test them for it.
    if (sidebar && sidebar->navigator) {
        // Copied out before the seed is moved into the sidebar, since makeSidebarSplit needs it
        // afterwards.
        m_seedCollapsed = sidebar->seed.sidebarCollapsed;
        // The sidebar refers to this document, so the document is made first. It is also declared
        // first in the class and is therefore destroyed after the sidebar.
        m_sidebarDocument = std::make_unique<SidebarDocument>(*this);
        m_sidebar = std::make_unique<ViewerSidebar>(*m_sidebarDocument, std::move(sidebar->navigator),
                                                    std::move(sidebar->seed));
    }
    connect(m_intent.get(), &PresentationIntent::targetChanged, this, &BlankTabWindowController::showTarget);

    // The same toolbar as a viewer window's, so switching between the tabs
    // keeps it in place; without a document its items stay disabled, and so
    // does the sidebar toggle in a tab without a sidebar.
    m_toolbar = new ViewerToolbarController(m_window.get(), nullptr, true);
    connect(m_toolbar, &ViewerToolbarController::sidebarToggleRequested, this, [this] {
        if (m_split)
            m_split->toggleSidebar();
    });

    auto *outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_toolbar->toolbar());
    m_page = new QStackedWidget;
    m_placeholder = makePlaceholder();
    m_page->addWidget(m_placeholder);
    outer->addWidget(m_sidebar ? makeSidebarSplit(m_page) : m_page, 1);
    m_toolbar->setSidebar(m_split);

    // Has to wait until the pages, the split and the targetChanged connection are in place,
    // because showTarget uses them. Without a folder nothing is presented, so showTarget is called
    // directly to set the first page and title.
    if (folder)
        m_intent->present(PreviewTarget::folder(QFileInfo(*folder).absoluteFilePath()));
    else
        showTarget();
    m_toolbar->refreshToolbarState();
    // Set after the refresh, so that this line has the last word on the sidebar item. The same
    // order is kept wherever this class refreshes the toolbar.
    m_toolbar->control(ViewerToolbarController::sidebarItem)->setEnabled(m_split != nullptr);
    m_window->installEventFilter(this);
    connect(m_window.get(), &ViewerDocumentWindow::windowClosed, this, [this] {
        // The explicit `this` is needed because the constructor's parameter has the same name as
        // the method.
        if (SidebarNavigator *navigator = this->sidebar()) {
            navigator->cancelPendingWork();
            navigator->tree().invalidateExpansion();
        }
    });

    // The rows and open folders taken over show at once when they fit; the
    // first listing follows in any case.
    if (m_sidebar)
        m_sidebar->start();
}

BlankTabWindowController::~BlankTabWindowController()
{
    // Taken off first, so that events sent while the window is torn down cannot start a refresh
    // through windowDidBecomeKey.
    if (m_window)
        m_window->removeEventFilter(this);
    if (SidebarNavigator *navigator = sidebar())
        navigator->cancelPendingWork();
    // The views go before the sidebar they show.
    m_window.reset();
}

QWidget *BlankTabWindowController::makePlaceholder()
{
    auto *view = new BlankTabView;
    connect(view, &BlankTabView::openRequested, this, &BlankTabWindowController::showOpenPanel);
    return view;
}

QWidget *BlankTabWindowController::makeSidebarSplit(QWidget *content)
{
    FileListView *view = m_sidebar->view();
    m_sidebarView = view;
    // The same pane as a viewer window's sidebar.
    view->setAutoFillBackground(true);
    view->setObjectName(QStringLiteral("SidebarPane"));
    view->setAccessibleName(localized("windows.sidebar.accessibleName"));
    // The choice taken over from the source tab wins, then the host's last toggled state, and with
    // neither the sidebar starts collapsed. A seed of false opens it even if the host reports
    // true.
    const bool collapsed = m_seedCollapsed.value_or(m_host ? m_host->lastToggledCollapsed() : true);
    m_split = new ViewerSplitView(view, content, true, collapsed);
    // Tells the host of the user's choice, then brings this tab's own toolbar and command states
    // into line with it.
    connect(m_split, &ViewerSplitView::userToggledSidebar, this, [this](bool isCollapsed) {
        if (m_host)
            m_host->sidebarToggled(isCollapsed);
        m_toolbar->refreshToolbarState();
        m_toolbar->control(ViewerToolbarController::sidebarItem)->setEnabled(true);
        emit m_window->commandStateChanged();
    });
    m_split->focusListWhenRevealed(m_sidebar->model());
    return m_split;
}

SidebarNavigator *BlankTabWindowController::sidebar() const
{
    return m_sidebar ? &m_sidebar->navigator() : nullptr;
}

FileListView *BlankTabWindowController::sidebarView() const
{
    return m_sidebarView;
}

ViewerDocumentWindow *BlankTabWindowController::documentWindow() const
{
    return m_window.get();
}

std::optional<QString> BlankTabWindowController::presentedFolder() const
{
    // The folder is read from the intent each time and not stored, so page, title and options
    // cannot disagree about it.
    const PreviewTarget target = m_intent->target();
    return target.isFolder() ? std::optional<QString>(target.folderPath()) : std::nullopt;
}

FolderListingView *BlankTabWindowController::folderListing() const
{
    // The listing view is kept for reuse after the tab has gone back to the placeholder, so its
    // existence alone does not mean that a folder is shown.
    return presentedFolder() ? m_listing.data() : nullptr;
}

SidebarInheritanceSource *BlankTabWindowController::sidebarSource() const
{
    // The interface asks for a mutable source from a const method, hence the cast. Without a
    // sidebar there is nothing to take over and the result is null.
    return m_sidebar ? const_cast<BlankTabWindowController *>(this) : nullptr;
}

std::optional<bool> BlankTabWindowController::resolvedSidebarCollapsed() const
{
    return m_split ? std::optional<bool>(m_split->resolvedSidebarCollapsed()) : std::nullopt;
}

std::optional<QString> BlankTabWindowController::quickOpenAnchor() const
{
    SidebarNavigator *navigator = sidebar();
    if (!navigator)
        return std::nullopt;
    // For a sidebar in /srv/docs this gives /srv/docs/.tandro-blank-tab, so the parent folder of
    // the anchor is the folder listed.
    return navigator->fileListModel().currentDirectory() + QStringLiteral("/.tandro-blank-tab");
}

void BlankTabWindowController::showTarget()
{
    const std::optional<QString> folder = presentedFolder();
    if (!folder) {
        m_page->setCurrentWidget(m_placeholder);
        // The keyboard goes to the sidebar if there is one, otherwise through the placeholder to
        // its Open button. The cast gives both branches the same pointer type.
        m_window->setFocusProxy(m_sidebar ? static_cast<QWidget *>(m_sidebarView) : m_placeholder);
        applyTitle();
        return;
    }
    // Made on the first folder and reused for later ones, so the connections are made once per
    // view. The stacked widget owns it, and m_listing only tracks it.
    if (!m_listing) {
        m_listing = WindowFolderListing::make(*folder, std::nullopt);
        connect(m_listing, &FolderListingView::fileOpenRequested, this, &BlankTabWindowController::pickFile);
        connect(m_listing, &FolderListingView::folderOpenRequested, this, &BlankTabWindowController::navigateToFolder);
        m_page->addWidget(m_listing);
    }
    // The sidebar's rows when it lists the same folder, and always its
    // order, hidden-file setting and filter.
    if (SidebarNavigator *navigator = sidebar()) {
        m_listing->bindSidebar(&navigator->fileListModel(), *folder);
    } else {
        // Starting from the current inputs changes the directory alone and keeps the sort order
        // and hidden-file setting, including those set by applyFolderOptions.
        FolderListingView::Inputs inputs = m_listing->inputs();
        inputs.directory = *folder;
        m_listing->setInputs(inputs);
    }
    m_page->setCurrentWidget(m_listing);
    m_window->setFocusProxy(m_listing->table());
    applyTitle();
}

void BlankTabWindowController::applyTitle()
{
    // A folder tab is named after its folder and represents it.
    const std::optional<QString> folder = presentedFolder();
    m_window->setWindowTitle(folder ? displayedFileName(QFileInfo(*folder).fileName()) : localized("menu.file.newTab"));
    m_window->setWindowFilePath(folder.value_or(QString()));
}

void BlankTabWindowController::applyFolderOptions(const CLIOpenOptions &options)
{
    // An empty tab takes none of the options, not even those for the sidebar and the comparison
    // target.
    if (!presentedFolder())
        return;
    SidebarNavigator *navigator = sidebar();
    // The listing's order, and its hidden files only when they change; a
    // document's modes, line numbers and line do not apply to a folder.
    std::optional<bool> hidden = options.showHiddenFiles;
    // Without a sidebar the listing's own setting counts, and without a listing the answer is
    // false.
    const bool showsHidden = navigator ? navigator->fileListModel().display().settings().showHiddenFiles
                                       : m_listing && m_listing->inputs().showHiddenFiles;
    // A request for what is already shown is dropped. If hidden files are visible and the option
    // asks for them, with no sort order given, the block below is skipped and nothing is listed
    // again.
    if (hidden && *hidden == showsHidden)
        hidden.reset();
    if (options.sortOrder || hidden) {
        std::optional<SortOrder> sortOrder;
        if (options.sortOrder)
            sortOrder = *options.sortOrder == CLISortOrderOption::alphabetical ? SortOrder::alphabetical
                                                                               : SortOrder::foldersFirst;
        // The override goes in before the refresh, so that the new listing is already built with
        // it. Values left empty are those the options did not ask to change.
        if (navigator) {
            // The tab's sidebar and listing list with them; nothing is stored.
            navigator->fileListModel().display().applyCLIOverride(sortOrder, hidden);
            navigator->listing().refreshFileList();
        } else if (m_listing) {
            FolderListingView::Inputs inputs = m_listing->inputs();
            if (sortOrder)
                inputs.sortOrder = *sortOrder;
            if (hidden)
                inputs.showHiddenFiles = *hidden;
            m_listing->setInputs(inputs);
        }
    }
    // The sidebar as asked, never forced open.
    if (options.showSidebar && m_split) {
        m_split->setSidebarCollapsed(!*options.showSidebar);
        m_toolbar->refreshToolbarState();
        m_toolbar->control(ViewerToolbarController::sidebarItem)->setEnabled(true);
    }
    const std::optional<GitComparisonTarget> target = CLIDisplayOverrides(options).comparisonTarget;
    // With a sidebar the change goes through it, and m_comparisonTarget is written by
    // SidebarDocument::setComparisonTarget; without one there is nobody else to tell and the field
    // is set here.
    if (target && *target != m_comparisonTarget) {
        if (m_sidebar)
            m_sidebar->fileListDidRequestComparisonTarget(*target);
        else
            m_comparisonTarget = *target;
    }
}

void BlankTabWindowController::showOpenPanel()
{
    m_window->requestOpenPanel();
}

void BlankTabWindowController::navigateToFolder(const QString &folder)
{
    // With a sidebar the page is not touched here: it follows once the sidebar presents the folder
    // through SidebarDocument. Without one the path is made absolute and presented directly.
    if (m_sidebar)
        m_sidebar->navigateToFolder(folder);
    else
        m_intent->present(PreviewTarget::folder(QFileInfo(folder).absoluteFilePath()));
}

void BlankTabWindowController::pickFile(const QString &path)
{
    if (m_sidebar) {
        m_sidebar->fileListDidSelectFile(path);
        return;
    }
    // After the listing has finished with the click or key: the replacement
    // closes this tab.
    QPointer<BlankTabWindowController> self = this;
    // The path is captured by value, since the caller's reference may be gone when the timer
    // fires. Nobody waits for the outcome here, so the callback does nothing.
    QTimer::singleShot(0, this, [self, path] {
        if (self)
            self->replaceWithFile(path, [](FileSwitchOutcome) {});
    });
}

void BlankTabWindowController::replaceWithFile(const QString &path, std::function<void(FileSwitchOutcome)> done)
{
    // Without a host or a window the caller still gets its answer, at once, so it is not left
    // waiting for a switch.
    if (!m_host || !m_window) {
        done(FileSwitchOutcome::notSwitched);
        return;
    }
    // The callback holds only `done` and nothing of the tab, because the tab may already be closed
    // when the host calls it. A null viewer means that no document took its place.
    m_host->replaceWithDocument(path, m_window.get(), [done = std::move(done)](ManagedViewerWindow *viewer) {
        if (!viewer) {
            done(FileSwitchOutcome::notSwitched);
            return;
        }
        // The keyboard goes on in the new window's sidebar.
        if (auto *controller = dynamic_cast<ViewerWindowController *>(viewer))
            controller->perform(Command::focusSidebar);
        done(FileSwitchOutcome::switched);
    });
}

QList<CommandState> BlankTabWindowController::commandStates(const QList<Command> &commands) const
{
    QList<CommandState> states;
    states.reserve(commands.size());
    // Appends one state per command in the order asked, so that a caller can match them by index.
    // The sidebar toggle depends on whether there is a split, not on whether the sidebar is open.
    for (const Command command : commands) {
        CommandState state =
            command == Command::toggleSidebar ? CommandState{m_split != nullptr} : CommandState::disabled();
        // Nothing to bookmark: the plain title, not the one a bookmarked
        // document's tab left on the item.
        if (command == Command::toggleBookmark)
            state.title = localized(CommandTable::row(command).titleKey);
        states.append(state);
    }
    return states;
}

bool BlankTabWindowController::perform(Command command)
{
    // False means that the command was not carried out, which covers document commands as well as
    // the toggle in a tab without a sidebar.
    if (command != Command::toggleSidebar || !m_split)
        return false;
    m_split->toggleSidebar();
    return true;
}

// Only observes and leaves the event to its normal course. Show is needed for a tab switch within
// a window that is already active, and the active check keeps a tab shown in a background window
// from refreshing.
bool BlankTabWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The tab came to the front, or its window became the active one.
    if (m_window && watched == m_window.get() &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && m_window->isActiveWindow())
        windowDidBecomeKey();
    return QObject::eventFilter(watched, event);
}

void BlankTabWindowController::windowDidBecomeKey()
{
    if (!m_window)
        return;
    // A window outside a tab group is passed on as a list holding just itself.
    const TabGroupWindow *group = m_window->tabGroup();
    ViewerTabGrouping::syncWindowsMenuMembership(group ? group->windows()
                                                       : QList<ViewerDocumentWindow *>{m_window.get()});
    // Presenting the current target again makes the intent look at it afresh; should it change,
    // showTarget updates the page through the signal.
    m_intent->presentExisting(m_intent->target());
    // Before the first listing came back there is nothing to bring up to date.
    SidebarNavigator *navigator = sidebar();
    if (navigator && navigator->fileListModel().hasLoadedEntries())
        navigator->listing().refreshFileList();
}

} // namespace tandro
