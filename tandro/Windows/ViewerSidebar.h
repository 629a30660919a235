#pragma once

#include "TandroKit/Page/OpenDisposition.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/Sidebar/SidebarInheritance.h"
#include "tandro/Sidebar/SidebarNavigator.h"
#include "tandro/Viewer/PresentationIntent.h"
#include "tandro/ViewerViews/SlideKeyMonitor.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class FileListView;
class NavigationHistory;
class UserDefaults;

// What a window's sidebar needs of the document area beside it.
class ViewerSidebarDocument {
public:
    virtual ~ViewerSidebarDocument() = default;
    // The file the window shows, or is about to show; none in a tab without
    // a document, which a file picked in the sidebar replaces.
    virtual std::optional<QString> currentFile() const = 0;
    virtual PreviewTarget presentedTarget() const = 0;
    virtual void present(const PreviewTarget &target) = 0;
    // Shows another file in place of what the window shows (a listed folder
    // too), once it is known off the main thread to be there: the left
    // file's scroll position is kept, the new one opens in the mode
    // remembered for it, the title follows. Not switched when the file is
    // missing or no file (the user is told) or nothing took it; `done` is
    // told which.
    virtual void showFile(const QString &path, std::function<void(FileSwitchOutcome)> done) = 0;
    virtual GitComparisonTarget comparisonTarget() const = 0;
    virtual void setComparisonTarget(GitComparisonTarget target) = 0;
    // The diff follows a changed git state; then the chrome.
    virtual void refreshGitContext() = 0;
    virtual void refreshChrome() = 0;
    // Another tab or window; sidebar rows open new tabs at the group's end.
    virtual void openElsewhere(const QString &path, OpenDisposition disposition) = 0;
    // Whether the window's sidebar is collapsed, for windows opened from it;
    // none when the window does not say.
    virtual std::optional<bool> sidebarCollapsed() const = 0;
};

// One window's sidebar (a viewer window's or a blank tab's): its navigator,
// the list view over it, and the window's side of both (file switches,
// folder navigation, back and forward, what a window opened from this one
// takes over). Main thread only.
class ViewerSidebar final : public QObject,
                            public SidebarNavigatorHost,
                            public FileListViewHost,
                            public SidebarInheritanceSource {
    Q_OBJECT
public:
    struct Setup {
        QString file;
        QString home;
        // None: settings of this window alone, starting from the defaults.
        SidebarDisplayDefaultsProviding *displayDefaults = nullptr;
        SidebarDisplayOverrides overrides;
        SidebarNavigator::Dependencies dependencies;
        SidebarInheritance::Seed seed;
    };

    ViewerSidebar(ViewerSidebarDocument &document, Setup setup, QObject *parent = nullptr);
    // Over a navigator made elsewhere (a blank tab's), with what its window
    // took over from its source.
    ViewerSidebar(ViewerSidebarDocument &document, std::unique_ptr<SidebarNavigator> navigator,
                  SidebarInheritance::Seed seed, QObject *parent = nullptr);
    ~ViewerSidebar() override;

    SidebarNavigator &navigator() { return *m_navigator; }
    FileListModel &model() { return m_navigator->fileListModel(); }
    // The list view, made on first use; it belongs to the widget that shows
    // it, which the window controller destroys before this sidebar.
    FileListView *view();
    const NavigationHistory &history() const;

    // Ties the sidebar to the window, lists its folder and records the first
    // place (a window without a document has none).
    void start();
    // Shows `path` in the window; the sidebar follows.
    void switchFile(const QString &path);
    // The document area showed another file by itself (a link): the sidebar follows.
    void documentDidSwitch(const QString &path);
    // The shown file was renamed or moved on disk: the sidebar goes to its
    // folder and the history follows the name.
    void documentDidRename(const QString &from, const QString &to);
    void navigateToFolder(const QString &folder);
    void navigateHistory(int step);
    // Steps to the next or previous file of the list from the selected row;
    // folders are skipped and at either end nothing happens.
    void moveToAdjacentFile(SlideKeyAction action);
    // The window became active again: its folder may have changed meanwhile.
    void refreshListing();
    void cancelPendingWork();

    // SidebarNavigatorHost
    std::optional<QString> currentFileURL() const override;
    std::optional<PreviewTarget> presentedTarget() const override;
    void performFileSwitch(const QString &path, std::function<void(FileSwitchOutcome)> done) override;
    void historyStateDidChange() override;
    void gitContextDidChange() override;
    GitComparisonTarget comparisonTarget() const override;

    // FileListViewHost
    void fileListDidSelectFile(const QString &path) override;
    void fileListDidSelectFolder(const QString &path) override;
    void fileListDidRequestNavigation(const QString &folder) override;
    void fileListDidRequestOpenElsewhere(const QString &path, OpenDisposition disposition) override;
    void fileListDidRequestExpand(const FileListEntry &entry) override;
    void fileListDidRequestCollapse(const FileListEntry &entry) override;
    void fileListDidRequestDisplayChange(const SidebarDisplayChange &change) override;
    void fileListDidRequestComparisonTarget(GitComparisonTarget target) override;

    // SidebarInheritanceSource
    SidebarNavigator *inheritableSidebar() const override { return m_navigator.get(); }
    std::optional<bool> resolvedSidebarCollapsed() const override;

private:
    ViewerSidebarDocument &m_document;
    std::unique_ptr<UserDefaults> m_ownDefaults;
    std::unique_ptr<SidebarDisplayDefaults> m_ownDisplayDefaults;
    SidebarInheritance::Seed m_seed;
    std::unique_ptr<SidebarNavigator> m_navigator;
    QPointer<FileListView> m_view; // its parent's
    // The file this sidebar is switching the document to, until it has.
    std::optional<QString> m_switchingTo;
};

} // namespace tandro
