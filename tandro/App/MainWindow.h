#pragma once

namespace tandro {

class BlankTabWindowController;
class ViewerDocumentWindow;
class ViewerWindowController;

// The application's main window: the selected tab of the tab window that
// was active last and is still shown (a dialog or panel in front does not
// change it). Main thread only.
namespace MainWindow {

ViewerDocumentWindow *documentWindow();
// Its controller when it is a viewer or slide window; none otherwise.
ViewerWindowController *viewerWindow();
// Its controller when it is a blank tab; none otherwise.
BlankTabWindowController *blankTab();

} // namespace MainWindow

} // namespace tandro
