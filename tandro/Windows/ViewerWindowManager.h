#pragma once

#include "TandroKit/Files/PathLookup.h"
#include "TandroKit/Page/OpenDisposition.h"
#include "TandroKit/Requests/CLIOpenOptions.h"
#include "tandro/Document/GlobalDisplayBroadcaster.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Sidebar/SidebarInheritance.h"
#include "tandro/Windows/BlankTabSidebarContext.h"
#include "tandro/Windows/ViewerWindowControlling.h"
#include "tandro/Windows/ViewerWindowHost.h"
#include "tandro/Windows/ViewerWindowKind.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class BookmarkStore;
class CodeFontPreference;
class CsvNumberFormatPreference;
class FileReading;
class RecentRepositoryRecorder;
class RecordedWindow;
class SidebarDisplayDefaults;
class SidebarDisplayDefaultsProviding;
class SidebarStateStore;
class UserDefaults;
class ViewerDocumentWindow;
class ViewerWindowControllerHost;
class ViewerWindowFactory;
class ViewerWindowManagerHost;
class ViewerWindowSessionSync;

// A window controller the manager builds and drives: it can show another
// file in its window.
class ManagedViewerWindow : public ViewerWindowControlling {
public:
    virtual void switchFile(const QString &path) = 0;
    // Display options of a later request for the file this window shows.
    virtual void applyOptions(const CLIOpenOptions &, bool /*forceSidebarVisible*/) {}
    // Whether the window's sidebar is collapsed now; a tab opened from it
    // starts the same way.
    virtual std::optional<bool> sidebarCollapsed() const { return std::nullopt; }
    // How a global display change reaches this window; none: it is left out.
    virtual DisplayBroadcastTarget *displayTarget() { return nullptr; }
    // Where the window reports its life (held weakly).
    virtual void setDelegate(ViewerWindowControllerHost *) {}
    // The sidebar a window opened from this one takes over; none without one.
    virtual SidebarInheritanceSource *sidebarSource() const { return nullptr; }
    // What the recent-repository recorder reads and writes of the window;
    // none: its repository is not remembered.
    virtual RecordedWindow *recordedWindow() { return nullptr; }
};

// A blank tab as the manager sees it: an empty tab, or a folder tab listing
// a folder until a file is picked in it.
class ManagedBlankTab : public ViewerWindowControlling {
public:
    Role windowRole() const override { return Role::blankTab; }
    std::optional<QString> currentFilePath() const override { return std::nullopt; }
    // The folder the tab lists; none for an empty tab.
    std::optional<QString> presentedFolder() const override = 0;
    // Display options of a request for the folder (sort order, hidden files,
    // sidebar, comparison target).
    virtual void applyFolderOptions(const CLIOpenOptions &) {}
    // The tab's sidebar, which a window replacing the tab takes over; none
    // without one.
    virtual SidebarInheritanceSource *sidebarSource() const { return nullptr; }
    // The diff base chosen in the tab; the window replacing it takes it.
    virtual GitComparisonTarget comparisonTarget() const { return GitComparisonTarget::parentBranch; }
};

// The one registry of viewer windows and the end of every road that opens a
// file in a window: reports a missing file, adjusts the disposition to the
// window the request came from, reuses a window already showing the file,
// or builds one and places it as a tab or a window of its own. Main thread
// only.
class ViewerWindowManager final : public QObject, public ViewerWindowHost, private GlobalDisplayBroadcasterHost {
    Q_OBJECT

public:
    // What a new window is built from.
    struct NewWindow {
        QString path;
        CLIOpenOptions options;
        ViewerWindowKind kind = ViewerWindowKind::viewer;
        bool sidebarCollapsed = true;
        // Where the source window's sidebar stood.
        SidebarInheritance::Seed sidebarSeed;
        // The document is read, and its page built, only once the window is
        // first shown.
        bool loadsWhenShown = false;
    };
    // What a folder tab is built from.
    struct NewFolderTab {
        QString folder;
        bool sidebarCollapsed = false;
        // The sidebar on the folder.
        std::optional<BlankTabSidebarContext> sidebar;
    };

    // What the manager keeps besides its factory.
    struct Dependencies {
        // The application; none: a missing file is told by the missing-file
        // alert over the active window, drops open nothing, and there is no
        // open dialog.
        ViewerWindowManagerHost *host = nullptr;
        BookmarkStore *bookmarks = nullptr; // none: no bookmark to offer for removal
        // Remembers the repositories documents were opened in, with the last
        // tab group of each; none: nothing is remembered.
        std::shared_ptr<RecentRepositoryRecorder> recentRepositories;
        // What blank tabs' sidebars are built over: the display settings
        // every sidebar shares (none: each tab keeps its own) and the outer
        // limit of navigation (default: the home folder).
        SidebarDisplayDefaultsProviding *sidebarDisplayDefaults = nullptr;
        QString home;
        // How the user last toggled any sidebar, which new windows start
        // from; none: collapsed, and a toggle is not kept.
        SidebarStateStore *sidebarState = nullptr;
        // What new pages start with and the display broadcaster pushes to
        // every window; none: the page's own.
        CodeFontPreference *codeFont = nullptr;
        CsvNumberFormatPreference *csvNumberFormat = nullptr;
        // Asked off the main thread whether a path is a file, a folder or
        // gone; none: the disk.
        std::shared_ptr<const FileReading> fileReader;
    };

    ViewerWindowManager(std::unique_ptr<ViewerWindowFactory> factory, Dependencies dependencies,
                        QObject *parent = nullptr);
    ~ViewerWindowManager() override;

    // Opens `path` as the request asks; returns the controller that shows
    // it. Whether the file is there the caller has asked off the main
    // thread (a file on a hung mount must not freeze the windows), and told
    // the user with `presentMissingFile` when it is not.
    ManagedViewerWindow *openViewer(const QString &path, const CLIOpenOptions &options, OpenDisposition disposition,
                                    ViewerDocumentWindow *anchor = nullptr,
                                    NewTabPlacement tabPlacement = NewTabPlacement::end,
                                    bool forceSidebarVisible = false);
    // How a saved tab group comes back: `path` opens as a current-tab
    // request without an anchor (a window already showing it is reused), or
    // with `newWindow` in a window of its new own; either way the window
    // then joins the tab window of `tabWindow` as its last tab, behind the
    // tab selected there, taking nothing over from it. Without `tabWindow`
    // it is shown as a window of its own, in `frame` when one is given (so
    // it never shows anywhere else first).
    ManagedViewerWindow *openViewerAsTabOf(ViewerDocumentWindow *tabWindow, const QString &path,
                                           const CLIOpenOptions &options, bool newWindow,
                                           const std::optional<QRect> &frame = std::nullopt);
    // Opens a blank tab after `sender` (a window of its own without one).
    ViewerWindowControlling *openBlankTab(ViewerDocumentWindow *sender = nullptr);
    // Opens a folder tab for `folder`, or brings forward one already listing
    // it (by resolved path) where the disposition allows.
    ManagedBlankTab *openFolder(const QString &folder, const CLIOpenOptions &options, OpenDisposition disposition,
                                ViewerDocumentWindow *anchor = nullptr);
    // A folder goes to a folder tab, a file to a viewer window, a path that
    // is gone to the missing-file alert and the rest to the not-opened alert,
    // once the kind is known off the main thread (`PathLookup`, with its
    // bound); paths asked for one after another open in that order. `done`
    // (optional) is told the window, none for a path not opened.
    void openPath(const QString &path, const CLIOpenOptions &options, OpenDisposition disposition,
                  ViewerDocumentWindow *anchor = nullptr, NewTabPlacement tabPlacement = NewTabPlacement::end,
                  std::function<void(ViewerWindowControlling *)> done = {});
    // The missing-file alert for `path`, offering to remove its bookmark.
    void presentMissingFile(const QString &path);
    // The missing-file alert for a gone path, else the not-opened alert.
    void presentNotOpened(const QString &path, PathKind kind);

    // The sidebar of a blank tab on `directory`: no rows until it lists, the
    // stored display settings; its picks reach this manager as the tab's host.
    BlankTabSidebarContext makeBlankTabSidebar(const QString &directory, SidebarInheritance::Seed seed);

    // Whether a current-tab request without an anchor would reuse a window.
    bool hasReusableWindow(const QString &path) const;
    // The window of the first viewer window (not a slide window) registered
    // under exactly this key; none without one.
    ViewerDocumentWindow *viewerWindow(const QString &key) const;
    // While a saved session comes back: new viewer windows read their file
    // and build their page only once they are first shown (the tabs that stay
    // behind another cost no more than their names at start), and windows
    // come up without taking the keyboard, which the restorer gives to one
    // window at the end.
    void setRestoringSession(bool restoring) { m_restoringSession = restoring; }
    bool isRestoringSession() const { return m_restoringSession; }
    QList<ViewerWindowControlling *> allControllers() const;
    QList<ViewerWindowControlling *> blankTabs() const { return m_blankTabs; }
    bool containsOpenWindow(const ViewerDocumentWindow *window) const;
    void syncWindowsMenuMembership() const;

    void registerController(ViewerWindowControlling *controller, const QString &key);
    void detach(ViewerWindowControlling *controller, const QString &key);
    // A window now shows another file, or its file was renamed: it moves to
    // that file's key. Windows are keyed by `pathKey`.
    void noteFileSwitched(ViewerWindowControlling *controller, const QString &from, const QString &to);

    // Whether a new window's sidebar starts collapsed: always for a slide
    // window; else the options' choice, a request to show it, the state
    // inherited from the source, and last the way the user last toggled one.
    // Pushes global display changes (and refreshed toolbars) to every
    // registered window; made on first use.
    // The bookmarks the windows offer and follow renames in; none without.
    BookmarkStore *bookmarks() const { return m_deps.bookmarks; }
    GlobalDisplayBroadcaster &display();
    // The recorder of recent repositories; none without one.
    RecentRepositoryRecorder *recentRepositories() const { return m_deps.recentRepositories.get(); }
    // Every viewer window's host and the session's one writer; made on
    // first use.
    ViewerWindowSessionSync &sessionSync();

    static bool initialSidebarCollapsed(ViewerWindowKind kind, const std::optional<bool> &showSidebarOption,
                                        bool forceSidebarVisible, const std::optional<bool> &inheritedCollapsed,
                                        bool lastToggledCollapsed);

    // What the windows ask.
    void openElsewhere(const QString &path, OpenDisposition disposition, NewTabPlacement placement,
                       ViewerDocumentWindow *from, const QString &fragment) override;
    void replaceWithDocument(const QString &path, ViewerDocumentWindow *tab,
                             std::function<void(ManagedViewerWindow *)> done) override;
    DocumentDisplaySettings displaySettings() const override;
    bool lastToggledCollapsed() const override;
    void sidebarToggled(bool collapsed) override;

signals:
    // openViewer built a new viewer (or slide) window for a file.
    void viewerWindowOpened(ManagedViewerWindow *controller);

private:
    std::shared_ptr<const FileReading> fileReader() const;
    // GlobalDisplayBroadcasterHost (with displaySettings above)
    void addBookmark(const QString &path) override;
    QList<DisplayBroadcastTarget *> displayTargets() const override;

    void adopt(ViewerWindowControlling *controller);
    void release(ViewerWindowControlling *controller);
    std::optional<bool> inheritedCollapsed(ViewerDocumentWindow *source) const;
    static SidebarInheritanceSource *inheritanceSource(ViewerDocumentWindow *window);
    static SidebarInheritance::Seed sidebarSeed(ViewerDocumentWindow *source);
    SidebarDisplayDefaultsProviding &sidebarDisplayDefaults();

    std::unique_ptr<ViewerWindowFactory> m_factory;
    Dependencies m_deps;
    QMap<QString, QList<ViewerWindowControlling *>> m_controllers;
    QList<ViewerWindowControlling *> m_blankTabs;
    // Closed, waiting for the call chain that closed them to return.
    QList<ViewerWindowControlling *> m_released;
    std::unique_ptr<GlobalDisplayBroadcaster> m_display;
    std::unique_ptr<ViewerWindowSessionSync> m_sessionSync;
    // Blank tabs' display settings when none are shared.
    std::unique_ptr<UserDefaults> m_ownDefaults;
    std::unique_ptr<SidebarDisplayDefaults> m_ownDisplayDefaults;
    bool m_restoringSession = false;
    // While openViewerAsTabOf runs: the window whose group a new window joins.
    QPointer<ViewerDocumentWindow> m_joinsGroupOf;
    // While openViewerAsTabOf runs: the frame of a new window of its own.
    std::optional<QRect> m_newWindowFrame;
    // Opens of `openPath` waiting for their answer or for those before them.
    struct PendingOpen;
    std::deque<std::shared_ptr<PendingOpen>> m_pendingOpens;
};

} // namespace tandro
