/*
 * Finds out what each path is by an asynchronous look-up, then hands it to the window manager with
 * a disposition and an anchor window. Plain lists are looked up together and opened in order from
 * one answer; files opened as tabs go one by one, each started from the answer to the one before.
 * Opens from a blank tab share one queue, since the first may replace that tab and the next must
 * land in its successor. Windows may close during a look-up, so they are held weakly and followed
 * again when used.
 */
#include "tandro/App/DocumentOpener.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileType.h"
#include "tandro/App/MainWindow.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Sidebar/FileListModel.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

namespace tandro {

// One path to open and how.
struct DocumentOpener::Request {
    QString path;
    CLIOpenOptions options;
    OpenDisposition disposition = OpenDisposition::currentTab;
    // The window may close during the look-up; this then reads as null and the open goes on
    // without an anchor.
    QPointer<ViewerDocumentWindow> anchor;
    bool focusesContent = false;
    // False for files opened as tabs: a folder among them is passed over without an alert.
    bool allowsFolders = true;
    bool prefersExistingWindow = false;
};

// Paths opened one after another.
struct DocumentOpener::Sequence {
    QStringList paths;
    CLIOpenOptions options;
    OpenDisposition disposition = OpenDisposition::currentTab;
    bool focusesContent = false;
    std::function<void()> done;
};

// Files opened as tabs next to a window.
struct DocumentOpener::TabsRun {
    QStringList paths;
    // Moved on before the open starts, so the step run from its answer takes the following path.
    qsizetype next = 0;
    QPointer<ViewerDocumentWindow> anchor;
    // The first file that did open, not simply `paths[0]`: when that one is missing, it is the
    // next file's window.
    QPointer<ViewerDocumentWindow> first;
    std::function<void()> finished;
};

namespace {

// The window standing in for `window` now: a blank tab that gave way to a
// document is followed to the window that took its place.
ViewerDocumentWindow *following(ViewerDocumentWindow *window)
{
    // With A replaced by B and B by C, A gives C in two hops. The bound ends the walk even if the
    // links formed a ring.
    for (int hops = 0; window && window->replacement && hops < 16; ++hops)
        window = window->replacement;
    return window;
}

// Null is no blank tab, so an anchor that has closed may be passed.
bool isBlankTab(const ViewerDocumentWindow *window)
{
    return window && dynamic_cast<const ManagedBlankTab *>(window->controller());
}

} // namespace

DocumentOpener::DocumentOpener(ViewerWindowManager &windowManager, QObject *parent)
    : QObject(parent), m_windowManager(windowManager)
{}

DocumentOpener::~DocumentOpener() = default;

// Calls `done` for every kind of answer, with null when no viewer came of it. The queue and the
// tab run move on only through that call, so a failure must reach it too.
void DocumentOpener::openOne(const Request &request, std::function<void(ManagedViewerWindow *)> done)
{
    ++m_running;
    PathLookup::kindsOf({request.path}, this,
                        [this, request, done = std::move(done)](const QList<PathLookup::Answer> &answers) {
                            --m_running;
                            const PathKind kind = answers.value(0).kind;
                            ManagedViewerWindow *shown = openLookedUp(request, kind);
                            // `openLookedUp` stays silent about these two kinds, so that a
                            // sequence can gather its refused paths into one alert; a single path
                            // is refused here.
                            if (kind == PathKind::notOpenable || kind == PathKind::unanswered)
                                refuse({request.path}, kind);
                            done(shown);
                        });
}

// Null means no viewer window, not always a failure: a folder may have opened. Missing paths are
// reported here, refused kinds are left to the caller.
ManagedViewerWindow *DocumentOpener::openLookedUp(const Request &request, PathKind kind)
{
    ViewerDocumentWindow *anchor = request.anchor;
    switch (kind) {
    case PathKind::gone:
        m_windowManager.presentMissingFile(request.path);
        return nullptr;
    case PathKind::notOpenable:
    case PathKind::unanswered:
        return nullptr;
    case PathKind::folder:
        if (request.allowsFolders &&
            m_windowManager.openFolder(request.path, request.options, request.disposition, anchor))
            dismissPlaceholder();
        return nullptr;
    case PathKind::file:
        break;
    }
    // A window already showing the file comes forward rather than a tab
    // next to the anchor.
    if (request.prefersExistingWindow && m_windowManager.hasReusableWindow(request.path))
        anchor = nullptr;
    // Only an open meant for the current tab may take over the placeholder; with a new window or
    // tab it is left to `dismissPlaceholder`.
    if (!anchor && request.disposition == OpenDisposition::currentTab)
        anchor = pristinePlaceholder();
    ManagedViewerWindow *shown = m_windowManager.openViewer(request.path, request.options, request.disposition, anchor,
                                                            NewTabPlacement::end, false);
    // A failed open keeps the placeholder, so the blank tab stays there for the next one.
    if (shown) {
        dismissPlaceholder();
        if (request.focusesContent) {
            if (auto *viewer = dynamic_cast<ViewerWindowController *>(shown))
                viewer->documentArea().documentCommands().renderer().focusSurface();
        }
    }
    return shown;
}

void DocumentOpener::refuse(const QStringList &paths, PathKind kind)
{
    // Callers may pass whatever they gathered; an empty list shows no alert.
    if (paths.isEmpty())
        return;
    const bool unanswered = kind == PathKind::unanswered;
    qCWarning(lcCLIRequests) << "not opening" << paths
                             << (unanswered ? ": no answer from its file system" : ": not a file or folder");
    FileNotFoundUI::showNotOpened(paths,
                                  unanswered ? FileNotFoundUI::NotOpenedReason::notAnswering
                                             : FileNotFoundUI::NotOpenedReason::notFileOrFolder,
                                  MainWindow::documentWindow());
}

void DocumentOpener::openPaths(const QStringList &paths, const CLIOpenOptions &options)
{
    // The tool sends absolute paths; any other is refused by the look-up.
    openSequentially(paths, options,
                     options.opensInNewWindow ? OpenDisposition::newWindow : OpenDisposition::currentTab, true);
}

// All paths share the options and the disposition. An empty list returns at once, and `done` is
// not called.
void DocumentOpener::openSequentially(const QStringList &paths, const CLIOpenOptions &options,
                                      OpenDisposition disposition, bool focusesContent, std::function<void()> done)
{
    if (paths.isEmpty())
        return;
    auto sequence = std::make_shared<Sequence>();
    sequence->paths = paths;
    sequence->options = options;
    sequence->disposition = disposition;
    sequence->focusesContent = focusesContent;
    sequence->done = std::move(done);
    runSequence(sequence);
}

void DocumentOpener::runSequence(std::shared_ptr<Sequence> sequence)
{
    // Every path is looked up at once, so that one on a mount that does not
    // answer holds the others up no longer than the bound.
    ++m_running;
    PathLookup::kindsOf(sequence->paths, this, [this, sequence](const QList<PathLookup::Answer> &answers) {
        --m_running;
        QStringList notOpenable;
        QStringList unanswered;
        // Answers are paired with paths by index. Given a file, a path without an answer and a
        // second file, both files open and one alert then names the other path.
        for (qsizetype i = 0; i < sequence->paths.size(); ++i) {
            Request request;
            request.path = sequence->paths[i];
            request.options = sequence->options;
            request.disposition = sequence->disposition;
            request.focusesContent = sequence->focusesContent;
            // A missing file is reported by the window manager; the rest still open.
            const PathKind kind = answers[i].kind;
            // The first file to open may take the placeholder, which is then forgotten; the later
            // ones go without an anchor.
            openLookedUp(request, kind);
            if (kind == PathKind::notOpenable)
                notOpenable.append(request.path);
            else if (kind == PathKind::unanswered)
                unanswered.append(request.path);
        }
        // After the windows came forward, so that the alerts are in front.
        refuse(notOpenable, PathKind::notOpenable);
        refuse(unanswered, PathKind::unanswered);
        if (sequence->done)
            sequence->done();
    });
}

// With a blank tab in front the open goes through the queue; otherwise `window` is null and it
// starts at once without an anchor.
void DocumentOpener::openFromInterface(const QString &path, bool focusesContent, bool prefersExistingWindow)
{
    BlankTabWindowController *blank = MainWindow::blankTab();
    QPointer<ViewerDocumentWindow> window = blank ? blank->documentWindow() : nullptr;
    enqueueBlankTabOpen(window,
                        [this, path, window, focusesContent, prefersExistingWindow](std::function<void()> finished) {
                            Request request;
                            request.path = path;
                            // Worked out when the operation's turn comes, not when it was queued.
                            // After two quick choices in one blank tab, the first document
                            // replaces the tab and the second follows the link to that document's
                            // window.
                            request.anchor = following(window);
                            request.focusesContent = focusesContent;
                            request.prefersExistingWindow = prefersExistingWindow;
                            openOne(request, [finished](ManagedViewerWindow *) { finished(); });
                        });
}

void DocumentOpener::openInTabs(const QStringList &paths, ViewerDocumentWindow *window)
{
    if (paths.isEmpty())
        return;
    QPointer<ViewerDocumentWindow> from = window;
    enqueueBlankTabOpen(window, [this, paths, from](std::function<void()> finished) {
        auto run = std::make_shared<TabsRun>();
        run->paths = paths;
        run->anchor = following(from);
        run->finished = std::move(finished);
        openTabsStep(run);
    });
}

// Opens one path and calls itself from the answer until the paths run out, so that each step knows
// where the first file landed before placing the next.
void DocumentOpener::openTabsStep(std::shared_ptr<TabsRun> run)
{
    if (run->next >= run->paths.size()) {
        // The first file is the tab in view.
        if (TabGroupWindow *group = run->first ? TabGroupWindow::groupOf(run->first) : nullptr)
            group->selectWindow(run->first);
        run->finished();
        return;
    }
    // Taken before the open, to tell a window made for this file from one already there. The
    // pointers are only compared.
    QSet<ViewerWindowControlling *> before;
    for (ViewerWindowControlling *controller : m_windowManager.allControllers())
        before.insert(controller);
    ViewerDocumentWindow *anchor = following(run->anchor);
    Request request;
    request.path = run->paths[run->next++];
    // Opening a, b and c from a blank tab puts a in its place and b and c in new tabs beside a. If
    // a is missing the tab is still blank, and b fills it.
    request.disposition = isBlankTab(anchor) ? OpenDisposition::currentTab : OpenDisposition::newTab;
    request.anchor = anchor;
    request.allowsFolders = false;
    openOne(request,
            [this, run, before, anchor = QPointer<ViewerDocumentWindow>(anchor)](ManagedViewerWindow *controller) {
                ViewerDocumentWindow *window = controller ? controller->documentWindow() : nullptr;
                // Only the first window shown can move the anchor, so a window reused for a later
                // file does not pull the rest elsewhere. A path that failed changes nothing here.
                if (window && !run->first) {
                    run->first = window;
                    if (!before.contains(controller)) {
                        run->anchor = window;
                    } else {
                        // A window reused from elsewhere anchors the rest only when
                        // it is in the anchor's own tab window.
                        TabGroupWindow *group = anchor ? TabGroupWindow::groupOf(anchor) : nullptr;
                        // An anchor outside any tab window matches only itself; one that has
                        // closed matches nothing, and the run keeps the anchor it had.
                        if (group ? group == TabGroupWindow::groupOf(window) : window == anchor)
                            run->anchor = window;
                    }
                    if (TabGroupWindow *group = TabGroupWindow::groupOf(window))
                        group->selectWindow(window);
                }
                openTabsStep(run);
            });
}

// A queued operation must call the callback it is given once it is done, or those behind it never
// start.
void DocumentOpener::enqueueBlankTabOpen(ViewerDocumentWindow *window, Operation operation)
{
    // A replaced window still counts: earlier opens from it may be waiting, and this one must not
    // overtake them.
    const bool chained = window && (isBlankTab(window) || window->replacement);
    if (!chained) {
        operation([] {});
        return;
    }
    m_chain.push_back(std::move(operation));
    // When an operation is under way, its callback gets to this one in turn.
    if (!m_chainRunning)
        runNextChained();
}

void DocumentOpener::runNextChained()
{
    if (m_chain.empty()) {
        m_chainRunning = false;
        return;
    }
    // Set before the operation runs, so that an open queued from inside it waits instead of
    // starting a second chain.
    m_chainRunning = true;
    Operation operation = std::move(m_chain.front());
    m_chain.pop_front();
    // The callback may come after the opener is gone, and then does nothing.
    QPointer<DocumentOpener> self(this);
    operation([self] {
        if (self)
            self->runNextChained();
    });
}

// Starts in the folder of the file in front, else in the one a blank tab lists, else at home: for
// /data/notes/a.md that is /data/notes. A viewer without a file goes straight to home.
void DocumentOpener::presentOpenPanel()
{
    ViewerWindowController *viewer = MainWindow::viewerWindow();
    BlankTabWindowController *blank = MainWindow::blankTab();
    QString folder;
    if (viewer) {
        if (const std::optional<QString> file = viewer->currentFilePath())
            folder = QFileInfo(*file).absolutePath();
    } else if (blank && blank->sidebar()) {
        folder = blank->sidebar()->fileListModel().currentDirectory();
    }
    if (folder.isEmpty()) {
        showOpenPanel(QDir::homePath());
        return;
    }
    // The folder of the shown file may be on a mount that no longer
    // answers: asked off the main thread, home when it is no folder now.
    PathLookup::kindsOf({folder}, this, [this, folder](const QList<PathLookup::Answer> &answers) {
        showOpenPanel(answers.value(0).kind == PathKind::folder ? folder : QDir::homePath());
    });
}

void DocumentOpener::showOpenPanel(const QString &folder)
{
    // Asked for here, not passed in, as the window in front may have changed during the folder's
    // look-up.
    BlankTabWindowController *blank = MainWindow::blankTab();
    // Free-standing, not over a window: the windows stay usable meanwhile.
    auto *dialog = new QFileDialog(nullptr, localized("open.windowTitle"), folder);
    // No parent owns the dialog, so it has to delete itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::NonModal);
    // The files the viewer knows first; the list of their names stays out
    // of the filter's title, which it would make wider than the dialog.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // Qt reads the patterns between the parentheses, split at spaces: *.a and *.b make a filter
    // ending in (*.a *.b).
    dialog->setNameFilters({localized("open.filter.documents") + QStringLiteral(" (") +
                                FileType::namePatterns().join(QLatin1Char(' ')) + QLatin1Char(')'),
                            localized("open.filter.all") + QStringLiteral(" (*)")});
    m_openPanel = dialog;
    QPointer<ViewerDocumentWindow> blankWindow = blank ? blank->documentWindow() : nullptr;
    // A null `blankWindow` cannot tell a blank tab closed meanwhile from there having been none.
    // The first case opens nothing, the second opens the files in sequence.
    const bool overBlankTab = blank != nullptr;
    QPointer<DocumentOpener> self(this);
    connect(dialog, &QFileDialog::filesSelected, dialog, [self, blankWindow, overBlankTab](const QStringList &files) {
        if (!self || files.isEmpty())
            return;
        if (overBlankTab) {
            // Nothing when the tab closed while the dialog was up.
            if (blankWindow)
                self->openInTabs(files, blankWindow);
            return;
        }
        self->openSequentially(files, {}, OpenDisposition::currentTab, false);
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Gives the placeholder only while it is unused: still blank, listing no folder, alone in its tab
// window, with no other tab window visible.
ViewerDocumentWindow *DocumentOpener::pristinePlaceholder() const
{
    ViewerDocumentWindow *placeholder = m_placeholder;
    auto *blank = placeholder ? dynamic_cast<ManagedBlankTab *>(placeholder->controller()) : nullptr;
    TabGroupWindow *group = placeholder ? TabGroupWindow::groupOf(placeholder) : nullptr;
    if (!blank || blank->presentedFolder() || !group || group->count() != 1)
        return nullptr;
    for (TabGroupWindow *other : TabGroupWindow::orderedWindows()) {
        if (other != group && other->isVisible())
            return nullptr;
    }
    return placeholder;
}

void DocumentOpener::dismissPlaceholder()
{
    ViewerDocumentWindow *placeholder = m_placeholder;
    // Forgotten before anything else, so it is considered for one successful open only, whether or
    // not it closes.
    m_placeholder = nullptr;
    if (!placeholder || !isBlankTab(placeholder))
        return;
    TabGroupWindow *group = TabGroupWindow::groupOf(placeholder);
    // Untouched: alone in its tab window, listing nothing.
    auto *blank = dynamic_cast<ManagedBlankTab *>(placeholder->controller());
    // A document opened as a tab beside it makes the count 2, and the blank tab stays; one opened
    // in another tab window leaves it at 1, and it closes.
    if (group && group->count() == 1 && blank && !blank->presentedFolder())
        placeholder->closeWindow();
}

} // namespace tandro
