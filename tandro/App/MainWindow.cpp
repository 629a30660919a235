/*
 * Looks up the front window afresh on every call and narrows its controller to the kind asked for;
 * nothing is cached here.
 */
#include "tandro/App/MainWindow.h"

#include "tandro/Windows/BlankTabWindowController.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerTabGrouping.h"
#include "tandro/Windows/ViewerWindowController.h"

namespace tandro::MainWindow {

ViewerDocumentWindow *documentWindow()
{
    return ViewerTabGrouping::frontWindow();
}

ViewerWindowController *viewerWindow()
{
    ViewerDocumentWindow *window = documentWindow();
    // Null both when there is no front window and when its controller is of another type.
    return window ? dynamic_cast<ViewerWindowController *>(window->controller()) : nullptr;
}

BlankTabWindowController *blankTab()
{
    ViewerDocumentWindow *window = documentWindow();
    return window ? dynamic_cast<BlankTabWindowController *>(window->controller()) : nullptr;
}

} // namespace tandro::MainWindow
