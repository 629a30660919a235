/*
 * Connects the quick open panel to the window in use. toggle picks the window to show the panel
 * over; makeQuickOpenEnvironment takes a snapshot of that window's file and hidden-files switch;
 * openQuickOpenChoice asks the host again for the active viewer, so the choice goes to the window
 * active at that moment. A viewer window is preferred to a blank tab throughout.
 */
#include "tandro/QuickOpen/QuickOpenCoordinator.h"

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "tandro/QuickOpen/AppQuickOpenEnvironment.h"
#include "tandro/QuickOpen/QuickOpenView.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"

#include <QApplication>

namespace tandro {

QuickOpenCoordinator::QuickOpenCoordinator(QuickOpenHost &host, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_host(host), m_deps(std::move(dependencies)),
      m_panelController(std::make_unique<QuickOpenPanelController>(*this))
{}

QuickOpenCoordinator::~QuickOpenCoordinator() = default;

void QuickOpenCoordinator::toggle()
{
    if (m_panelController->panel()) {
        m_panelController->dismiss();
        return;
    }
    QWidget *anchor = nullptr;
    if (ViewerWindowController *viewer = m_host.activeViewerWindow())
        anchor = viewer->documentWindow();
    else if (BlankTabWindowController *blank = m_host.activeBlankTab())
        anchor = blank->documentWindow();
    // Reached also when a viewer or blank tab is active but has no document window.
    if (!anchor)
        anchor = QApplication::activeWindow();
    // No window, nothing to show the panel in.
    if (anchor)
        m_panelController->present(anchor);
}

std::unique_ptr<QuickOpenEnvironment> QuickOpenCoordinator::makeQuickOpenEnvironment()
{
    AppQuickOpenEnvironment::Inputs inputs;
    inputs.gitIndex = m_deps.gitIndex;
    inputs.recentDocuments = m_deps.recentDocuments;
    inputs.bookmarks = m_deps.bookmarks;
    // The stored setting is the starting value; a viewer's sidebar, or a blank tab's if it has
    // one, overrides it below with the switch of that window.
    inputs.includesHiddenFiles = m_deps.displayDefaults && m_deps.displayDefaults->settings().showHiddenFiles;
    if (ViewerWindowController *viewer = m_host.activeViewerWindow()) {
        inputs.currentFile = viewer->currentFilePath();
        inputs.includesHiddenFiles = viewer->sidebar().model().display().settings().showHiddenFiles;
    } else if (BlankTabWindowController *blank = m_host.activeBlankTab()) {
        inputs.currentFile = blank->quickOpenAnchor();
        if (ViewerSidebar *sidebar = blank->viewerSidebar())
            inputs.includesHiddenFiles = sidebar->model().display().settings().showHiddenFiles;
    }
    // Done ahead of the candidate job, which asks the same index for this file's repository root.
    if (inputs.currentFile && m_deps.gitIndex)
        m_deps.gitIndex->warm(*inputs.currentFile);
    return std::make_unique<AppQuickOpenEnvironment>(std::move(inputs));
}

void QuickOpenCoordinator::openQuickOpenChoice(const QString &path)
{
    ViewerWindowController *viewer = m_host.activeViewerWindow();
    if (!viewer) {
        m_host.openWithoutViewer(path);
        return;
    }
    // The window is brought up before the switch; without one the file is still switched.
    if (ViewerDocumentWindow *window = viewer->documentWindow())
        window->showWindow();
    viewer->switchFile(path);
    // Comes after the switch, so the focus command is carried out once the viewer has been told to
    // change files.
    viewer->perform(Command::focusContentSurface);
}

} // namespace tandro
