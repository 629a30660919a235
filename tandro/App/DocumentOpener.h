#pragma once

#include "TandroKit/Files/PathLookup.h"
#include "TandroKit/Page/OpenDisposition.h"
#include "TandroKit/Requests/CLIOpenOptions.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace tandro {

class ManagedViewerWindow;
class ViewerDocumentWindow;
class ViewerWindowManager;

// The one way files and folders reach the windows from outside a window:
// the command line, files handed over by the desktop, the open dialog, drops,
// and opens asked for by menus, panels and quick open. What a path is (a
// folder, a file, gone, neither, or on a file system that does not answer)
// is asked off the main thread with a bound (`PathLookup`): a folder becomes
// a tab listing it, a file goes to the window manager, which reuses or makes
// its window, a gone path brings the missing-file alert, and the rest are
// refused with why. Several paths open strictly one after another.
// Opens aimed at a blank tab wait for each other, so the tab is replaced
// once and the next file follows the window that took its place. Main
// thread only.
class DocumentOpener final : public QObject {
    Q_OBJECT

public:
    explicit DocumentOpener(ViewerWindowManager &windowManager, QObject *parent = nullptr);
    ~DocumentOpener() override;

    // From the command line: new windows when the options ask for one, else
    // current-tab requests; the document takes the keyboard.
    void openPaths(const QStringList &paths, const CLIOpenOptions &options);
    // The open dialog: several files at once, starting in the folder of the
    // main window's file, else the folder a blank tab's sidebar shows, else
    // home. Over a blank tab the files open as tabs in its place.
    void presentOpenPanel();
    // Opens the paths one after another, each once the one before is open;
    // `done` (optional) follows the last. An empty list starts nothing.
    void openSequentially(const QStringList &paths, const CLIOpenOptions &options, OpenDisposition disposition,
                          bool focusesContent, std::function<void()> done = {});
    // From a menu, a panel or quick open: a current-tab request from the
    // main window when it is a blank tab; with `prefersExistingWindow` a
    // window already showing the file comes forward instead.
    void openFromInterface(const QString &path, bool focusesContent, bool prefersExistingWindow);
    // Drops, and the open dialog over a blank tab: files as tabs next to
    // `window` (in its place when it is a blank tab), the first one selected
    // afterwards; folders are skipped.
    void openInTabs(const QStringList &paths, ViewerDocumentWindow *window);

    // The blank tab a start with nothing to show opened: while it is the
    // only window and untouched, the first file opened from outside takes
    // its place, and anything else opened from outside closes it.
    void setLaunchPlaceholder(ViewerDocumentWindow *placeholder) { m_placeholder = placeholder; }

    // Whether no open is under way (for tests).
    bool isIdle() const { return m_running == 0; }

    // The open dialog shown last, while it is up (for tests).
    QWidget *openPanel() const { return m_openPanel; }

private:
    struct Request;
    struct Sequence;
    struct TabsRun;
    using Operation = std::function<void(std::function<void()> finished)>;

    void openOne(const Request &request, std::function<void(ManagedViewerWindow *)> done);
    // Opens a path whose kind is known; none when nothing was shown.
    ManagedViewerWindow *openLookedUp(const Request &request, PathKind kind);
    // Tells the user why `paths` were not opened.
    static void refuse(const QStringList &paths, PathKind kind);
    void runSequence(std::shared_ptr<Sequence> sequence);
    void showOpenPanel(const QString &folder);
    void enqueueBlankTabOpen(ViewerDocumentWindow *window, Operation operation);
    void runNextChained();
    void openTabsStep(std::shared_ptr<TabsRun> run);
    ViewerDocumentWindow *pristinePlaceholder() const;
    void dismissPlaceholder();

    ViewerWindowManager &m_windowManager;
    std::deque<Operation> m_chain;
    bool m_chainRunning = false;
    int m_running = 0;
    QPointer<ViewerDocumentWindow> m_placeholder;
    QPointer<QWidget> m_openPanel;
};

} // namespace tandro
