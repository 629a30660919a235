/*
 * Turns requests to show a file or folder into a reused or newly built window, and keeps track of
 * the open ones. openPath looks up what a path is, then hands it to openFolder or openViewer,
 * which ask the open policy for a reusable window before turning to the factory. A new controller
 * is listed first, then adopted, which connects its window's signals, and presented last. File
 * windows are listed under the pathKey of their file, blank tabs in a list of their own. A closed
 * window leaves these lists at once, but its controller is deleted later from the event loop.
 */
#include "tandro/Windows/ViewerWindowManager.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Viewer/CodeFontPreference.h"
#include "tandro/Viewer/CsvNumberFormatPreference.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/Windows/DocumentFileDropView.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowFactory.h"
#include "tandro/Windows/ViewerWindowManagerHost.h"
#include "tandro/Windows/ViewerWindowOpenPolicy.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace tandro {

ViewerWindowManager::ViewerWindowManager(std::unique_ptr<ViewerWindowFactory> factory, Dependencies dependencies,
                                         QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_deps(std::move(dependencies))
{}

ViewerWindowManager::~ViewerWindowManager()
{
    // Copied before the lists are cleared, so code that runs during the deletions finds no
    // half-destroyed controller in the registry.
    const QList<ViewerWindowControlling *> all = allControllers() + m_blankTabs;
    m_controllers.clear();
    m_blankTabs.clear();
    for (ViewerWindowControlling *controller : all) {
        // A windowClosed sent while its controller is being deleted would otherwise reach
        // release(), which would queue that controller for a second deletion.
        if (ViewerDocumentWindow *window = controller->documentWindow())
            disconnect(window, nullptr, this, nullptr);
        delete controller;
    }
    // These are closed controllers whose zero timer has not fired yet. The timers have this
    // manager as context and do not fire once it is gone, so the last chance to delete them is
    // here.
    qDeleteAll(std::exchange(m_released, {}));
}

void ViewerWindowManager::presentMissingFile(const QString &path)
{
    // Stays empty when there is no bookmark store or the path is not bookmarked.
    std::function<void()> removeBookmark;
    if (m_deps.bookmarks && m_deps.bookmarks->isBookmarked(path)) {
        // Held weakly because the alert may call back after the store has gone; the removal then
        // does nothing.
        QPointer<BookmarkStore> bookmarks = m_deps.bookmarks;
        removeBookmark = [bookmarks, path] {
            if (bookmarks)
                bookmarks->remove(path);
        };
    }
    if (m_deps.host)
        m_deps.host->presentFileNotFound(path, std::move(removeBookmark));
    else
        FileNotFoundUI::present(path, QApplication::activeWindow(), std::move(removeBookmark));
}

// The first rule that applies decides, so the order of the checks is the order of precedence. For
// a viewer with no option set, no forced sidebar, an inherited true and a last toggle of false,
// the result is true: the source window wins over the last toggle.
bool ViewerWindowManager::initialSidebarCollapsed(ViewerWindowKind kind, const std::optional<bool> &showSidebarOption,
                                                  bool forceSidebarVisible,
                                                  const std::optional<bool> &inheritedCollapsed,
                                                  bool lastToggledCollapsed)
{
    if (kind == ViewerWindowKind::slide)
        return true;
    // The option says shown while the result says collapsed, hence the negation. An option of
    // false gives true even when forceSidebarVisible is set.
    if (showSidebarOption)
        return !*showSidebarOption;
    if (forceSidebarVisible)
        return false;
    if (inheritedCollapsed)
        return *inheritedCollapsed;
    return lastToggledCollapsed;
}

std::optional<bool> ViewerWindowManager::inheritedCollapsed(ViewerDocumentWindow *source) const
{
    // A viewer window answers for itself, and its answer stands even when it is nullopt. Blank
    // tabs go on to their sidebar source below.
    if (auto *managed = source ? dynamic_cast<ManagedViewerWindow *>(source->controller()) : nullptr)
        return managed->sidebarCollapsed();
    SidebarInheritanceSource *sidebar = inheritanceSource(source);
    return sidebar ? sidebar->resolvedSidebarCollapsed() : std::nullopt;
}

SidebarInheritanceSource *ViewerWindowManager::inheritanceSource(ViewerDocumentWindow *window)
{
    // A null window or controller needs no check of its own: dynamic_cast on a null pointer gives
    // null, so both casts fail and the result is none.
    ViewerWindowControlling *controller = window ? window->controller() : nullptr;
    if (auto *viewer = dynamic_cast<ManagedViewerWindow *>(controller))
        return viewer->sidebarSource();
    if (auto *blank = dynamic_cast<ManagedBlankTab *>(controller))
        return blank->sidebarSource();
    return nullptr;
}

// Leaves the seed's collapsed state to the callers, because openViewer passes it on for new tabs
// only, while openBlankTab takes it straight from the source.
SidebarInheritance::Seed ViewerWindowManager::sidebarSeed(ViewerDocumentWindow *source)
{
    SidebarInheritanceSource *sidebar = inheritanceSource(source);
    SidebarInheritance::Seed seed;
    seed.listing = SidebarInheritance::listingSeed(sidebar);
    seed.expansion = SidebarInheritance::expandedFolders(sidebar);
    return seed;
}

ManagedViewerWindow *ViewerWindowManager::openViewer(const QString &path, const CLIOpenOptions &options,
                                                     OpenDisposition disposition, ViewerDocumentWindow *anchor,
                                                     NewTabPlacement tabPlacement, bool forceSidebarVisible)
{
    // The source window, and what the request becomes relative to it.
    ViewerDocumentWindow *source = nullptr;
    // Set when a current-tab request comes from an open blank tab. That tab gives its place to the
    // window showing the file and is closed at the end.
    ViewerDocumentWindow *blankToReplace = nullptr;
    bool replacementRequest = false;
    // Kept from before the disposition is rewritten below, because the choice of the selected tab
    // depends on what was asked for.
    const bool requestedCurrentTab = disposition == OpenDisposition::currentTab;
    if (anchor) {
        // closeReplacedBlank sets this link. If blank tab B was replaced by window W, a late
        // request that still names B as its anchor is treated as coming from W.
        ViewerDocumentWindow *candidate = anchor->replacement ? anchor->replacement.data() : anchor;
        if (containsOpenWindow(candidate)) {
            source = candidate;
            if (candidate != anchor) {
                // The anchor is a closed blank tab: the window that took its
                // place stands in for it.
                disposition = OpenDisposition::newTab;
                replacementRequest = true;
            }
        } else if (disposition == OpenDisposition::newTab) {
            // The anchor is no longer open, so there is nothing to put a tab beside. The request
            // goes on as a current-tab one with no source, which also means no sidebar state is
            // inherited.
            disposition = OpenDisposition::currentTab;
        }
    }
    if (!replacementRequest && disposition == OpenDisposition::currentTab && source && source->controller() &&
        source->controller()->windowRole() == ViewerWindowControlling::Role::blankTab)
        blankToReplace = source;

    const OpenDisposition effective = ViewerWindowOpenPolicy::effectiveDisposition(disposition, source);
    const QString key = pathKey(path);

    const auto closeReplacedBlank = [&](ViewerDocumentWindow *successor) {
        if (!blankToReplace)
            return;
        // The successor is recorded before the close, so whatever still holds the blank tab as an
        // anchor can find the window that took over.
        blankToReplace->replacement = successor;
        blankToReplace->closeWindow();
    };

    // An unknown key yields an empty list, so the policy then has nothing to choose from.
    if (ViewerWindowControlling *reused =
            ViewerWindowOpenPolicy::reusableController(m_controllers.value(key), effective, source)) {
        // The cast is unchecked: whatever is registered in m_controllers has to be a
        // ManagedViewerWindow, although registerController accepts the base type.
        auto *managed = static_cast<ManagedViewerWindow *>(reused);
        // Windows are matched by key and not by spelling, so the window is still given the path as
        // this request writes it.
        managed->switchFile(path);
        managed->applyOptions(options, forceSidebarVisible);
        if (ViewerDocumentWindow *window = managed->documentWindow())
            window->showWindow(!m_restoringSession);
        closeReplacedBlank(managed->documentWindow());
        return managed;
    }

    NewWindow request;
    request.path = path;
    request.options = options;
    request.kind = effective == OpenDisposition::slideWindow ? ViewerWindowKind::slide : ViewerWindowKind::viewer;
    request.loadsWhenShown = m_restoringSession;
    // Only a new tab with an open source takes over the collapsed state. In other cases this is
    // nullopt and the last toggle decides, unless an earlier rule does.
    const std::optional<bool> inherited =
        effective == OpenDisposition::newTab && source ? inheritedCollapsed(source) : std::nullopt;
    request.sidebarCollapsed = initialSidebarCollapsed(request.kind, options.showSidebar, forceSidebarVisible,
                                                       inherited, lastToggledCollapsed());
    request.sidebarSeed = sidebarSeed(source);
    request.sidebarSeed.sidebarCollapsed = inherited;
    if (auto *blank = blankToReplace ? dynamic_cast<ManagedBlankTab *>(blankToReplace->controller()) : nullptr) {
        // The window keeps the tab's sidebar where it stood when the file
        // can be found there, and always its diff base.
        SidebarInheritanceSource *tabSidebar = blank->sidebarSource();
        SidebarInheritance::Replacement replacement;
        replacement.position = SidebarInheritance::position(tabSidebar ? tabSidebar->inheritableSidebar() : nullptr,
                                                            path, request.sidebarSeed.listing);
        replacement.comparisonTarget = blank->comparisonTarget();
        request.sidebarSeed.replacement = replacement;
    }
    ManagedViewerWindow *controller = m_factory->makeController(*this, request);
    // Returning here leaves a blank tab that was to be replaced open, since it is closed only
    // after a successor is in place.
    if (!controller)
        return nullptr;
    // Has to be set before the window is presented, so that it first appears in this frame.
    if (m_newWindowFrame)
        controller->documentWindow()->initialFrame = m_newWindowFrame;
    // Comes before adopt(), which tells the session sync that the windows changed; by then the new
    // window is in the registry.
    registerController(controller, key);
    adopt(controller);
    controller->setDelegate(&sessionSync());
    emit viewerWindowOpened(controller);

    ViewerDocumentWindow *window = controller->documentWindow();
    // An ordinary new tab stays behind the selected one. A tab taking a blank tab's place comes to
    // the front, as does one whose anchor was already replaced if the current tab was asked for. A
    // window joining a group through openViewerAsTabOf is left unselected in each of these cases.
    const bool select = !m_joinsGroupOf && (blankToReplace || (replacementRequest && requestedCurrentTab) ||
                                            effective != OpenDisposition::newTab);
    const NewTabPlacement placement =
        blankToReplace || replacementRequest ? NewTabPlacement::afterSource : tabPlacement;
    // Outside openViewerAsTabOf m_joinsGroupOf is null, so a request that is not for a new tab
    // gets a window of its own.
    ViewerDocumentWindow *tabAnchor = effective == OpenDisposition::newTab ? source : m_joinsGroupOf.data();
    // The replacing window takes the blank tab's own place, not a place
    // after the files dropped on it.
    if (blankToReplace)
        blankToReplace->controller()->lastSpawnedTab = nullptr;
    ViewerTabGrouping::present(
        window, tabAnchor, placement, select,
        [activates = !m_restoringSession](ViewerDocumentWindow *shown) { shown->showWindow(activates); });
    sessionSync().noteOpened(path, controller);
    // Closed last because the presentation above may use the blank tab as the anchor that gives
    // the new window its position.
    closeReplacedBlank(window);
    return controller;
}

ManagedViewerWindow *ViewerWindowManager::openViewerAsTabOf(ViewerDocumentWindow *tabWindow, const QString &path,
                                                            const CLIOpenOptions &options, bool newWindow,
                                                            const std::optional<QRect> &frame)
{
    // openViewer reads these two members instead of taking parameters. They must hold for this one
    // call only and are cleared right after it, also when openViewer reused a window and did not
    // look at them.
    m_joinsGroupOf = tabWindow && tabWindow->allowsTabbing() ? tabWindow : nullptr;
    m_newWindowFrame = tabWindow ? std::nullopt : frame;
    ManagedViewerWindow *controller =
        openViewer(path, options, newWindow ? OpenDisposition::newWindow : OpenDisposition::currentTab, nullptr);
    m_joinsGroupOf = nullptr;
    m_newWindowFrame.reset();
    // A window that already showed the file moves into the group.
    ViewerDocumentWindow *window = controller ? controller->documentWindow() : nullptr;
    TabGroupWindow *group = tabWindow ? TabGroupWindow::groupOf(tabWindow) : nullptr;
    // A newly built window is normally in the group by now and is skipped. This moves a reused
    // window that sat in another group or stood alone.
    if (window && group && TabGroupWindow::groupOf(window) != group && window->allowsTabbing()) {
        // Remembered so that the tab the user had in front can be selected again, whatever adding
        // a window does to the selection.
        ViewerDocumentWindow *selected = group->selectedWindow();
        group->addWindow(window, group->windows().constLast());
        group->selectWindow(selected);
    }
    return controller;
}

ManagedBlankTab *ViewerWindowManager::openFolder(const QString &folder, const CLIOpenOptions &options,
                                                 OpenDisposition disposition, ViewerDocumentWindow *anchor)
{
    // Keys are compared instead of the paths, so two spellings with the same key count as one
    // folder.
    const QString key = pathKey(folder);
    QList<ViewerWindowControlling *> candidates;
    for (ViewerWindowControlling *blank : std::as_const(m_blankTabs)) {
        auto *tab = dynamic_cast<ManagedBlankTab *>(blank);
        const std::optional<QString> listed = tab ? tab->presentedFolder() : std::nullopt;
        if (listed && pathKey(*listed) == key)
            candidates.append(tab);
    }
    // The cast holds because only ManagedBlankTab pointers were added to the candidates; with no
    // reusable tab the null pointer stays null.
    auto *tab = static_cast<ManagedBlankTab *>(ViewerWindowOpenPolicy::reusableWindow(candidates, disposition, anchor));
    if (tab) {
        if (ViewerDocumentWindow *window = tab->documentWindow())
            window->showWindow();
    } else {
        // Open unless the request hides it, whatever the user last toggled.
        NewFolderTab request;
        request.folder = folder;
        // With the option unset or true this is false and the sidebar is open; only an explicit
        // false collapses it.
        request.sidebarCollapsed = options.showSidebar && !*options.showSidebar;
        // Unlike a plain blank tab, a folder tab takes no listing or open folders from its anchor.
        // The seed carries the collapsed state alone.
        SidebarInheritance::Seed seed = SidebarInheritance::Seed::none();
        seed.sidebarCollapsed = request.sidebarCollapsed;
        request.sidebar = makeBlankTabSidebar(QFileInfo(folder).absoluteFilePath(), std::move(seed));
        tab = m_factory->makeFolderTab(*this, std::move(request));
        if (!tab)
            return nullptr;
        m_blankTabs.append(tab);
        adopt(tab);
        ViewerDocumentWindow *window = tab->documentWindow();
        // Any other disposition, or an anchor that does not allow tabs, leaves this null; the
        // folder then gets a window of its own and is selected.
        ViewerDocumentWindow *tabAnchor =
            disposition == OpenDisposition::newTab && anchor && anchor->allowsTabbing() ? anchor : nullptr;
        // A folder opened as a new tab stays behind its anchor.
        ViewerTabGrouping::present(window, tabAnchor, NewTabPlacement::end, !tabAnchor,
                                   [](ViewerDocumentWindow *shown) { shown->showWindow(); });
    }
    // Runs for reused and new tabs alike, so a repeated request with other options still takes
    // effect.
    tab->applyFolderOptions(options);
    return tab;
}

// One `openPath` request: what the path turned out to be, once known, and
// how it opens then.
struct ViewerWindowManager::PendingOpen {
    // Empty while the lookup is running, which is what holds back the requests queued behind this
    // one.
    std::optional<PathKind> kind;
    std::function<void(PathKind)> open;
};

void ViewerWindowManager::openPath(const QString &path, const CLIOpenOptions &options, OpenDisposition disposition,
                                   ViewerDocumentWindow *anchor, NewTabPlacement tabPlacement,
                                   std::function<void(ViewerWindowControlling *)> done)
{
    // Shared by the queue and the lookup's callback, so the answer is written into the very entry
    // that waits in the queue.
    auto pending = std::make_shared<PendingOpen>();
    // The anchor may be closed while the lookup runs. The weak pointer is then null and the path
    // opens as if no anchor had been given.
    pending->open = [this, path, options, disposition, anchor = QPointer<ViewerDocumentWindow>(anchor), tabPlacement,
                     done = std::move(done)](PathKind found) {
        ViewerWindowControlling *shown = nullptr;
        if (found == PathKind::folder)
            shown = openFolder(path, options, disposition, anchor);
        else if (found == PathKind::file)
            shown = openViewer(path, options, disposition, anchor, tabPlacement, false);
        else
            presentNotOpened(path, found);
        if (done)
            done(shown);
    };
    // Queued before the lookup starts, which fixes its place by the time of the request and not of
    // the answer.
    m_pendingOpens.push_back(pending);
    PathLookup::kindsOf(
        {path}, this,
        [this, pending](const QList<PathLookup::Answer> &answers) {
            // value(0) yields a default-made answer when the list is empty, where at(0) would be
            // out of bounds.
            pending->kind = answers.value(0).kind;
            // Answers may come in any order; the opens keep the requests' order.
            while (!m_pendingOpens.empty() && m_pendingOpens.front()->kind) {
                // Say A and then B are asked for and B answers first: A at the front has no kind,
                // so nothing opens. When A answers, the loop opens A and then B.
                const std::shared_ptr<PendingOpen> next = m_pendingOpens.front();
                // Taken off the queue before it opens, because opening may show an alert or lead
                // to another answer being handled, and that must not run the same entry again.
                m_pendingOpens.pop_front();
                next->open(*next->kind);
            }
        },
        PathLookup::bound, fileReader());
}

void ViewerWindowManager::presentNotOpened(const QString &path, PathKind kind)
{
    if (kind == PathKind::gone)
        presentMissingFile(path);
    else
        FileNotFoundUI::presentNotOpened(path, kind, QApplication::activeWindow());
}

std::shared_ptr<const FileReading> ViewerWindowManager::fileReader() const
{
    return m_deps.fileReader ? m_deps.fileReader : DirectoryLister::fileReader();
}

ViewerWindowControlling *ViewerWindowManager::openBlankTab(ViewerDocumentWindow *sender)
{
    // A sender that does not allow tabs counts as none, so the blank tab neither joins it nor
    // takes over its sidebar.
    ViewerDocumentWindow *anchor = sender && sender->allowsTabbing() ? sender : nullptr;
    // Beside a window with a sidebar the tab browses that sidebar's folder,
    // taking over its rows, open folders and collapsed state.
    std::optional<BlankTabSidebarContext> sidebar;
    SidebarInheritanceSource *source = inheritanceSource(anchor);
    if (const std::optional<QString> folder = SidebarInheritance::currentDirectory(source)) {
        SidebarInheritance::Seed seed = sidebarSeed(anchor);
        // sidebarSeed leaves this out, so it is filled in here.
        seed.sidebarCollapsed = source->resolvedSidebarCollapsed();
        sidebar = makeBlankTabSidebar(*folder, std::move(seed));
    }
    ViewerWindowControlling *blank = m_factory->makeBlankTab(*this, std::move(sidebar));
    if (!blank)
        return nullptr;
    m_blankTabs.append(blank);
    adopt(blank);
    ViewerDocumentWindow *window = blank->documentWindow();
    ViewerTabGrouping::present(window, anchor, NewTabPlacement::end, true,
                               [](ViewerDocumentWindow *shown) { shown->showWindow(); });
    return blank;
}

SidebarDisplayDefaultsProviding &ViewerWindowManager::sidebarDisplayDefaults()
{
    if (m_deps.sidebarDisplayDefaults)
        return *m_deps.sidebarDisplayDefaults;
    if (!m_ownDisplayDefaults) {
        // The display defaults keep working on this store, so it is made first; as the earlier
        // member it is also destroyed after them.
        m_ownDefaults = UserDefaults::makeInMemory();
        m_ownDisplayDefaults = std::make_unique<SidebarDisplayDefaults>(*m_ownDefaults);
    }
    return *m_ownDisplayDefaults;
}

BlankTabSidebarContext ViewerWindowManager::makeBlankTabSidebar(const QString &directory, SidebarInheritance::Seed seed)
{
    SidebarNavigator::Dependencies dependencies = m_factory->sidebarDependencies();
    // The factory's default dependencies have no git reader. One built from two null arguments
    // fills the gap, so the navigator is given a reader object in either case.
    if (!dependencies.git)
        dependencies.git = std::make_shared<SidebarGitReader>(nullptr, nullptr);
    const QString home = m_deps.home.isEmpty() ? QDir::homePath() : m_deps.home;
    BlankTabSidebarContext context;
    // No rows and no selection until it lists; the stored display settings
    // as they are; its root stays the folder.
    context.navigator = std::make_unique<SidebarNavigator>(directory, std::vector<FileListEntry>{}, std::nullopt, home,
                                                           sidebarDisplayDefaults(), SidebarDisplayOverrides{},
                                                           std::move(dependencies));
    context.seed = std::move(seed);
    return context;
}

void ViewerWindowManager::openElsewhere(const QString &path, OpenDisposition disposition, NewTabPlacement placement,
                                        ViewerDocumentWindow *from, const QString &fragment)
{
    CLIOpenOptions options;
    // Left unset for an empty fragment, so the options show that none was asked for.
    if (!fragment.isEmpty())
        options.fragment = fragment;
    openPath(path, options, disposition, from, placement);
}

// A pick in a blank tab is a current-tab request, which the road turns into
// a tab right after it and closes it.
void ViewerWindowManager::replaceWithDocument(const QString &path, ViewerDocumentWindow *tab,
                                              std::function<void(ManagedViewerWindow *)> done)
{
    // If the tab closes during the lookup this becomes null, and the file opens without an anchor.
    QPointer<ViewerDocumentWindow> place(tab);
    PathLookup::kindsOf(
        {path}, this,
        [this, path, place, done = std::move(done)](const QList<PathLookup::Answer> &answers) {
            const PathKind kind = answers.value(0).kind;
            if (kind != PathKind::file) {
                presentNotOpened(path, kind);
                // Called without a check, so callers must pass a callable `done`, unlike in
                // openPath. This lookup also stays out of m_pendingOpens and is not kept in order
                // with the opens waiting there.
                done(nullptr);
                return;
            }
            done(openViewer(path, {}, OpenDisposition::currentTab, place, NewTabPlacement::end, false));
        },
        PathLookup::bound, fileReader());
}

DocumentDisplaySettings ViewerWindowManager::displaySettings() const
{
    // A preference that is not there leaves its fields at the defaults of DocumentDisplaySettings.
    DocumentDisplaySettings settings;
    if (m_deps.codeFont) {
        settings.codeFontFamily = m_deps.codeFont->fontFamily();
        settings.codeFontSizePoints = m_deps.codeFont->fontSizePoints();
    }
    if (m_deps.csvNumberFormat) {
        settings.csvGrouping = m_deps.csvNumberFormat->grouping();
        settings.csvNegativeStyle = m_deps.csvNumberFormat->negativeStyle();
    }
    return settings;
}

bool ViewerWindowManager::lastToggledCollapsed() const
{
    return m_deps.sidebarState ? m_deps.sidebarState->lastToggledCollapsed() : true;
}

void ViewerWindowManager::sidebarToggled(bool collapsed)
{
    if (m_deps.sidebarState)
        m_deps.sidebarState->setLastToggledCollapsed(collapsed);
}

void ViewerWindowManager::adopt(ViewerWindowControlling *controller)
{
    ViewerDocumentWindow *window = controller->documentWindow();
    if (!window)
        return;
    connect(window, &ViewerDocumentWindow::newTabRequested, this, &ViewerWindowManager::openBlankTab);
    connect(window, &ViewerDocumentWindow::openPanelRequested, this, [this] {
        if (m_deps.host)
            m_deps.host->showOpenPanel();
    });
    // Files dropped on the window go to the application, which opens them
    // as tabs next to it.
    QPointer<ViewerDocumentWindow> dropTarget(window);
    connect(DocumentFileDropView::install(window), &DocumentFileDropView::filesDropped, this,
            [this, dropTarget](const QStringList &paths) {
                if (dropTarget && m_deps.host)
                    m_deps.host->openDroppedFiles(paths, dropTarget);
            });
    connect(window, &ViewerDocumentWindow::windowClosed, this, [this, controller] {
        // Released first, so the sync is told of the change when the registry no longer lists the
        // closed window.
        release(controller);
        if (m_sessionSync) // none while the manager goes
            m_sessionSync->noteWindowsChanged();
    });
    // The first adopted window also brings the session sync into being, through the factory.
    sessionSync().noteWindowsChanged();
}

void ViewerWindowManager::release(ViewerWindowControlling *controller)
{
    // Unregistered now; destroyed once the call chain that closed the
    // window (often the controller's own) has returned.
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        // Searches each key, since the caller does not say which one the controller is under.
        // Emptied lists are erased with their key, and erase() returns the next entry, so the loop
        // advances either way.
        it->removeAll(controller);
        it = it->isEmpty() ? m_controllers.erase(it) : std::next(it);
    }
    m_blankTabs.removeAll(controller);
    m_released.append(controller);
    QTimer::singleShot(0, this, [this, controller] {
        // Deletes only what is still waiting; the destructor empties this list when it deletes the
        // rest itself.
        if (m_released.removeOne(controller))
            delete controller;
    });
}

GlobalDisplayBroadcaster &ViewerWindowManager::display()
{
    if (!m_display)
        m_display = std::make_unique<GlobalDisplayBroadcaster>(static_cast<GlobalDisplayBroadcasterHost &>(*this));
    return *m_display;
}

void ViewerWindowManager::addBookmark(const QString &path)
{
    if (m_deps.bookmarks)
        m_deps.bookmarks->add(path);
}

QList<DisplayBroadcastTarget *> ViewerWindowManager::displayTargets() const
{
    QList<DisplayBroadcastTarget *> targets;
    // Blank tabs are not in this list, so global display changes reach viewer and slide windows
    // that offer a target.
    for (ViewerWindowControlling *controller : allControllers()) {
        if (auto *managed = dynamic_cast<ManagedViewerWindow *>(controller)) {
            if (DisplayBroadcastTarget *target = managed->displayTarget())
                targets.append(target);
        }
    }
    return targets;
}

ViewerWindowSessionSync &ViewerWindowManager::sessionSync()
{
    if (!m_sessionSync)
        m_sessionSync = m_factory->makeSessionSync(*this);
    return *m_sessionSync;
}

ViewerDocumentWindow *ViewerWindowManager::viewerWindow(const QString &key) const
{
    for (ViewerWindowControlling *controller : m_controllers.value(key)) {
        if (controller->windowRole() == ViewerWindowControlling::Role::viewer)
            return controller->documentWindow();
    }
    return nullptr;
}

bool ViewerWindowManager::hasReusableWindow(const QString &path) const
{
    // Takes a path and works out the key, while viewerWindow expects a finished key.
    for (ViewerWindowControlling *controller : m_controllers.value(pathKey(path))) {
        if (controller->windowRole() == ViewerWindowControlling::Role::viewer)
            return true;
    }
    return false;
}

// The order is that of the sorted keys, then of registration: with /a holding windows 1 and 2 and
// /b holding 3, the result is 1, 2, 3. Blank tabs are left out, so callers that need them add
// m_blankTabs.
QList<ViewerWindowControlling *> ViewerWindowManager::allControllers() const
{
    QList<ViewerWindowControlling *> all;
    for (const QList<ViewerWindowControlling *> &list : m_controllers)
        all += list;
    return all;
}

bool ViewerWindowManager::containsOpenWindow(const ViewerDocumentWindow *window) const
{
    if (!window)
        return false;
    for (const ViewerWindowControlling *controller : allControllers() + m_blankTabs) {
        // Compares addresses only and does not look into the window passed in.
        if (controller->documentWindow() == window)
            return true;
    }
    return false;
}

void ViewerWindowManager::syncWindowsMenuMembership() const
{
    QList<ViewerDocumentWindow *> windows;
    for (const ViewerWindowControlling *controller : allControllers() + m_blankTabs) {
        if (ViewerDocumentWindow *window = controller->documentWindow())
            windows.append(window);
    }
    ViewerTabGrouping::syncWindowsMenuMembership(windows);
}

void ViewerWindowManager::registerController(ViewerWindowControlling *controller, const QString &key)
{
    // Creates the list for a new key. Duplicates are not checked for, so a controller has to leave
    // its old place before it is registered again.
    m_controllers[key].append(controller);
}

// Takes the controller from this one key and does not delete it. Until it is registered again it
// is missing from allControllers(), and so from what the destructor deletes.
void ViewerWindowManager::detach(ViewerWindowControlling *controller, const QString &key)
{
    auto it = m_controllers.find(key);
    if (it == m_controllers.end())
        return;
    it->removeAll(controller);
    if (it->isEmpty())
        m_controllers.erase(it);
}

void ViewerWindowManager::noteFileSwitched(ViewerWindowControlling *controller, const QString &from, const QString &to)
{
    Q_UNUSED(from);
    // The old path of a renamed file no longer resolves: the window leaves
    // whichever key it is under.
    const QString newKey = pathKey(to);
    // Already in the right place, as when openViewer reuses a window for its own file; leaving it
    // there keeps its position among the windows of that key.
    if (m_controllers.value(newKey).contains(controller))
        return;
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        it->removeAll(controller);
        it = it->isEmpty() ? m_controllers.erase(it) : std::next(it);
    }
    registerController(controller, newKey);
}

} // namespace tandro
