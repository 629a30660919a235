#include "tandro/App/SessionRestorer.h"

#include "tandro/App/FirstWindowReport.h"
#include "tandro/Document/DocumentArea.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Files/SupportedFileResolver.h"
#include "TandroKit/Foundation/BlockingWork.h"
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
}

void SessionRestorer::restoreLastSession(const CLIOpenOptions &options)
{
    QList<Candidate> candidates;
    for (const QString &path : std::as_const(m_pathsToRestore))
        candidates.append({pathKey(path), path});
    // Tabs behind others wait to be shown before they load; the keyboard
    // goes to one window at the end.
    m_windowManager.setRestoringSession(true);
    const Restored restored =
        restoreLayout(m_layoutToRestore.value_or(SessionLayout{}), candidates, options,
                      [this](const QString &path) { m_windowManager.sessionSync().forgetMissingFile(path); });
    m_pathsToRestore.clear();
    m_layoutToRestore.reset();
    QPointer<ViewerDocumentWindow> lastOpened = restored.lastOpened;
    for (const Candidate &candidate : restored.existing) {
        if (restored.grouped.contains(candidate.key))
            continue;
        if (ManagedViewerWindow *controller =
                m_windowManager.openViewer(candidate.path, options, OpenDisposition::currentTab, nullptr))
            lastOpened = controller->documentWindow();
    }
    m_windowManager.setRestoringSession(false);
    ViewerDocumentWindow *active =
        m_activePathToRestore ? m_windowManager.viewerWindow(*m_activePathToRestore) : nullptr;
    if (!active)
        active = lastOpened;
    if (active) {
        active->showWindow();
        holdPagesBehind(active);
    }
    m_activePathToRestore.reset();
}

void SessionRestorer::holdPagesBehind(ViewerDocumentWindow *front)
{
    // Two pages built at once share the page engine, and the one in front
    // draws later for it: the windows behind it build theirs once it is
    // drawn. Until then they show the empty area of a tab not yet shown.
    auto *frontController = dynamic_cast<ViewerWindowController *>(front->controller());
    TabGroupWindow *frontGroup = TabGroupWindow::groupOf(front);
    if (!frontController || !frontGroup)
        return;
    for (ViewerWindowControlling *controller : m_windowManager.allControllers()) {
        auto *viewer = dynamic_cast<ViewerWindowController *>(controller);
        ViewerDocumentWindow *window = viewer ? viewer->documentWindow() : nullptr;
        if (!window || TabGroupWindow::groupOf(window) == frontGroup || !viewer->documentArea().isWaitingToBeShown())
            continue;
        viewer->documentArea().holdPage();
        m_heldPages.append(&viewer->documentArea());
    }
    if (m_heldPages.isEmpty())
        return;
    FirstWindowReport::watch(frontController, [this, alive = QPointer<SessionRestorer>(this)] {
        if (alive)
            releasePagesBehind();
    });
    connect(frontController, &QObject::destroyed, this, &SessionRestorer::releasePagesBehind);
    QTimer::singleShot(m_holdLimit, this, &SessionRestorer::releasePagesBehind);
}

void SessionRestorer::releasePagesBehind()
{
    const QList<QPointer<DocumentArea>> held = std::exchange(m_heldPages, {});
    for (const QPointer<DocumentArea> &area : held) {
        if (area)
            area->releasePage();
    }
}

SessionRestorer::Restored SessionRestorer::restoreLayout(const SessionLayout &layout,
                                                         const QList<Candidate> &candidates,
                                                         const CLIOpenOptions &options,
                                                         const std::function<void(const QString &)> &missing)
{
    Restored restored;
    QHash<QString, QString> pathByKey;
    QSet<QString> existingKeys;
    for (const Candidate &candidate : candidates) {
        if (!m_fileReader->fileExists(candidate.path)) {
            missing(candidate.path);
            continue;
        }
        restored.existing.append(candidate);
        existingKeys.insert(candidate.key);
        if (!pathByKey.contains(candidate.key))
            pathByKey.insert(candidate.key, candidate.path);
    }
    const SessionLayout filtered = layout.filtered(existingKeys);
    QSet<QString> opened;
    // Back to front: each tab window comes up in front of those before it,
    // so the one that was frontmost is again.
    for (auto group = filtered.groups.crbegin(); group != filtered.groups.crend(); ++group) {
        if (ViewerDocumentWindow *window = restoreGroup(*group, pathByKey, options, opened))
            restored.lastOpened = window;
    }
    for (const SessionTabGroup &group : filtered.groups) {
        for (const QString &path : group.paths)
            restored.grouped.insert(path);
    }
    return restored;
}

ViewerDocumentWindow *SessionRestorer::restoreGroup(const SessionTabGroup &group,
                                                    const QHash<QString, QString> &pathByKey,
                                                    const CLIOpenOptions &options, QSet<QString> &opened)
{
    QPointer<ViewerDocumentWindow> first;
    QPointer<ViewerDocumentWindow> selected;
    std::optional<QRect> frame;
    if (group.frame) {
        frame = WindowFrameStore::frameFromDescriptor(*group.frame);
        if (frame)
            frame = WindowPlacement::onScreen(*frame, WindowPlacement::availableScreenAreas());
    }
    for (const QString &key : group.paths) {
        const auto path = pathByKey.constFind(key);
        if (path == pathByKey.constEnd())
            continue;
        // A file already restored (in an earlier window, or earlier in this
        // one) gets a window of its own here too.
        const bool again = opened.contains(key);
        opened.insert(key);
        ManagedViewerWindow *controller = m_windowManager.openViewerAsTabOf(first, *path, options, again, frame);
        ViewerDocumentWindow *window = controller ? controller->documentWindow() : nullptr;
        if (!window)
            continue;
        if (!first)
            first = window;
        if (group.selectedPath == key)
            selected = window;
    }
    TabGroupWindow *tabWindow = first ? TabGroupWindow::groupOf(first) : nullptr;
    // Where a window already stood in that corner, the new one was set
    // aside by a step; the session's frame holds.
    if (tabWindow && frame)
        tabWindow->setGeometry(*frame);
    if (tabWindow && selected && TabGroupWindow::groupOf(selected) == tabWindow)
        tabWindow->selectWindow(selected);
    m_windowManager.syncWindowsMenuMembership();
    return tabWindow ? tabWindow->selectedWindow() : nullptr;
}

void SessionRestorer::openRepository(const QString &root, const std::optional<SessionTabGroup> &savedTabGroup,
                                     const CLIOpenOptions &options)
{
    if (savedTabGroup && completeShownGroup(*savedTabGroup, options))
        return;
    if (savedTabGroup) {
        QList<Candidate> candidates;
        for (const QString &path : savedTabGroup->paths)
            candidates.append({path, path});
        const Restored restored =
            restoreLayout(SessionLayout{{*savedTabGroup}}, candidates, options, [](const QString &) {});
        if (!restored.grouped.isEmpty())
            return;
    }
    openFallbackFile(root, options);
}

bool SessionRestorer::completeShownGroup(const SessionTabGroup &group, const CLIOpenOptions &options)
{
    QPointer<ViewerDocumentWindow> anchor;
    for (const QString &path : group.paths) {
        if ((anchor = m_windowManager.viewerWindow(pathKey(path))))
            break;
    }
    if (!anchor)
        return false;
    // An open file keeps its one window wherever it is (no second tab, no
    // window pulled out of another group); only the files not shown open.
    QSet<QString> seen;
    for (const QString &path : group.paths) {
        const QString key = pathKey(path);
        if (seen.contains(key) || m_windowManager.viewerWindow(key) || !m_fileReader->fileExists(path))
            continue;
        seen.insert(key);
        m_windowManager.openViewerAsTabOf(anchor, path, options, false, std::nullopt);
    }
    QPointer<ViewerDocumentWindow> front = anchor;
    if (group.selectedPath) {
        if (ViewerDocumentWindow *selected = m_windowManager.viewerWindow(pathKey(*group.selectedPath)))
            front = selected;
    }
    if (front) {
        if (TabGroupWindow *tabWindow = TabGroupWindow::groupOf(front))
            tabWindow->selectWindow(front);
        front->showWindow(true);
    }
    m_windowManager.syncWindowsMenuMembership();
    return true;
}

void SessionRestorer::openFallbackFile(const QString &root, const CLIOpenOptions &options)
{
    // Finding the file lists the folder: not on the main thread.
    QFuture<std::optional<QString>> file =
        withBlockingWork(WorkPriority::userInitiated, [resolve = m_resolveFileToOpen, root] { return resolve(root); });
    continueOnMainThread(file, this, [this, root, options](const std::optional<QString> &resolved) {
        if (!resolved) {
            m_presentFileNotFound(root);
            return;
        }
        m_windowManager.openViewer(*resolved, options, OpenDisposition::currentTab, nullptr, NewTabPlacement::end,
                                   true);
    });
}

} // namespace tandro
