#pragma once

#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/Sidebar/SidebarNavigator.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Windows/BlankTabSidebarContext.h"
#include "tandro/Windows/ViewerSidebar.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QStackedWidget;

namespace tandro {

class FileListView;
class PresentationIntent;
class ViewerDocumentWindow;
class ViewerToolbarController;
class ViewerSplitView;

// A tab without a document: an empty tab offering to open a file, or a
// folder tab listing a folder. With a sidebar (beside a window that had one,
// and every folder tab) the page sits beside it in a split view. The file
// picked replaces the tab: the open road closes it and puts the file's
// window in its place.
class BlankTabWindowController final : public QObject,
                                       public ManagedBlankTab,
                                       public SidebarInheritanceSource,
                                       public CommandPerforming {
    Q_OBJECT

public:
    // A file chosen in the tab replaces it through `host` (none: nothing
    // opens), which outlives the tab. With a `folder` the tab lists it.
    BlankTabWindowController(ViewerWindowHost *host, std::optional<BlankTabSidebarContext> sidebar,
                             std::optional<QString> folder = std::nullopt);
    ~BlankTabWindowController() override;

    ViewerDocumentWindow *documentWindow() const override;
    std::optional<QString> presentedFolder() const override;
    void applyFolderOptions(const CLIOpenOptions &options) override;
    SidebarInheritanceSource *sidebarSource() const override;
    GitComparisonTarget comparisonTarget() const override { return m_comparisonTarget; }

    // The Open button: the application's open dialog, which opens what is
    // chosen in this tab's place.
    void showOpenPanel();
    // Moves into a folder (a folder row opened in the listing, the
    // sidebar's navigation): with a sidebar it follows, inside the home
    // folder only; the listing and the title follow.
    void navigateToFolder(const QString &folder);
    // The tab came to the front: a listed folder deleted meanwhile gives way
    // to the placeholder and the sidebar lists its folder again.
    void windowDidBecomeKey();

    // The folder tab's listing; none while the tab lists no folder.
    FolderListingView *folderListing() const;
    // The split view beside the sidebar; none without a sidebar.
    ViewerSplitView *splitView() const { return m_split; }
    SidebarNavigator *sidebar() const;
    // The sidebar beside the page; none without one.
    ViewerSidebar *viewerSidebar() const { return m_sidebar.get(); }
    FileListView *sidebarView() const;
    ViewerToolbarController *toolbarController() const { return m_toolbar; }
    // Where quick open looks from: a file that does not exist in the
    // sidebar's folder; none without a sidebar.
    std::optional<QString> quickOpenAnchor() const;

    // The tab has no document: of the document commands it answers only
    // the sidebar toggle, when it has a sidebar.
    QList<CommandState> commandStates(const QList<Command> &commands) const override;
    bool perform(Command command) override;

    // SidebarInheritanceSource
    SidebarNavigator *inheritableSidebar() const override { return sidebar(); }
    std::optional<bool> resolvedSidebarCollapsed() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class SidebarDocument;

    QWidget *makePlaceholder();
    QWidget *makeSidebarSplit(QWidget *content);
    void showTarget();
    void applyTitle();
    // A file picked in the listing (or the sidebar) replaces the tab.
    void pickFile(const QString &path);
    // `done` is told whether it did, once the file was looked for.
    void replaceWithFile(const QString &path, std::function<void(FileSwitchOutcome)> done);

    ViewerWindowHost *m_host = nullptr;
    std::unique_ptr<ViewerSidebarDocument> m_sidebarDocument;
    std::unique_ptr<ViewerSidebar> m_sidebar;
    std::optional<bool> m_seedCollapsed;
    std::unique_ptr<ViewerDocumentWindow> m_window;
    std::unique_ptr<PresentationIntent> m_intent;
    QStackedWidget *m_page = nullptr;
    QWidget *m_placeholder = nullptr;
    QPointer<FolderListingView> m_listing;
    QPointer<FileListView> m_sidebarView;
    ViewerSplitView *m_split = nullptr;
    ViewerToolbarController *m_toolbar = nullptr;
    GitComparisonTarget m_comparisonTarget = GitComparisonTarget::parentBranch;
};

} // namespace tandro
