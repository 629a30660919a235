/*
 * Runs one document: it builds the store, the command controller, the presenters and the layered
 * content view, and acts as host to them, passing what one part reports on to the others. A switch
 * goes through showFile, which saves the old file's state, opens the new path in the store and
 * then tells the presenter and the listeners. The file in question is the store's pending path or,
 * before there is one, the initial path. Loading can be put off: m_fileDeferred tracks reading the
 * file, m_waitingToBeShown tracks resuming the page, and the two hold flags keep these steps back
 * until releasePage.
 */
#include "tandro/Document/DocumentArea.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Files/PathLookup.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/ViewerContentView.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/FileWatching/FileWatching.h"
#include "tandro/Git/GitStatusStore.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/PresentationIntent.h"
#include "tandro/Viewer/ReferenceResolutionCoordinator.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ZoomStore.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/ViewerViews/ReferenceContextMenu.h"
#include "tandro/ViewerViews/SwipeHistoryMonitor.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tandro {

// The order of construction matters: the presenter takes a reference to the command controller,
// and the content view takes the surfaces and the intent, so each must exist by then. Parts
// receive this object as their host while later members are still null.
DocumentArea::DocumentArea(const QString &path, Services services, DocumentAreaHost *host,
                           const StartingDisplay &starting, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_host(host), m_store(*m_services.defaults), m_initialPath(path)
{
    // Closing deletes the area. openReference relies on this for the parentless windows it makes
    // and keeps no pointer to.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 760);
    m_intent = std::make_unique<PresentationIntent>(std::make_shared<const DefaultFileReader>());
    m_surfaces = std::make_unique<DocumentSurfaces>(m_services.findOptions);

    m_commands = std::make_unique<DocumentCommandController>(*m_surfaces, *m_services.zoomStore,
                                                             CurrentDocumentRef(m_store, m_initialPath),
                                                             static_cast<DocumentCommandHost &>(*this));
    m_presenter = std::make_unique<ViewerDocumentPresenter>(m_store, *m_services.zoomStore, *m_commands,
                                                            CurrentDocumentRef(m_store, m_initialPath),
                                                            static_cast<ViewerDocumentPresenterHost &>(*this));
    m_diffPresenter = std::make_unique<ViewerDiffPresenter>(m_services.diffLoader, m_services.gitFileIndex, m_store,
                                                            *m_services.diffDisplayPreference,
                                                            static_cast<ViewerDiffPresenterHost &>(*this));
    // Without a status store there is no index watch, and refreshGitContext then stops after
    // refreshing the diff.
    if (m_services.gitStatusStore) {
        m_indexWatch = std::make_unique<GitIndexWatch>(defaultFileWatcherFactory());
        connect(m_indexWatch.get(), &GitIndexWatch::indexChanged, this, [this] { m_diffPresenter->refresh(); });
    }

    DocumentSurfaceStack::Inputs inputs;
    inputs.store = &m_store;
    inputs.openingFileType = FileType(path);
    inputs.surfaces = m_surfaces.get();
    inputs.diffDisplayPreference = m_services.diffDisplayPreference;
    inputs.rendererHost = this;
    inputs.findOptions = m_services.findOptions;
    inputs.headingJump = m_services.headingJumpLevels;
    inputs.waits = starting.loadsWhenShown;
    if (m_host)
        inputs.displaySettings = m_host->displaySettings();
    // Folders are listed by the window; on its own the area only says where.
    m_contentView = new ViewerContentView(inputs, *m_intent, m_host ? this : nullptr);
    followSurfaceReports();
    connect(m_intent.get(), &PresentationIntent::targetChanged, this, &DocumentArea::presentationChanged);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contentView);
    // The store is connected before openInitialFile runs below, so that nothing it reports while
    // opening is missed.
    connect(&m_store, &ViewerStore::fileRenamed, this, &DocumentArea::handleRename);
    connect(&m_store, &ViewerStore::fileGone, this, &DocumentArea::handleFileGone);
    connect(&m_store, &ViewerStore::contentReloaded, this, &DocumentArea::handleContentReloaded);
    connect(m_services.diffDisplayPreference, &DiffDisplayPreference::layoutChanged, this,
            [this] { m_commands->syncJumpAvailability(); });

    if (starting.showLineNumbers)
        m_store.lineNumbersSetting().applyOverride(*starting.showLineNumbers);
    // Two flags, because the steps can come apart: a held page still has its file read once in
    // sight, which clears m_fileDeferred while m_waitingToBeShown stays set.
    m_fileDeferred = starting.loadsWhenShown;
    if (!m_fileDeferred)
        openInitialFile();
    m_waitingToBeShown = starting.loadsWhenShown;
    m_presenter->applyCLIDisplay(starting.overrides);
    // The remembered mode is applied only when the request named none, and is first fitted to what
    // this path supports. Both routes set the mode before the presenter begins with the document.
    if (!starting.overrides.displayMode)
        m_presenter->applyDisplayMode(
            ViewerDocumentPresenter::supportedDisplayMode(m_presenter->presentationMemory().displayMode(path), path));
    m_presenter->beginPresentingDocument(path);
    installShortcuts();
    updateTitle();
    // The first file gets an entry of its own, so that going back after the first switch has
    // somewhere to return to.
    recordHistory();
    // Swipes are watched on the window the host names, else on the area itself.
    QWidget *gestureWindow = m_host ? m_host->historyGestureWindow() : nullptr;
    m_swipeMonitor = std::make_unique<SwipeHistoryMonitor>(gestureWindow ? gestureWindow : this);
    connect(m_swipeMonitor.get(), &SwipeHistoryMonitor::navigationRequested, this, &DocumentArea::navigateHistory);
    m_swipeMonitor->start();
}

// Closes the store and stops the index watch while the other members still exist. An area that was
// closed first has been through closeEvent, so the store's close() then runs a second time.
DocumentArea::~DocumentArea()
{
    m_store.close();
    if (m_indexWatch)
        m_indexWatch->stop();
}

// Worked out afresh on each call from the store, the presented target and the host, so callers
// need not invalidate anything. Without a host the availability of a git diff is reported as
// unknown.
ViewerCapabilities DocumentArea::capabilities() const
{
    const bool directHTML = m_surfaces->web().isDirectHTMLMode();
    const QString file = m_store.pendingPath().value_or(m_initialPath);
    return ViewerCapabilitiesFactory::make(m_store, !m_intent->target().isFolder(), file,
                                           m_host ? m_host->gitDiffAvailability(file) : GitDiffAvailability::unknown,
                                           directHTML);
}

void DocumentArea::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    resumeWhenShown();
}

// Only sets a flag that resumeWhenShown tests, so it has no effect on a page that has already
// resumed.
void DocumentArea::holdPage()
{
    m_pageHeld = true;
}

// Sets both flags, so a held document always implies a held page. releasePage depends on that: it
// tests m_pageHeld alone and clears the two together.
void DocumentArea::holdDocument()
{
    m_pageHeld = true;
    m_documentHeld = true;
}

// Does nothing when no hold is set, so a repeated release is harmless. The flags must be cleared
// before resumeWhenShown, which returns early while the document is held.
void DocumentArea::releasePage()
{
    if (!m_pageHeld)
        return;
    m_pageHeld = false;
    m_documentHeld = false;
    // The bar is hidden, not deleted; a later offerToLoad shows the same one again.
    if (m_loadOffer)
        m_loadOffer->hide();
    // In sight already (the selected tab of a window just put together): the
    // file is read and watched now, before the window is next drawn, so that
    // a rename made as it shows is followed.
    if (m_waitingToBeShown && m_fileDeferred && isVisible())
        openInitialFile();
    resumeWhenShown();
}

// Applies only to a held area. The bar is built on the first call and reused afterwards, and its
// button is wired straight to releasePage.
void DocumentArea::offerToLoad()
{
    if (!m_pageHeld)
        return;
    if (!m_loadOffer) {
        m_loadOffer = new QWidget(this);
        auto *row = new QHBoxLayout(m_loadOffer);
        row->setContentsMargins(12, 8, 12, 8);
        auto *note = new QLabel(localized("restore.notLoaded.note"), m_loadOffer);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        auto *load = new QPushButton(localized("restore.notLoaded.load"), m_loadOffer);
        load->setObjectName(QStringLiteral("loadDocument"));
        connect(load, &QPushButton::clicked, this, &DocumentArea::releasePage);
        row->addWidget(note, 1);
        row->addWidget(load);
        // A bar over the empty page, which keeps the rest of the height.
        auto *column = static_cast<QVBoxLayout *>(layout());
        // The cast above relies on the constructor having installed a QVBoxLayout. Index 0 puts
        // the bar over the content view, and stretch 0 against 1 gives the spare height to the
        // view.
        column->insertWidget(0, m_loadOffer, 0);
        column->setStretchFactor(m_contentView, 1);
    }
    m_loadOffer->show();
}

// Clears the deferral first, so the callers that test m_fileDeferred open the initial file at most
// once.
void DocumentArea::openInitialFile()
{
    m_fileDeferred = false;
    m_store.openFile(m_initialPath);
    // Links resolve against the repository's tracked files: have them ready.
    if (m_services.gitFileIndex)
        m_services.gitFileIndex->warm(m_initialPath);
}

// Queues the resume and does not perform it. The conditions are tested here to avoid a needless
// timer and again when it fires, since the area may have been hidden, held or resumed in between.
// Several queued turns do no harm: the first to resume clears m_waitingToBeShown and the rest
// return.
void DocumentArea::resumeWhenShown()
{
    if (!m_waitingToBeShown || m_documentHeld)
        return;
    // On the next turn, and only if still shown: a window put together from
    // several tabs at once shows each for a moment before its selected one.
    QTimer::singleShot(0, this, [this] {
        if (!m_waitingToBeShown || m_documentHeld || !isVisible())
            return;
        // In sight: the file is read and watched (a rename is followed)
        // even while the page waits.
        if (m_fileDeferred)
            openInitialFile();
        // m_waitingToBeShown stays true here, which is what lets releasePage resume the page
        // later.
        if (m_pageHeld)
            return;
        m_waitingToBeShown = false;
        m_contentView->surfaceStack().resume();
    });
}

void DocumentArea::closeEvent(QCloseEvent *event)
{
    m_store.close();
    event->accept();
}

// A listed folder comes first, then the store's pending path, then the initial path. Only the last
// component is shown: /home/x/notes.md gives notes.md. Callers change the intent or the store
// first, because the title is read back from them.
void DocumentArea::updateTitle()
{
    // A listed folder names the window while it shows.
    const QString shown = presentedFolder().value_or(m_store.pendingPath().value_or(m_initialPath));
    setWindowTitle(displayedFileName(QFileInfo(shown).fileName()));
}

// Coming back from a folder listing to the same file only changes what is presented: nothing is
// reopened and no history entry is added. Otherwise an entry is added only if showFile really
// changed the file, so choosing the current file twice leaves one entry.
void DocumentArea::switchFile(const QString &path)
{
    // The file already shown comes back from a folder listing.
    if (m_intent->target().isFolder() && pathKey(path) == pathKey(m_store.pendingPath().value_or(m_initialPath))) {
        m_intent->present(PreviewTarget::file());
        updateTitle();
        return;
    }
    if (showFile(path))
        recordHistory();
}

void DocumentArea::presentFolder(const QString &folder)
{
    m_intent->present(PreviewTarget::folder(folder));
    updateTitle();
}

std::optional<QString> DocumentArea::presentedFolder() const
{
    const PreviewTarget target = m_intent->target();
    return target.isFolder() ? std::optional<QString>(target.folderPath()) : std::nullopt;
}

// Reads the path back from the store, so it has to run after the switch it records. While the
// initial file is still deferred, the fallback supplies its path.
void DocumentArea::recordHistory()
{
    const QString file = m_store.pendingPath().value_or(m_initialPath);
    m_history.push(HistoryEntry{QFileInfo(file).absolutePath(), file, HistoryPresentation::file(file)});
}

// With a host, the host steps its own history and m_history is left where it is. On its own, the
// area moves through m_history and calls showFile, not switchFile, so that a step back or forward
// is not recorded as a new visit.
void DocumentArea::navigateHistory(int offset)
{
    if (m_host) {
        m_host->stepHistory(offset);
        return;
    }
    const std::optional<HistoryEntry> entry = m_history.move(offset);
    if (!entry || !entry->file)
        return;
    // Whether the file is still there is asked off the main thread.
    const QString file = *entry->file;
    PathLookup::kindsOf(
        {file}, this,
        [this, file](const QList<PathLookup::Answer> &answers) {
            // value(0) yields a default answer instead of reading out of range if the list is
            // empty.
            if (answers.value(0).kind == PathKind::file)
                showFile(file);
        },
        PathLookup::bound, m_store.fileReader());
}

// Returns false, with no signal and no reload, when the path has the same key as the current file.
// The caller uses the result to decide whether to record history.
bool DocumentArea::showFile(const QString &path)
{
    if (pathKey(path) == pathKey(m_store.pendingPath().value_or(m_initialPath)))
        return false;
    if (m_services.gitFileIndex)
        m_services.gitFileIndex->warm(path);
    // The old path and scroll position must be taken before openFile, after which the store's
    // pending path stands for the new file.
    const QString from = m_store.pendingPath().value_or(m_initialPath);
    m_presenter->saveScrollPositionBeforeTransition();
    m_presenter->applyDisplayMode(
        ViewerDocumentPresenter::supportedDisplayMode(m_presenter->presentationMemory().displayMode(path), path));
    m_intent->present(PreviewTarget::file());
    // If the initial file was never read, this cancels its deferred opening; otherwise showing the
    // area later would open the initial file over this one.
    m_fileDeferred = false;
    m_store.openFile(path);
    m_presenter->beginPresentingDocument(path);
    // Sent once the store and the presenter have both been given the new file, so a listener that
    // queries the area gets the new state.
    emit fileSwitched(from, path);
    updateTitle();
    return true;
}

// Carries what is kept under the old path over to the new one: the presenter's state, the history
// entries and the command controller's record. Paths with equal keys count as the same file and
// need none of this.
void DocumentArea::handleRename(const QString &from, const QString &to)
{
    if (pathKey(from) == pathKey(to))
        return;
    m_presenter->migrate(from, to);
    m_history.renameOccurred(from, to);
    m_commands->noteRename(from, to);
    // A rename can change the extension, say a.md to a.txt, so the current mode is fitted again to
    // what the new name supports.
    m_presenter->applyDisplayMode(ViewerDocumentPresenter::supportedDisplayMode(m_store.displayMode(), to));
    emit fileRenamed(from, to);
    updateTitle();
}

// How a window closes is the host's decision. On its own the area closes itself, which also
// deletes it.
void DocumentArea::handleFileGone()
{
    if (m_host)
        m_host->closeWindow();
    else
        close();
}

void DocumentArea::handleContentReloaded()
{
    m_commands->syncJumpAvailability();
    refreshGitContext();
    emit contentReloaded();
}

// The diff is refreshed in any case; the index watch is updated only when there is both a status
// store and a watch. Once updated, the watch reports index changes to the diff presenter through
// the connection made in the constructor.
void DocumentArea::refreshGitContext()
{
    m_diffPresenter->refresh();
    if (!m_services.gitStatusStore || !m_indexWatch)
        return;
    // The index is watched so that a commit, a stage or a checkout moves the
    // diff too.
    const QString folder = QFileInfo(m_store.pendingPath().value_or(m_initialPath)).absolutePath();
    // The statuses arrive later, when the area may be gone. The guarded pointer is null by then,
    // and the callback does nothing.
    QPointer<DocumentArea> self(this);
    continueOnMainThread(
        m_services.gitStatusStore->statuses(folder, m_store.comparisonTarget(), GitStatusRefreshPolicy::always), this,
        [self](const GitStatusResult &result) {
            if (self && self->m_indexWatch)
                self->m_indexWatch->update(result.indexURL, result.referenceFiles);
        });
}

// togglingDiff is given the effective mode and a test for allowed modes; when it finds no mode to
// go to, nothing changes.
void DocumentArea::toggleDiff()
{
    const std::optional<ViewerDisplayMode> mode = togglingDiff(
        m_store.effectiveDisplayMode(), [this](ViewerDisplayMode m) { return capabilities().allowsMode(m); });
    if (!mode)
        return;
    m_presenter->setDisplayMode(*mode);
    // Read back from the store after the change instead of taken from the requested mode, so the
    // mode that took effect is the one remembered.
    m_presenter->presentationMemory().showsDiff = showsDiff(m_store.displayMode());
}

void DocumentArea::installShortcuts()
{
    // The document commands' keys belong to the window's menu bar, which
    // tests their conditions; rotating a PDF has no menu item.
    auto *rotate = new QShortcut(this);
    rotate->setKeys(CommandTable::row(Command::rotateClockwise).windowKeys);
    // Works wherever the focus is within the window, not just inside the area.
    rotate->setContext(Qt::WindowShortcut);
    connect(rotate, &QShortcut::activated, this, [this] { m_presenter->rotate(90); });
}

void DocumentArea::followSurfaceReports()
{
    DocumentSurfaceStack &stack = m_contentView->surfaceStack();
    const ViewerRenderer *renderer = &stack.webView().renderer();
    // A page report names the file it belongs to, and one without a path is not recorded. The PDF
    // report below carries no path, so the current file is used for it.
    connect(renderer, &ViewerRenderer::zoomChanged, this, [this](double zoom, const std::optional<QString> &filePath) {
        if (filePath)
            m_presenter->recordZoomChange(zoom, *filePath);
    });
    // The coordinator is fetched inside the handler, so it is not built until a link is first
    // used.
    connect(renderer, &ViewerRenderer::referenceActivated, this,
            [this](const QString &reference, OpenDisposition disposition) {
                referenceCoordinator().handleOpenReference(reference, disposition);
            });
    connect(renderer, &ViewerRenderer::referenceContextMenuRequested, this,
            [this](const QString &reference) { referenceCoordinator().handleContextMenu(reference); });
    connect(renderer, &ViewerRenderer::reloadRequested, this, [this] { m_store.loadContent(true); });
    connect(&stack, &DocumentSurfaceStack::pdfZoomChanged, this, [this](double zoom) {
        m_presenter->recordZoomChange(zoom, m_store.pendingPath().value_or(m_initialPath));
    });
    connect(&stack, &DocumentSurfaceStack::pdfRotationRequested, this,
            [this](int degrees) { m_presenter->rotate(degrees); });
}

void DocumentArea::loadMoreLines(std::function<void(const std::optional<LoadMoreLinesResult> &)> reply)
{
    continueOnMainThread(m_store.loadMoreLines(), this,
                         [reply](const std::optional<LoadMoreLinesResult> &result) { reply(result); });
}

// A link goes to one of three places: this area, wherever the host puts it, or a new window when
// there is no host. For guide.md#setup, path is guide.md and fragment is setup; an empty fragment
// reveals nothing.
void DocumentArea::openReference(const QString &path, const QString &fragment, OpenDisposition disposition)
{
    // switchFile does nothing for a link into the file already shown, but the path check below
    // still holds, so the heading is revealed without a new history entry.
    if (disposition == OpenDisposition::currentTab) {
        switchFile(path);
        // In this window the heading is shown once its document is; Back
        // then returns to the file of the link, as from any file opened here.
        if (!fragment.isEmpty() && pathKey(m_store.pendingPath().value_or(m_initialPath)) == pathKey(path))
            m_presenter->revealFragment(path, fragment);
        return;
    }
    // Elsewhere the window that shows the file shows the heading.
    if (m_host) {
        m_host->openElsewhere(path, disposition, fragment);
        return;
    }
    // This window has no tabs: every other place is a window of its own.
    auto *window = new DocumentArea(path, m_services);
    // The new area has neither parent nor host, so it is a window of its own that is deleted when
    // closed. It shares this area's services but has its own store and history.
    window->show();
    if (!fragment.isEmpty())
        window->m_presenter->revealFragment(path, fragment);
}

// Made on the first call and kept for the life of the area, so the returned reference stays valid
// as long as the area does.
ReferenceResolutionCoordinator &DocumentArea::referenceCoordinator()
{
    if (m_referenceCoordinator)
        return *m_referenceCoordinator;
    const std::shared_ptr<GitFileIndexing> index = m_services.gitFileIndex;
    m_referenceCoordinator = std::make_unique<ReferenceResolutionCoordinator>(
        index, TrackedPathResolver(m_store.fileReader(), index), static_cast<ReferenceResolutionHost &>(*this));
    return *m_referenceCoordinator;
}

ReferenceMenuPresenter &DocumentArea::referenceMenu()
{
    if (!m_referenceMenu)
        m_referenceMenu = std::make_unique<ReferenceMenuPresenter>(static_cast<ReferenceMenuHost &>(*this));
    return *m_referenceMenu;
}

// Links are resolved from the current file, so the base moves with each switch. It always has a
// value here, although the interface allows none.
std::optional<QString> DocumentArea::referenceBase() const
{
    return m_store.pendingPath().value_or(m_initialPath);
}

void DocumentArea::openWebAddress(const QUrl &url)
{
    Desktop::openWebAddress(url);
}

void DocumentArea::presentMissingReference(const QString &path)
{
    FileNotFoundUI::present(path, this);
}

void DocumentArea::presentReferenceMenu(const QUrl &url, bool isExternal)
{
    // popup returns at once, unlike exec, so the menu has to live on the heap beyond this call.
    // Deleting on close keeps menus from piling up under the area.
    QMenu *menu = ReferenceContextMenu::makeMenu(url, isExternal, &referenceMenu(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

// The host's answer is used when there is one. Otherwise the path is made relative to the
// document's folder: for /a/docs/x.md the base is /a/docs.
std::optional<QString> DocumentArea::relativePathForCopy(const QString &path) const
{
    if (m_host)
        return m_host->relativePathForCopy(path);
    // On its own the view knows no repository: the document's folder.
    const QString document = m_store.pendingPath().value_or(m_initialPath);
    return PathRelativizer::relativePath(path, QFileInfo(document).absolutePath());
}

void DocumentArea::revealInFileManager(const QString &path)
{
    Desktop::revealInFileManager(path);
}

void DocumentArea::documentZoomChanged(double zoom)
{
    m_store.setZoom(zoom);
}

void DocumentArea::scrollPositionSaved(double position, const QString &path, ViewerBridge::ViewMode mode)
{
    // The command controller is given this host before the presenter is built, so the pointer can
    // still be null at this point.
    if (m_presenter)
        m_presenter->applySavedScrollPositionToLiveValue(position, path, mode);
}

bool DocumentArea::canSelect(ViewerDisplayMode mode) const
{
    return capabilities().allowsMode(mode);
}

void DocumentArea::refreshToolbar()
{
    m_commands->syncJumpAvailability();
}

void DocumentArea::refreshDiff()
{
    // The diff presenter is built after the presenter that calls this, so a refresh asked for
    // during construction finds none yet and is dropped. The constructor presents the document
    // only after both exist.
    if (m_diffPresenter)
        m_diffPresenter->refresh();
}

void DocumentArea::refreshGitStatuses()
{
    refreshGitContext();
}

std::optional<QString> DocumentArea::diffedFile() const
{
    return m_store.pendingPath().value_or(m_initialPath);
}

// m_host is used untested because the constructor gives the content view this object as its host
// only when m_host is set.
QWidget *DocumentArea::makeFolderListing(const QString &folder, const ViewerContentState &document)
{
    return m_host->makeFolderListing(folder, document);
}

void DocumentArea::resolveReferences(const QStringList &references,
                                     std::function<void(const QMap<QString, QString> &)> reply)
{
    referenceCoordinator().resolveReferences(references, std::move(reply));
}

} // namespace tandro
