#pragma once

#include "TandroKit/Requests/CLIOpenOptions.h"
#include "tandro/Session/SessionLayout.h"

#include <QObject>
#include <QPointer>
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
// that still exist, in their tab windows, in tab order, with the selected
// tabs and the windows' frames, and the last active file in front; a file
// no tab window named gets a window of its own. A tab that stays behind
// another loads its document once it is first shown; the windows behind the
// one in front build their pages once it is drawn. Also reopens a recent
// repository's last tab group. It only reads the session: a file that is gone
// is forgotten by the session's writer, the manager's session sync. Main
// thread only.
class SessionRestorer final : public QObject {
    Q_OBJECT

public:
    using ResolveFileToOpen = std::function<std::optional<QString>(const QString &root)>;
    using PresentFileNotFound = std::function<void(const QString &path)>;

    // `resolveFileToOpen` (blocking; run off the main thread) picks the file
    // to show for a repository's folder, `presentFileNotFound` reports a
    // folder without one; both have the application's defaults.
    SessionRestorer(const SessionStore &sessionStore, ViewerWindowManager &windowManager,
                    std::shared_ptr<const FileReading> fileReader, ResolveFileToOpen resolveFileToOpen = {},
                    PresentFileNotFound presentFileNotFound = {}, QObject *parent = nullptr);

    // Reads the saved session before anything opens; what opens later at
    // start does not change what is restored.
    void captureSavedState();
    // Whether what was captured has a file to restore.
    bool hasSessionToRestore() const { return !m_pathsToRestore.isEmpty(); }
    // Restores what was captured, once.
    void restoreLastSession(const CLIOpenOptions &options);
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

private:
    struct Candidate {
        QString key; // the path the layout names the file by
        QString path;
    };
    struct Restored {
        QList<Candidate> existing;
        QSet<QString> grouped;
        // The selected tab of the tab window restored last.
        QPointer<ViewerDocumentWindow> lastOpened;
    };

    Restored restoreLayout(const SessionLayout &layout, const QList<Candidate> &candidates,
                           const CLIOpenOptions &options, const std::function<void(const QString &)> &missing);
    // The group's selected window; none when nothing of it opened.
    ViewerDocumentWindow *restoreGroup(const SessionTabGroup &group, const QHash<QString, QString> &pathByKey,
                                       const CLIOpenOptions &options, QSet<QString> &opened);
    void openFallbackFile(const QString &root, const CLIOpenOptions &options);
    // Whether some file of the group has a window; then the rest are opened
    // beside it and the group brought forward.
    bool completeShownGroup(const SessionTabGroup &group, const CLIOpenOptions &options);
    void holdPagesBehind(ViewerDocumentWindow *front);
    void releasePagesBehind();

    const SessionStore &m_sessionStore;
    ViewerWindowManager &m_windowManager;
    std::shared_ptr<const FileReading> m_fileReader;
    ResolveFileToOpen m_resolveFileToOpen;
    PresentFileNotFound m_presentFileNotFound;
    QStringList m_pathsToRestore;
    std::optional<SessionLayout> m_layoutToRestore;
    std::optional<QString> m_activePathToRestore;
    QList<QPointer<DocumentArea>> m_heldPages;
    std::chrono::milliseconds m_holdLimit{3000};
};

} // namespace tandro
