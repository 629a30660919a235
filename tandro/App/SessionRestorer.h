#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"
#include "tandro/Session/SessionLayout.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class DocumentArea;
class FileReading;
class ViewerDocumentWindow;
class SessionStore;
class ViewerWindowManager;

// Brings the last session back at start: the files of the open-file list
// that still exist, in their tab windows, in tab order, with the folder tabs
// among them, the selected tabs and the windows' frames, and the last active
// file in front; a file no tab window named gets a window of its own. Every
// restored tab reads its document once it is first shown; the windows behind
// the one in front build their pages once it is drawn. Whether the saved
// paths exist is asked off the main thread, for a bounded time: a path that
// does not answer in time (a hung network mount) is left closed, and kept in
// the session. A start that finds the mark of a restore that never finished
// (the window in front was never drawn: a crash) brings the windows back
// without loading any document, each loaded when its tab is selected, and
// says why once. Also reopens a recent repository's last tab group. It only
// reads the session: what the session keeps (a file that is gone, the mark)
// is written by its writer, the manager's session sync. Main thread only.
class SessionRestorer final : public QObject {
    Q_OBJECT

public:
    using ResolveFileToOpen = std::function<std::optional<QString>(const QString &root)>;
    using PresentFileNotFound = std::function<void(const QString &path)>;

    // `resolveFileToOpen` (blocking; run off the main thread) picks the file
    // to show for a repository's folder, `presentFileNotFound` reports a
    // folder without one; both have the application's defaults. `fileReader`
    // is asked off the main thread.
    SessionRestorer(const SessionStore &sessionStore, ViewerWindowManager &windowManager,
                    std::shared_ptr<const FileReading> fileReader, ResolveFileToOpen resolveFileToOpen = {},
                    PresentFileNotFound presentFileNotFound = {}, QObject *parent = nullptr);

    // Reads the saved session before anything opens; what opens later at
    // start does not change what is restored.
    void captureSavedState();
    // Whether what was captured has a file or folder to restore.
    bool hasSessionToRestore() const { return !m_pathsToRestore.isEmpty() || m_layoutToRestore.has_value(); }
    // Restores what was captured, once; `done` is called when the windows
    // are back (at once when there is nothing to restore).
    void restoreLastSession(const CLIOpenOptions &options, std::function<void()> done = {});
    // A recent repository: its last tab group when one of its files still
    // exists, else the file shown for its folder (with the sidebar open),
    // else the missing-file alert. The session store is not touched. When
    // files of the group are shown already, their windows stay where they
    // are: the rest open as tabs beside the first of them, and the group
    // comes forward.
    void openRepository(const QString &root, const std::optional<SessionTabGroup> &savedTabGroup,
                        const CLIOpenOptions &options);
    // Whether pages of the windows behind still wait for the one in front.
    bool holdsPagesBehind() const { return !m_heldPages.isEmpty(); }
    // How long the windows behind wait at most for the one in front (one
    // that never draws must not keep them empty).
    void setHoldLimit(std::chrono::milliseconds limit) { m_holdLimit = limit; }
    // How long the saved paths are waited for at most.
    void setCheckLimit(std::chrono::milliseconds limit) { m_checkLimit = limit; }

private:
    struct Candidate {
        QString key; // the path the layout names the file by
        QString path;
    };
    // What the off-thread check answered in time: the keys that exist, and
    // the files known to be gone (one that did not answer is in neither).
    struct Existing {
        QSet<QString> keys;
        QStringList gone;
        QHash<QString, QString> keyOf; // a file's key by its saved path, resolved with the check
    };
    // One restore under way: the groups, front first, built a tab at a time.
    struct Run {
        CLIOpenOptions options;
        bool launch = false; // the session at start, not a recent repository
        QList<SessionTabGroup> groups;
        QHash<QString, QString> pathByKey;
        // Existing files of the open-file list that no group names.
        QList<Candidate> ungrouped;
        QSet<QString> opened;
        qsizetype group = 0;
        qsizetype tab = 0;
        QList<SessionTab> tabs; // of the group being built
        QPointer<ViewerDocumentWindow> first;
        QPointer<ViewerDocumentWindow> selected;
        // The group's pages, held until it is whole: a tab shown for a moment
        // while its group is put together must not load.
        QList<QPointer<DocumentArea>> groupHeld;
        std::optional<QRect> frame;
        // The selected tab of the first group built, which is in front.
        QPointer<ViewerDocumentWindow> front;
        // The window of the active file, and the last file of no group.
        std::optional<QString> activeKey;
        QPointer<ViewerDocumentWindow> lastOpened;
        bool groupedAny = false;
    };

    // Asks whether the files and folders exist on a pool thread and calls
    // `then` with what answered within the check limit.
    void checkExisting(const QList<Candidate> &files, const QStringList &folders,
                       std::function<void(const Existing &)> then);
    // The run of a layout over what exists: groups filtered, the group of
    // `frontKey` (the active file) first.
    static Run makeRun(const SessionLayout &layout, const QList<Candidate> &candidates, const Existing &existing,
                       const std::optional<QString> &frontKey);
    void startLaunchRun(Run run);
    // Builds what a slice of the main thread's time allows, then yields to
    // the event loop until the run is through.
    void continueLaunchRun();
    // One step: a tab, the end of a group or a file of no group; false once
    // the run is through.
    bool buildNext(Run &run);
    void buildTab(Run &run, const SessionTab &tab);
    void finishGroup(Run &run);
    void finishLaunchRun();
    void openFallbackFile(const QString &root, const CLIOpenOptions &options);
    // Whether some file of the group has a window; then the rest that exist
    // (asked off the main thread) are opened beside it in the group's order
    // and the group brought forward.
    bool completeShownGroup(const SessionTabGroup &group, const CLIOpenOptions &options);
    void releasePagesBehind();
    // The restore is seen through once the window in front is drawn.
    void clearMarkOnceDrawn(ViewerDocumentWindow *front);
    void finishRestore();

    const SessionStore &m_sessionStore;
    ViewerWindowManager &m_windowManager;
    std::shared_ptr<const FileReading> m_fileReader;
    ResolveFileToOpen m_resolveFileToOpen;
    PresentFileNotFound m_presentFileNotFound;
    QStringList m_pathsToRestore;
    std::optional<SessionLayout> m_layoutToRestore;
    std::optional<QString> m_activePathToRestore;
    // The last restore's mark was found at start: its documents stay unloaded.
    bool m_lastRestoreUnfinished = false;
    std::function<void()> m_restored;
    std::optional<Run> m_run;
    // Pages held until the window in front is drawn (after an unfinished
    // restore: until the run is through).
    QList<QPointer<DocumentArea>> m_heldPages;
    bool m_frontDrawn = false;
    std::chrono::milliseconds m_holdLimit{3000};
    std::chrono::milliseconds m_checkLimit{3000};
};

} // namespace tandro
