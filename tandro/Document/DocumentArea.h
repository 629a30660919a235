#pragma once

#include "TandroKit/Page/OpenDisposition.h"
#include "TandroRenderKit/Renderer/ViewerRendererHost.h"
#include "tandro/Document/DocumentAreaHost.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaceStack.h"
#include "tandro/Document/ViewerContentView.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Viewer/CLIDisplayOverrides.h"
#include "tandro/Viewer/GitDiffAvailability.h"
#include "tandro/Viewer/NavigationHistory.h"
#include "tandro/Viewer/ReferenceResolutionCoordinator.h"
#include "tandro/Viewer/ViewerStore.h"
#include "tandro/ViewerViews/ReferenceContextMenu.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tandro {

class DiffDisplayPreference;
class DocumentSurfaces;
class FindOptionsPreference;
class GitDiffLoader;
class GitFileIndexing;
class GitIndexWatch;
class GitStatusStore;
class HeadingJumpLevelDefaults;
class PresentationIntent;
class SwipeHistoryMonitor;
class UserDefaults;
class ZoomStore;

// What the request that opened a window asks its document area to start
// with.
struct DocumentAreaStartingDisplay {
    std::optional<bool> showLineNumbers; // an override, not stored as the setting
    // A display mode named here wins over the one remembered for the file.
    CLIDisplayOverrides overrides;
    // The file is read and watched, the page built and the document drawn
    // in it, on the first turn the area is shown: a tab that stays behind
    // another costs no more than its name until then.
    bool loadsWhenShown = false;
};

// The document area of a viewer window's tab: one file with its layers,
// modes (rendered, source, diff, rendered diff), zoom, find, jumps, printing
// and the git diff, driven from the keyboard. The window around it brings the
// toolbar and the sidebar. It is the host of each of its parts.
class DocumentArea final : public QWidget,
                           private ViewerRendererHost,
                           private DocumentCommandHost,
                           private ViewerDocumentPresenterHost,
                           private ViewerDiffPresenterHost,
                           private ViewerContentViewHost,
                           private ReferenceResolutionHost,
                           private ReferenceMenuHost {
    Q_OBJECT

public:
    // What the window is given; the stores and git services are shared by
    // every window of the process.
    struct Services {
        UserDefaults *defaults = nullptr;
        ZoomStore *zoomStore = nullptr;
        DiffDisplayPreference *diffDisplayPreference = nullptr;
        HeadingJumpLevelDefaults *headingJumpLevels = nullptr;
        FindOptionsPreference *findOptions = nullptr;
        GitDiffLoader *diffLoader = nullptr; // none: no diffs
        std::shared_ptr<GitFileIndexing> gitFileIndex;
        GitStatusStore *gitStatusStore = nullptr; // none: the base is not watched
    };

    using StartingDisplay = DocumentAreaStartingDisplay;

    // `host` (none: the area stands on its own) outlives the area.
    DocumentArea(const QString &path, Services services, DocumentAreaHost *host = nullptr,
                 const StartingDisplay &starting = {}, QWidget *parent = nullptr);
    ~DocumentArea() override;

    ViewerStore &store() { return m_store; }
    ViewerDocumentPresenter &presenter() { return *m_presenter; }
    ViewerDiffPresenter &diffPresenter() { return *m_diffPresenter; }
    DocumentCommandController &documentCommands() { return *m_commands; }
    ViewerContentView &contentView() { return *m_contentView; }
    PresentationIntent &presentationIntent() { return *m_intent; }
    // What the link context menu's items do.
    ReferenceMenuPresenter &referenceMenu();
    ViewerCapabilities capabilities() const override;

    // Shows another file in this window, as a file switch does, and records
    // it in the window's history. The caller has looked the file up off the
    // main thread: nothing here asks the disk.
    void switchFile(const QString &path);
    const NavigationHistory &history() const { return m_history; }
    // Steps the history (Alt+Left/Right, the mouse's back and forward
    // buttons, touchpad swipes).
    void navigateHistory(int offset);
    void toggleDiff();
    // Lists a folder over the document, which stays loaded; a switch to a
    // file (also the one shown) brings the document back.
    void presentFolder(const QString &folder);
    // The folder listed now; none while the document shows.
    std::optional<QString> presentedFolder() const;

    // Whether the area still waits to be shown before it builds its page.
    bool isWaitingToBeShown() const { return m_waitingToBeShown; }
    // A held area that waits to be shown goes on waiting after it shows,
    // until released: the page engine serves another window first. Its file
    // is read once it is in sight all the same, unless the document is held
    // too (after a restore that never finished, nothing is read unasked).
    // Released while in sight, it reads and watches its file at once.
    void holdPage();
    void holdDocument();
    void releasePage();
    bool isPageHeld() const { return m_pageHeld; }
    // A held area in sight says above its empty page that its document was
    // not loaded, with a button that loads it (releases the hold).
    void offerToLoad();
    // Whether the file is still to be read (`StartingDisplay::loadsWhenShown`).
    bool isFileDeferred() const { return m_fileDeferred; }

signals:
    // The window shows another file (a switch or a step in its history).
    void fileSwitched(const QString &from, const QString &to);
    // The shown file was renamed or moved on disk; the window follows it.
    void fileRenamed(const QString &from, const QString &to);
    // A folder listing appeared or gave way to the document.
    void presentationChanged();
    // The shown file's content was read again after it changed on disk.
    void contentReloaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // ViewerRendererHost
    void resolveReferences(const QStringList &references,
                           std::function<void(const QMap<QString, QString> &)> reply) override;
    void loadMoreLines(std::function<void(const std::optional<LoadMoreLinesResult> &)> reply) override;
    // DocumentCommandHost
    void documentZoomChanged(double zoom) override;
    void scrollPositionSaved(double position, const QString &path, ViewerBridge::ViewMode mode) override;
    // ViewerDocumentPresenterHost
    bool canSelect(ViewerDisplayMode mode) const override;
    void refreshToolbar() override;
    void refreshDiff() override;
    void refreshGitStatuses() override;
    // ViewerDiffPresenterHost
    std::optional<QString> diffedFile() const override;
    // ViewerContentViewHost: made by the window (only with a host).
    QWidget *makeFolderListing(const QString &folder, const ViewerContentState &document) override;
    // ReferenceResolutionHost, ReferenceMenuHost
    std::optional<QString> referenceBase() const override;
    void openReference(const QString &path, const QString &fragment, OpenDisposition disposition) override;
    void openWebAddress(const QUrl &url) override;
    void presentMissingReference(const QString &path) override;
    void presentReferenceMenu(const QUrl &url, bool isExternal) override;
    std::optional<QString> relativePathForCopy(const QString &path) const override;
    void revealInFileManager(const QString &path) override;
    // What the page and the PDF view report: zoom gestures, links, menus,
    // reloads, rotations.
    void followSurfaceReports();
    void installShortcuts();
    void handleRename(const QString &from, const QString &to);
    void handleFileGone();
    void handleContentReloaded();
    void refreshGitContext();
    void updateTitle();
    // Builds the page on the next turn if the area is shown then.
    void resumeWhenShown();
    // Reads and watches the file the area was made for.
    void openInitialFile();
    bool showFile(const QString &path);
    void recordHistory();
    ReferenceResolutionCoordinator &referenceCoordinator();

    Services m_services;
    DocumentAreaHost *m_host = nullptr;
    ViewerStore m_store;
    QString m_initialPath;
    std::unique_ptr<PresentationIntent> m_intent;
    std::unique_ptr<DocumentSurfaces> m_surfaces;
    std::unique_ptr<DocumentCommandController> m_commands;
    std::unique_ptr<ViewerDocumentPresenter> m_presenter;
    std::unique_ptr<ViewerDiffPresenter> m_diffPresenter;
    std::unique_ptr<GitIndexWatch> m_indexWatch;
    ViewerContentView *m_contentView = nullptr;
    NavigationHistory m_history;
    std::unique_ptr<SwipeHistoryMonitor> m_swipeMonitor;
    std::unique_ptr<ReferenceResolutionCoordinator> m_referenceCoordinator; // made on first use
    std::unique_ptr<ReferenceMenuPresenter> m_referenceMenu;                // made on first use
    bool m_waitingToBeShown = false;
    bool m_pageHeld = false;
    bool m_documentHeld = false;
    bool m_fileDeferred = false;
    QWidget *m_loadOffer = nullptr; // made when first offered
};

} // namespace tandro
