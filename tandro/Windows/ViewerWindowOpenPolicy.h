#pragma once

#include "TandroKit/Page/OpenDisposition.h"

#include <QList>

namespace tandro {

class ViewerDocumentWindow;
class ViewerWindowControlling;

// The two pure decisions of the open road: where a request really goes, and
// which window already showing the file may take it.
namespace ViewerWindowOpenPolicy {

// A new tab from a slide window becomes a new window; a current-tab request
// from a blank tab becomes a new tab beside it.
OpenDisposition effectiveDisposition(OpenDisposition disposition, const ViewerDocumentWindow *anchor);

// Among the controllers registered for one file, the one that takes the
// request: never for new and slide windows; the first viewer for the
// current tab; for a new tab, the first viewer in the anchor's group (none
// without an anchor). Slide windows are never reused.
ViewerWindowControlling *reusableController(const QList<ViewerWindowControlling *> &candidates,
                                            OpenDisposition disposition, ViewerDocumentWindow *anchor);

// The same decision over any windows (folder tabs among them): never for new
// and slide windows; the first for the current tab; for a new tab, the first
// in the anchor's group (none without an anchor).
ViewerWindowControlling *reusableWindow(const QList<ViewerWindowControlling *> &candidates, OpenDisposition disposition,
                                        ViewerDocumentWindow *anchor);

} // namespace ViewerWindowOpenPolicy

} // namespace tandro
