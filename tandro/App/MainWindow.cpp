#include "tandro/App/MainWindow.h"

#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"

namespace tandro::MainWindow {

ViewerDocumentWindow *documentWindow()
{
    for (TabGroupWindow *group : TabGroupWindow::orderedWindows()) {
        if (group->isVisible() && group->selectedWindow())
            return group->selectedWindow();
    }
    return nullptr;
}

ViewerWindowController *viewerWindow()
{
    ViewerDocumentWindow *window = documentWindow();
    return window ? dynamic_cast<ViewerWindowController *>(window->controller()) : nullptr;
}

BlankTabWindowController *blankTab()
{
    ViewerDocumentWindow *window = documentWindow();
    return window ? dynamic_cast<BlankTabWindowController *>(window->controller()) : nullptr;
}

} // namespace tandro::MainWindow
