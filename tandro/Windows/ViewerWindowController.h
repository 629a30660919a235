#pragma once

#include "tandro/Document/DocumentArea.h"
#include "tandro/Windows/ViewerMenuValidator.h"
#include "tandro/Windows/ViewerSidebar.h"
#include "tandro/Windows/ViewerToolbar.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "tandro/Git/RecentRepositoryRecorder.h"
#include "tandro/Windows/ViewerWindowControllerHost.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QToolBar;

namespace tandro {

class SlideKeyMonitor;

class BookmarkStore;
class ViewerWindowControllerHost;
class ViewerDocumentWindow;
class ViewerSplitView;

// One viewer window: the document area beside the sidebar in a split view,
// under the toolbar. Owns its window; the manager owns the controller and
// deletes it once its window closed.
class ViewerWindowController final : public QObject,
                                     public ManagedViewerWindow,
                                     public ViewerToolbarHost,
                                     public RecordedWindow,
                                     public DocumentAreaHost,
                                     public DisplayBroadcastTarget {
    Q_OBJECT

public:
    // `host` (none: nothing opens elsewhere, toggles are not kept) outlives
    // the window; without `bookmarks` the bookmark item stays disabled.
    ViewerWindowController(const QString &path, ViewerWindowKind kind, bool sidebarCollapsed,
                           DocumentArea::Services services, ViewerWindowHost *host, BookmarkStore *bookmarks,
                           ViewerSidebar::Setup sidebar = {}, const DocumentArea::StartingDisplay &starting = {});
    ~ViewerWindowController() override;

    Role windowRole() const override;
    ViewerDocumentWindow *documentWindow() const override;
    std::optional<QString> currentFilePath() const override;
    void switchFile(const QString &path) override;
    std::optional<bool> sidebarCollapsed() const override;
    void applyOptions(const CLIOpenOptions &options, bool forceSidebarVisible) override;
    SidebarInheritanceSource *sidebarSource() const override { return m_sidebar.get(); }
    RecordedWindow *recordedWindow() override { return this; }

    // The repository of the shown file, once the recorder found it.
    QObject *windowObject() override { return this; }
    bool isSlideWindow() const override { return m_kind == ViewerWindowKind::slide; }
    std::optional<QString> currentDocumentPath() const override { return currentFilePath(); }
    std::optional<QString> repositoryRoot() const override { return m_repositoryRoot; }
    void setRepositoryRoot(const QString &root) override { m_repositoryRoot = root; }
    std::optional<SessionTabGroup> tabGroup() const override;

    DisplayBroadcastTarget *displayTarget() override;
    DocumentCommandController &documentCommands() override;
    void setDelegate(ViewerWindowControllerHost *delegate) override;
    ViewerWindowControllerHost *delegate() const;
    // Lists a folder in the document area (the document stays loaded); a
    // file picked there, or a switch to the shown file, brings a document
    // back. `navigateToFolder` is the move into a folder (double-click in
    // the listing, the sidebar's navigation: the sidebar follows, inside the
    // home folder only); `presentFolder` only shows it.
    void navigateToFolder(const QString &folder);
    void presentFolder(const QString &folder);
    std::optional<QString> presentedFolder() const override;

    DocumentArea &documentArea() { return *m_document; }
    ViewerSplitView &splitView() { return *m_split; }
    ViewerSidebar &sidebar() { return *m_sidebar; }
    QToolBar *toolbar() const;
    ViewerToolbarController *toolbarController() const { return m_toolbarController; }
    // The window came to the front: what it shows is brought up to date.
    void windowDidBecomeKey();
    // Brings the toolbar's enabled and checked states up to date.
    void refreshToolbar() override;
    // The toolbar, then the jump kinds the surfaces offer.
    void refreshChrome();

    // A document command from a menu, the toolbar or a key
    // (`ViewerWindowCommands`). False when its condition failed and nothing
    // was done.
    bool perform(Command command) override;
    QList<CommandState> commandStates(const QList<Command> &commands) const override;
    // What the window's document commands read of it now.
    ViewerMenuValidationSource validationSource() const;

    ViewerCapabilities capabilities() const;
    bool isSourceMode() const;
    ViewerDisplayMode effectiveDisplayMode() const;
    bool isBookmarked() const;
    ComparisonMenuState comparisonMenuState() const;
    bool canGoBack() const;
    bool canGoForward() const;
    bool canToggleSidebar() const;
    bool canFocusSidebar() const;
    GitComparisonTarget comparisonTarget() const;

    // The operations behind the mode items and the bookmark toggle.
    void chooseDisplayMode(ViewerDisplayMode mode);
    void toggleBookmark();

    // What the toolbar asks.
    const NavigationHistory &navigationHistory() const override;
    void navigateHistory(int steps) override;

    // What the document area asks.
    void openElsewhere(const QString &path, OpenDisposition disposition, const QString &fragment) override;
    void closeWindow() override;
    void stepHistory(int offset) override;
    DocumentDisplaySettings displaySettings() const override;
    std::optional<QString> relativePathForCopy(const QString &path) const override;
    QWidget *historyGestureWindow() const override;
    GitDiffAvailability gitDiffAvailability(const QString &file) const override;
    QWidget *makeFolderListing(const QString &folder, const ViewerContentState &document) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class SidebarDocument;

    void makeDocumentArea(const QString &path, const DocumentArea::Services &services,
                          const DocumentArea::StartingDisplay &starting);
    void makeSidebar(ViewerSidebar::Setup setup, const DocumentArea::Services &services);
    void layOutWindow(bool sidebarCollapsed);
    void connectDocumentArea();
    void connectWindow();
    void startSlideKeys();
    void openFileElsewhere(const QString &path, OpenDisposition disposition, NewTabPlacement placement,
                           const QString &fragment = QString());
    void makeToolbar();
    void retitle();
    void noteFileChanged(const QString &from, const QString &to, bool renamed);
    // The sidebar learnt the folder's repository or the files' git status.
    void gitContextChanged();

    ViewerWindowKind m_kind;
    ViewerWindowHost *m_host = nullptr;
    std::unique_ptr<ViewerDocumentWindow> m_window;
    QPointer<DocumentArea> m_document;
    std::unique_ptr<ViewerSidebarDocument> m_sidebarDocument;
    std::unique_ptr<ViewerSidebar> m_sidebar;
    // A slide window's next and previous keys; none for a viewer window.
    std::unique_ptr<SlideKeyMonitor> m_slideKeys;
    ViewerSplitView *m_split = nullptr;
    QWidget *m_sidebarPane = nullptr;
    QPointer<ViewerToolbarController> m_toolbarController;
    QPointer<ViewerWindowControllerHost> m_delegate;
    QPointer<BookmarkStore> m_bookmarks;
    QString m_shownPath;
    // The file and what was last known about its diff, so that a diff is
    // only loaded again when that changes.
    std::pair<QString, GitDiffAvailability> m_lastDiffAvailability;
    std::optional<QString> m_repositoryRoot;
};

} // namespace tandro
