#include "tandro/App/SessionRestorer.h"

#include "tandro/App/FirstWindowReport.h"
#include "tandro/App/MainWindow.h"
#include "tandro/Desktop/Alert.h"
#include "tandro/Document/DocumentArea.h"

#include "TandroKit/Files/PathLookup.h"
#include "TandroKit/Files/SupportedFileResolver.h"
#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Session/SessionStore.h"
#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tandro/Windows/ViewerWindowSessionSync.h"
#include "tandro/Windows/WindowFrameStore.h"
#include "tandro/Windows/WindowPlacement.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tandro {

SessionRestorer::SessionRestorer(const SessionStore &sessionStore, ViewerWindowManager &windowManager,
                                 std::shared_ptr<const FileReading> fileReader, ResolveFileToOpen resolveFileToOpen,
                                 PresentFileNotFound presentFileNotFound, QObject *parent)
    : QObject(parent), m_sessionStore(sessionStore), m_windowManager(windowManager),
      m_fileReader(std::move(fileReader)), m_resolveFileToOpen(std::move(resolveFileToOpen)),
      m_presentFileNotFound(std::move(presentFileNotFound))
{
    if (!m_resolveFileToOpen) {
        m_resolveFileToOpen = [reader = DirectoryLister::fileReader()](const QString &root) {
            return SupportedFileResolver::resolveFileToOpen(root, *reader);
        };
    }
    if (!m_presentFileNotFound) {
        m_presentFileNotFound = [](const QString &path) {
            std::unique_ptr<QMessageBox> alert(FileNotFoundUI::makeAlert(path, false));
            alert->exec();
        };
    }
}

void SessionRestorer::captureSavedState()
{
    m_pathsToRestore = m_sessionStore.openFilePaths();
    m_layoutToRestore = m_sessionStore.savedLayout();
    m_activePathToRestore = m_sessionStore.activeFilePath();
    m_lastRestoreUnfinished = m_sessionStore.isRestoreUnderway();
}

void SessionRestorer::restoreLastSession(const CLIOpenOptions &options, std::function<void()> done)
{
    // Keyed once the check has resolved them off the main thread: a saved
    // path on a mount that does not answer is never resolved here.
    QList<Candidate> candidates;
    for (const QString &path : std::as_const(m_pathsToRestore))
        candidates.append({path, path});
    const SessionLayout layout = m_layoutToRestore.value_or(SessionLayout{});
    m_pathsToRestore.clear();
    m_layoutToRestore.reset();
    m_restored = std::move(done);
    if (candidates.isEmpty() && layout.groups.isEmpty()) {
        finishRestore();
        return;
    }
    QStringList folders;
    for (const SessionTabGroup &group : layout.groups) {
        for (const SessionFolderTab &folder : group.folders)
            folders.append(folder.path);
    }
    checkExisting(candidates, folders, [this, options, candidates, layout](const Existing &existing) mutable {
        for (Candidate &candidate : candidates)
            candidate.key = existing.keyOf.value(candidate.path, candidate.path);
        ViewerWindowSessionSync &sync = m_windowManager.sessionSync();
        for (const QString &path : existing.gone)
            sync.forgetMissingFile(path);
        const std::optional<QString> active = std::exchange(m_activePathToRestore, std::nullopt);
        Run run = makeRun(layout, candidates, existing, active);
        run.options = options;
        run.launch = true;
        startLaunchRun(std::move(run));
    });
}

void SessionRestorer::checkExisting(const QList<Candidate> &files, const QStringList &folders,
                                    std::function<void(const Existing &)> then)
{
    // Asked off the main thread with the bound: a path that hangs (a network
    // mount gone) holds up only itself, and only until the bound passes; a
    // file's key is resolved with it.
    QStringList paths;
    for (const Candidate &file : files)
        paths.append(file.path);
    paths.append(folders);
    const qsizetype fileCount = files.size();
    PathLookup::kindsOf(
        paths, this,
        [paths, fileCount, then = std::move(then)](const QList<PathLookup::Answer> &answers) {
            Existing existing;
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const PathLookup::Answer &answer = answers[i];
                if (answer.kind == PathKind::unanswered)
                    continue;
                if (i >= fileCount) {
                    // A folder tab is saved by its key.
                    if (answer.kind == PathKind::folder)
                        existing.keys.insert(paths[i]);
                    continue;
                }
                existing.keyOf.insert(paths[i], answer.key);
                if (answer.kind == PathKind::gone)
                    existing.gone.append(paths[i]);
                else
                    existing.keys.insert(answer.key);
            }
            then(existing);
        },
        m_checkLimit, m_fileReader);
}

SessionRestorer::Run SessionRestorer::makeRun(const SessionLayout &layout, const QList<Candidate> &candidates,
                                              const Existing &existing, const std::optional<QString> &frontKey)
{
    Run run;
    run.activeKey = frontKey;
    QSet<QString> keptKeys;
    QList<Candidate> kept;
    for (const Candidate &candidate : candidates) {
        if (!existing.keys.contains(candidate.key))
            continue;
        kept.append(candidate);
        keptKeys.insert(candidate.key);
        if (!run.pathByKey.contains(candidate.key))
            run.pathByKey.insert(candidate.key, candidate.path);
    }
    // Folder tabs come from the layout alone: the open-file list holds files.
    for (const SessionTabGroup &group : layout.groups) {
        for (const SessionFolderTab &folder : group.folders) {
            if (existing.keys.contains(folder.path)) {
                keptKeys.insert(folder.path);
                run.pathByKey.insert(folder.path, folder.path);
            }
        }
    }
    run.groups = layout.filtered(keptKeys).groups;
    QSet<QString> grouped;
    for (const SessionTabGroup &group : std::as_const(run.groups)) {
        for (const QString &path : group.paths)
            grouped.insert(path);
        // A document a viewer window listed a folder over comes back as
        // that folder tab only.
        for (const SessionFolderTab &folder : group.folders) {
            if (folder.document)
                grouped.insert(*folder.document);
        }
    }
    for (const Candidate &candidate : std::as_const(kept)) {
        if (!grouped.contains(candidate.key))
            run.ungrouped.append(candidate);
    }
    // The window in front is built first: the active file's, else the one
    // that was frontmost.
    if (frontKey) {
        // The saved active path is a key already; resolved with the check
        // when it is one of the open files too.
        const QString key = existing.keyOf.value(*frontKey, *frontKey);
        for (qsizetype i = 1; i < run.groups.size(); ++i) {
            if (run.groups[i].paths.contains(key)) {
                run.groups.move(i, 0);
                break;
            }
        }
    }
    return run;
}

void SessionRestorer::startLaunchRun(Run run)
{
    // Set before any document loads: a fault while they load (a crash)
    // leaves it for the next start.
    m_windowManager.sessionSync().noteRestoreUnderway(true);
    // Tabs wait to be shown before they read their files; windows come up
    // without taking the keyboard, which the one in front gets.
    m_windowManager.setRestoringSession(true);
    m_frontDrawn = false;
    m_run = std::move(run);
    continueLaunchRun();
}

void SessionRestorer::continueLaunchRun()
{
    if (!m_run)
        return;
    // A slice well under what a person notices (a tab takes a few
    // milliseconds, and the turn after it lays out and paints what came);
    // the rest on later turns, with input, repaints and a termination signal
    // between them.
    constexpr qint64 sliceMs = 8;
    QElapsedTimer slice;
    slice.start();
    while (buildNext(*m_run)) {
        if (slice.elapsed() >= sliceMs) {
            QTimer::singleShot(0, this, &SessionRestorer::continueLaunchRun);
            return;
        }
    }
    finishLaunchRun();
}

bool SessionRestorer::buildNext(Run &run)
{
    if (run.group < run.groups.size()) {
        if (run.tab == 0 && run.tabs.isEmpty()) {
            const SessionTabGroup &group = run.groups[run.group];
            run.tabs = group.tabs();
            run.frame.reset();
            if (group.frame) {
                run.frame = WindowFrameStore::frameFromDescriptor(*group.frame);
                if (run.frame)
                    run.frame = WindowPlacement::onScreen(*run.frame, WindowPlacement::availableScreenAreas());
            }
        }
        if (run.tab < run.tabs.size()) {
            buildTab(run, run.tabs[run.tab++]);
            return true;
        }
        finishGroup(run);
        ++run.group;
        run.tab = 0;
        run.tabs.clear();
        run.first = nullptr;
        run.selected = nullptr;
        return true;
    }
    if (!run.ungrouped.isEmpty()) {
        const Candidate candidate = run.ungrouped.takeFirst();
        if (ManagedViewerWindow *controller =
                m_windowManager.openViewer(candidate.path, run.options, OpenDisposition::currentTab, nullptr)) {
            run.lastOpened = controller->documentWindow();
            auto *viewer = dynamic_cast<ViewerWindowController *>(controller);
            if (viewer && run.launch && m_lastRestoreUnfinished) {
                viewer->documentArea().holdDocument();
                m_heldPages.append(&viewer->documentArea());
            } else if (viewer && run.launch && !m_frontDrawn) {
                viewer->documentArea().holdPage();
                m_heldPages.append(&viewer->documentArea());
            }
            if (TabGroupWindow *window = TabGroupWindow::groupOf(run.lastOpened); window && run.launch && run.front)
                window->lower();
        }
        return true;
    }
    return false;
}

void SessionRestorer::buildTab(Run &run, const SessionTab &tab)
{
    const auto path = run.pathByKey.constFind(tab.path);
    if (path == run.pathByKey.constEnd())
        return;
    ViewerDocumentWindow *window = nullptr;
    if (tab.folder) {
        // A folder tab of its own, never one listing it elsewhere.
        TabGroupWindow *tabWindow = run.first ? TabGroupWindow::groupOf(run.first) : nullptr;
        ViewerDocumentWindow *anchor = tabWindow ? tabWindow->windows().constLast() : nullptr;
        ManagedBlankTab *folderTab = m_windowManager.openFolder(
            *path, run.options, anchor ? OpenDisposition::newTab : OpenDisposition::newWindow, anchor);
        window = folderTab ? folderTab->documentWindow() : nullptr;
    } else {
        // A file already restored (in an earlier window, or earlier in this
        // one) gets a window of its own here too.
        const bool again = run.opened.contains(tab.path);
        run.opened.insert(tab.path);
        ManagedViewerWindow *controller =
            m_windowManager.openViewerAsTabOf(run.first, *path, run.options, again, run.frame);
        window = controller ? controller->documentWindow() : nullptr;
        if (auto *viewer = dynamic_cast<ViewerWindowController *>(controller); viewer && run.launch) {
            viewer->documentArea().holdDocument();
            run.groupHeld.append(&viewer->documentArea());
        }
    }
    if (!window)
        return;
    run.groupedAny = true;
    if (!run.first)
        run.first = window;
    if (run.groups[run.group].selectedPath == tab.path)
        run.selected = window;
}

void SessionRestorer::finishGroup(Run &run)
{
    TabGroupWindow *tabWindow = run.first ? TabGroupWindow::groupOf(run.first) : nullptr;
    // Where a window already stood in that corner, the new one was set
    // aside by a step; the session's frame holds.
    if (tabWindow && run.frame)
        tabWindow->setGeometry(*run.frame);
    if (tabWindow && run.selected && TabGroupWindow::groupOf(run.selected) == tabWindow)
        tabWindow->selectWindow(run.selected);
    m_windowManager.syncWindowsMenuMembership();
    // Whole now: the selected tab of the window in front loads; those of the
    // windows behind wait for it to be drawn (after an unfinished restore,
    // every page waits).
    const QList<QPointer<DocumentArea>> held = std::exchange(run.groupHeld, {});
    const bool behind = run.front && !m_frontDrawn;
    for (const QPointer<DocumentArea> &area : held) {
        if (!area || m_lastRestoreUnfinished)
            continue;
        area->releasePage();
        // The selected tab of a window behind reads its file, its page waits.
        if (behind)
            area->holdPage();
    }
    if (m_lastRestoreUnfinished || behind)
        m_heldPages.append(held);
    ViewerDocumentWindow *selected = tabWindow ? tabWindow->selectedWindow() : nullptr;
    if (!selected)
        return;
    if (!run.front) {
        // The first group is the one in front: it takes the keyboard now.
        run.front = selected;
        selected->showWindow();
        if (run.launch && !m_lastRestoreUnfinished)
            clearMarkOnceDrawn(selected);
    } else if (run.launch) {
        // The others go behind it as they come.
        tabWindow->lower();
    }
}

void SessionRestorer::finishLaunchRun()
{
    std::optional<Run> run = std::exchange(m_run, std::nullopt);
    m_windowManager.setRestoringSession(false);
    ViewerDocumentWindow *front = run ? run->front.data() : nullptr;
    // The keyboard stays with the window in front, whatever came up since.
    if (front)
        front->showWindow();
    if (run && !front) {
        // No group came back: the active file's window is in front, else the
        // last one opened.
        front = run->activeKey ? m_windowManager.viewerWindow(*run->activeKey) : nullptr;
        if (!front)
            front = run->lastOpened;
        if (front) {
            front->showWindow();
            if (!m_lastRestoreUnfinished) {
                auto *viewer = dynamic_cast<ViewerWindowController *>(front->controller());
                if (viewer && m_heldPages.removeAll(&viewer->documentArea()) > 0)
                    viewer->documentArea().releasePage();
                clearMarkOnceDrawn(front);
            }
        }
    }
    ViewerWindowSessionSync &sync = m_windowManager.sessionSync();
    if (m_lastRestoreUnfinished) {
        // A tab behind loads once it is selected; one in sight says why it
        // is empty and loads from its button.
        for (const QPointer<DocumentArea> &area : std::exchange(m_heldPages, {})) {
            if (area && area->isVisible())
                area->offerToLoad();
            else if (area)
                area->releasePage();
        }
        // Nothing was loaded: this restore is through.
        sync.noteRestoreUnderway(false);
        m_lastRestoreUnfinished = false;
        std::unique_ptr<QMessageBox> alert(
            Alert::make({QMessageBox::Information, "app.name", "restore.interrupted.message",
                         localized("restore.interrupted.detail")},
                        front ? front->window() : nullptr));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert.release()->open();
    } else if (!front) {
        sync.noteRestoreUnderway(false);
    }
    finishRestore();
}

void SessionRestorer::finishRestore()
{
    m_windowManager.sessionSync().noteRestoreFinished();
    if (std::function<void()> restored = std::exchange(m_restored, {}))
        restored();
}

void SessionRestorer::clearMarkOnceDrawn(ViewerDocumentWindow *front)
{
    QPointer<ViewerWindowManager> manager(&m_windowManager);
    const auto clear = [manager] {
        if (manager)
            manager->sessionSync().noteRestoreUnderway(false);
    };
    auto *frontController = dynamic_cast<ViewerWindowController *>(front->controller());
    if (!frontController) {
        clear(); // a folder tab in front: it loads no document
        releasePagesBehind();
        return;
    }
    // The windows behind build their pages once it is drawn, or after the
    // hold limit (one that never draws must not keep them empty).
    FirstWindowReport::watch(frontController, [this, alive = QPointer<SessionRestorer>(this), clear] {
        clear();
        if (alive)
            releasePagesBehind();
    });
    // Closed before it drew: whatever it would have loaded did no harm.
    connect(frontController, &QObject::destroyed, &m_windowManager, clear);
    connect(frontController, &QObject::destroyed, this, &SessionRestorer::releasePagesBehind);
    QTimer::singleShot(m_holdLimit, this, &SessionRestorer::releasePagesBehind);
}

void SessionRestorer::releasePagesBehind()
{
    if (m_lastRestoreUnfinished)
        return;
    m_frontDrawn = true;
    const QList<QPointer<DocumentArea>> held = std::exchange(m_heldPages, {});
    for (const QPointer<DocumentArea> &area : held) {
        if (area)
            area->releasePage();
    }
}

void SessionRestorer::openRepository(const QString &root, const std::optional<SessionTabGroup> &savedTabGroup,
                                     const CLIOpenOptions &options)
{
    if (savedTabGroup && completeShownGroup(*savedTabGroup, options))
        return;
    if (!savedTabGroup) {
        openFallbackFile(root, options);
        return;
    }
    QList<Candidate> candidates;
    for (const QString &path : savedTabGroup->paths)
        candidates.append({path, path});
    QStringList folders;
    for (const SessionFolderTab &folder : savedTabGroup->folders)
        folders.append(folder.path);
    const SessionLayout layout{{*savedTabGroup}};
    checkExisting(candidates, folders, [this, root, options, candidates, layout](const Existing &existing) mutable {
        for (Candidate &candidate : candidates)
            candidate.key = existing.keyOf.value(candidate.path, candidate.path);
        Run run = makeRun(layout, candidates, existing, std::nullopt);
        run.options = options;
        // One group: built at once. Files of no group are not this group's.
        run.ungrouped.clear();
        while (buildNext(run)) {
        }
        if (!run.groupedAny)
            openFallbackFile(root, options);
    });
}

bool SessionRestorer::completeShownGroup(const SessionTabGroup &group, const CLIOpenOptions &options)
{
    const auto firstShown = [this, paths = group.paths]() -> ViewerDocumentWindow * {
        for (const QString &path : paths) {
            if (ViewerDocumentWindow *window = m_windowManager.viewerWindow(path))
                return window;
        }
        return nullptr;
    };
    if (!firstShown())
        return false;
    // An open file keeps its one window wherever it is (no second tab, no
    // window pulled out of another group); only the files not shown open,
    // those that exist, once that is known off the main thread. A saved
    // group names its files by their keys: nothing is resolved here.
    QList<Candidate> rest;
    QSet<QString> seen;
    for (const QString &path : group.paths) {
        if (seen.contains(path) || m_windowManager.viewerWindow(path))
            continue;
        seen.insert(path);
        rest.append({path, path});
    }
    checkExisting(rest, {}, [this, group, options, rest, firstShown](const Existing &existing) mutable {
        for (Candidate &file : rest)
            file.key = existing.keyOf.value(file.path, file.path);
        // The first shown file may have closed while the paths were checked.
        QPointer<ViewerDocumentWindow> anchor = firstShown();
        for (const Candidate &file : rest) {
            if (!existing.keys.contains(file.key) || m_windowManager.viewerWindow(file.key))
                continue;
            ManagedViewerWindow *opened = m_windowManager.openViewerAsTabOf(anchor, file.path, options, false);
            if (!anchor && opened)
                anchor = opened->documentWindow();
        }
        QPointer<ViewerDocumentWindow> front = anchor;
        if (group.selectedPath) {
            if (ViewerDocumentWindow *selected = m_windowManager.viewerWindow(*group.selectedPath))
                front = selected;
        }
        if (front) {
            if (TabGroupWindow *tabWindow = TabGroupWindow::groupOf(front))
                tabWindow->selectWindow(front);
            front->showWindow(true);
        }
        m_windowManager.syncWindowsMenuMembership();
    });
    return true;
}

void SessionRestorer::openFallbackFile(const QString &root, const CLIOpenOptions &options)
{
    // Finding the file lists the folder: not on the main thread, and a
    // folder that does not answer within the bound is said to, once.
    QFuture<std::optional<QString>> file =
        withBlockingWork(WorkPriority::userInitiated, [resolve = m_resolveFileToOpen, root] { return resolve(root); });
    auto settled = std::make_shared<bool>(false); // main thread only
    QTimer::singleShot(m_checkLimit, this, [this, root, settled] {
        if (std::exchange(*settled, true))
            return;
        FileNotFoundUI::showNotOpened({root}, FileNotFoundUI::NotOpenedReason::notAnswering,
                                      MainWindow::documentWindow());
    });
    continueOnMainThread(file, this, [this, root, options, settled](const std::optional<QString> &resolved) {
        if (std::exchange(*settled, true))
            return;
        if (!resolved) {
            m_presentFileNotFound(root);
            return;
        }
        m_windowManager.openViewer(*resolved, options, OpenDisposition::currentTab, nullptr, NewTabPlacement::end,
                                   true);
    });
}

} // namespace tandro
