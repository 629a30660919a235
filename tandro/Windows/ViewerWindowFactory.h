#pragma once

#include "tandro/Document/DocumentSurfaceStack.h"
#include "tandro/Sidebar/SidebarNavigator.h"
#include "tandro/Windows/BlankTabSidebarContext.h"
#include "tandro/Windows/ViewerWindowManager.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class ViewerWindowSessionSync;

// What the window manager builds its windows with, and what it asks of the
// application around it. The manager owns the factory, and every window
// built for it; the manager is each window's host.
class ViewerWindowFactory {
public:
    virtual ~ViewerWindowFactory() = default;

    // A viewer or slide window.
    virtual ManagedViewerWindow *makeController(ViewerWindowManager &manager,
                                                const ViewerWindowManager::NewWindow &request) = 0;
    // An empty tab, with a sidebar when one is given.
    virtual ViewerWindowControlling *makeBlankTab(ViewerWindowManager &manager,
                                                  std::optional<BlankTabSidebarContext> sidebar) = 0;
    // A tab listing a folder.
    virtual ManagedBlankTab *makeFolderTab(ViewerWindowManager &manager, ViewerWindowManager::NewFolderTab request) = 0;

    // Tells the user a file to open is missing, offering to remove its
    // bookmark when `removeBookmark` is given; default: the missing-file
    // alert over the active window.
    virtual void presentFileNotFound(const QString &path, std::function<void()> removeBookmark);
    // Default: the file system.
    virtual bool fileExists(const QString &path) const;
    virtual bool isDirectory(const QString &path) const;
    // The code font and CSV number format as they are now: new pages start
    // with them, and the display broadcaster pushes them to every window;
    // default: the page's own.
    virtual DocumentDisplaySettings displaySettings() const { return {}; }
    // How the user last toggled any sidebar; default: collapsed.
    virtual bool lastToggledCollapsed() const { return true; }
    // Records the user's toggle of a sidebar; default: nothing is kept.
    virtual void sidebarToggled(bool /*collapsed*/) {}
    // The listers and git reader blank tabs' sidebars are built over;
    // default: background listings, no git.
    virtual SidebarNavigator::Dependencies sidebarDependencies() const { return {}; }
    // Files dropped on `window` (supported files, no folders); default:
    // nothing opens.
    virtual void openDroppedFiles(ViewerWindowManager &manager, const QStringList &paths, ViewerDocumentWindow *window);
    // The application's open dialog, asked for from a window; default: none.
    virtual void showOpenPanel(ViewerWindowManager & /*manager*/) {}
    // The windows' delegate and the session's writer; default: one that
    // keeps the registry, the windows menu and the repositories up to date
    // and no session.
    virtual std::unique_ptr<ViewerWindowSessionSync> makeSessionSync(ViewerWindowManager &manager);
};

} // namespace tandro
