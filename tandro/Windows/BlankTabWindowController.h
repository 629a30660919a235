#pragma once

#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/SidebarViews/FolderListingView.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace tandro {

class ViewerDocumentWindow;
class ViewerToolbarController;
class ViewerSplitView;

// A tab without a document: an empty tab offering to open a file, or a
// folder tab listing a folder beside the sidebar. The file picked replaces
// it (the open road closes it and puts the file's window in its place).
class BlankTabWindowController final : public QObject, public ManagedBlankTab {
    Q_OBJECT

public:
    // `openFile` opens the picked file as a current-tab request from this
    // tab's window. With a `folder` the tab lists it.
    explicit BlankTabWindowController(std::function<void(const QString &, ViewerDocumentWindow *)> openFile,
                                      std::optional<QString> folder = std::nullopt, bool sidebarCollapsed = false);
    ~BlankTabWindowController() override;

    ViewerDocumentWindow *documentWindow() const override;
    std::optional<QString> presentedFolder() const override;
    void applyFolderOptions(const CLIOpenOptions &options) override;

    // Asks for a file with the file dialog and opens it.
    void showOpenPanel();
    // A file chosen in the tab (the listing, the sidebar): on the next turn
    // it replaces the tab.
    void selectFile(const QString &path);
    // Moves the folder tab into another folder (a folder row opened, the
    // sidebar's navigation): the listing and the title follow.
    void navigateToFolder(const QString &folder);

    // The folder tab's listing; none for an empty tab.
    FolderListingView *folderListing() const { return m_listing; }
    // The split view beside a sidebar; none while blank tabs have no sidebar.
    ViewerSplitView *splitView() const { return m_split; }
    GitComparisonTarget comparisonTarget() const { return m_comparisonTarget; }

private:
    void makePlaceholder(QVBoxLayout &layout);
    void makeFolderContent(QVBoxLayout &layout, bool sidebarCollapsed);
    void applyTitle();

    std::function<void(const QString &, ViewerDocumentWindow *)> m_openFile;
    std::unique_ptr<ViewerDocumentWindow> m_window;
    std::optional<QString> m_folder;
    QPointer<FolderListingView> m_listing;
    ViewerSplitView *m_split = nullptr;
    ViewerToolbarController *m_toolbar = nullptr;
    GitComparisonTarget m_comparisonTarget = GitComparisonTarget::parentBranch;
};

} // namespace tandro
