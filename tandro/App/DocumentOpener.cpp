#include "tandro/App/DocumentOpener.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/FileType.h"
#include "tandro/App/MainWindow.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/FileListModel.h"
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
    QPointer<ViewerDocumentWindow> anchor;
    bool focusesContent = false;
    bool allowsFolders = true;
    bool prefersExistingWindow = false;
};

// Paths opened one after another.
struct DocumentOpener::Sequence {
    QStringList paths;
    qsizetype next = 0;
    CLIOpenOptions options;
    OpenDisposition disposition = OpenDisposition::currentTab;
    bool focusesContent = false;
    std::function<void()> done;
};

// Files opened as tabs next to a window.
struct DocumentOpener::TabsRun {
    QStringList paths;
    qsizetype next = 0;
    QPointer<ViewerDocumentWindow> anchor;
    QPointer<ViewerDocumentWindow> first;
    std::function<void()> finished;
};

namespace {

// The window standing in for `window` now: a blank tab that gave way to a
// document is followed to the window that took its place.
ViewerDocumentWindow *following(ViewerDocumentWindow *window)
{
    for (int hops = 0; window && window->replacement && hops < 16; ++hops)
        window = window->replacement;
    return window;
}

bool isBlankTab(const ViewerDocumentWindow *window)
{
    return window && dynamic_cast<const ManagedBlankTab *>(window->controller());
}

} // namespace

DocumentOpener::DocumentOpener(ViewerWindowManager &windowManager, std::shared_ptr<const FileReading> fileReader,
                               QObject *parent)
    : QObject(parent), m_windowManager(windowManager),
      m_fileReader(fileReader ? std::move(fileReader) : DirectoryLister::fileReader())
{}

DocumentOpener::~DocumentOpener() = default;

void DocumentOpener::openOne(const Request &request, std::function<void(ManagedViewerWindow *)> done)
{
    ++m_running;
    enum class Kind { file, folder, gone };
    // Asked with the name's own bytes: it need not be UTF-8.
    QFuture<Kind> kind = withBlockingWork(WorkPriority::utility, [reader = m_fileReader, path = request.path] {
        if (reader->directoryExists(path))
            return Kind::folder;
        return reader->fileExists(path) ? Kind::file : Kind::gone;
    });
    continueOnMainThread(kind, this, [this, request, done = std::move(done)](Kind found) {
        --m_running;
        ManagedViewerWindow *shown = nullptr;
        ViewerDocumentWindow *anchor = request.anchor;
        if (found == Kind::gone) {
            m_windowManager.presentMissingFile(request.path);
            done(nullptr);
            return;
        }
        if (found == Kind::folder) {
            if (request.allowsFolders &&
                m_windowManager.openFolder(request.path, request.options, request.disposition, anchor))
                dismissPlaceholder();
            done(nullptr);
            return;
        }
        // A window already showing the file comes forward rather than a tab
        // next to the anchor.
        if (request.prefersExistingWindow && m_windowManager.hasReusableWindow(request.path))
            anchor = nullptr;
        if (!anchor && request.disposition == OpenDisposition::currentTab)
            anchor = pristinePlaceholder();
        shown = m_windowManager.openViewer(request.path, request.options, request.disposition, anchor,
                                           NewTabPlacement::end, false);
        if (shown) {
            dismissPlaceholder();
            if (request.focusesContent) {
                if (auto *viewer = dynamic_cast<ViewerWindowController *>(shown))
                    viewer->documentArea().documentCommands().renderer().focusSurface();
            }
        }
        done(shown);
    });
}

void DocumentOpener::openPaths(const QStringList &paths, const CLIOpenOptions &options)
{
    QStringList absolute;
    for (const QString &path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    openSequentially(absolute, options,
                     options.opensInNewWindow ? OpenDisposition::newWindow : OpenDisposition::currentTab, true);
}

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
    if (sequence->next >= sequence->paths.size()) {
        if (sequence->done)
            sequence->done();
        return;
    }
    Request request;
    request.path = sequence->paths[sequence->next++];
    request.options = sequence->options;
    request.disposition = sequence->disposition;
    request.focusesContent = sequence->focusesContent;
    // A missing file is reported by the window manager; the rest still open.
    openOne(request, [this, sequence](ManagedViewerWindow *) { runSequence(sequence); });
}

void DocumentOpener::openFromInterface(const QString &path, bool focusesContent, bool prefersExistingWindow)
{
    BlankTabWindowController *blank = MainWindow::blankTab();
    QPointer<ViewerDocumentWindow> window = blank ? blank->documentWindow() : nullptr;
    enqueueBlankTabOpen(window,
                        [this, path, window, focusesContent, prefersExistingWindow](std::function<void()> finished) {
                            Request request;
                            request.path = path;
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

void DocumentOpener::openTabsStep(std::shared_ptr<TabsRun> run)
{
    if (run->next >= run->paths.size()) {
        // The first file is the tab in view.
        if (TabGroupWindow *group = run->first ? TabGroupWindow::groupOf(run->first) : nullptr)
            group->selectWindow(run->first);
        run->finished();
        return;
    }
    QSet<ViewerWindowControlling *> before;
    for (ViewerWindowControlling *controller : m_windowManager.allControllers())
        before.insert(controller);
    ViewerDocumentWindow *anchor = following(run->anchor);
    Request request;
    request.path = run->paths[run->next++];
    request.disposition = isBlankTab(anchor) ? OpenDisposition::currentTab : OpenDisposition::newTab;
    request.anchor = anchor;
    request.allowsFolders = false;
    openOne(request,
            [this, run, before, anchor = QPointer<ViewerDocumentWindow>(anchor)](ManagedViewerWindow *controller) {
                ViewerDocumentWindow *window = controller ? controller->documentWindow() : nullptr;
                if (window && !run->first) {
                    run->first = window;
                    if (!before.contains(controller)) {
                        run->anchor = window;
                    } else {
                        // A window reused from elsewhere anchors the rest only when
                        // it is in the anchor's own tab window.
                        TabGroupWindow *group = anchor ? TabGroupWindow::groupOf(anchor) : nullptr;
                        if (group ? group == TabGroupWindow::groupOf(window) : window == anchor)
                            run->anchor = window;
                    }
                    if (TabGroupWindow *group = TabGroupWindow::groupOf(window))
                        group->selectWindow(window);
                }
                openTabsStep(run);
            });
}

void DocumentOpener::enqueueBlankTabOpen(ViewerDocumentWindow *window, Operation operation)
{
    const bool chained = window && (isBlankTab(window) || window->replacement);
    if (!chained) {
        operation([] {});
        return;
    }
    m_chain.push_back(std::move(operation));
    if (!m_chainRunning)
        runNextChained();
}

void DocumentOpener::runNextChained()
{
    if (m_chain.empty()) {
        m_chainRunning = false;
        return;
    }
    m_chainRunning = true;
    Operation operation = std::move(m_chain.front());
    m_chain.pop_front();
    QPointer<DocumentOpener> self(this);
    operation([self] {
        if (self)
            self->runNextChained();
    });
}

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
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();

    // Free-standing, not over a window: the windows stay usable meanwhile.
    auto *dialog = new QFileDialog(nullptr, localized("open.windowTitle"), folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::NonModal);
    // The files the viewer knows first; the list of their names stays out
    // of the filter's title, which it would make wider than the dialog.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters({localized("open.filter.documents") + QStringLiteral(" (") +
                                FileType::namePatterns().join(QLatin1Char(' ')) + QLatin1Char(')'),
                            localized("open.filter.all") + QStringLiteral(" (*)")});
    m_openPanel = dialog;
    QPointer<ViewerDocumentWindow> blankWindow = blank ? blank->documentWindow() : nullptr;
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
    m_placeholder = nullptr;
    if (!placeholder || !isBlankTab(placeholder))
        return;
    TabGroupWindow *group = TabGroupWindow::groupOf(placeholder);
    // Untouched: alone in its tab window, listing nothing.
    auto *blank = dynamic_cast<ManagedBlankTab *>(placeholder->controller());
    if (group && group->count() == 1 && blank && !blank->presentedFolder())
        placeholder->closeWindow();
}

} // namespace tandro
