#pragma once

#include "TandroKit/Page/ViewerBridge.h"
#include "tandro/Viewer/DocumentSurface.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerStore.h"

#include <functional>

class QWidget;

namespace tandro {

class DocumentSurfaces;
class ZoomStore;

// Routes one window's document commands (zoom, print, jumps, scroll
// capture, jump availability, renames) to the surface that shows the loaded
// content, after asking the window's capabilities. Main thread only.
class DocumentCommandController {
public:
    using CapabilitiesSource = std::function<ViewerCapabilities()>;
    using ZoomChanged = std::function<void(double zoom)>;
    using ScrollPositionSaved = std::function<void(double position, const QString &path, ViewerBridge::ViewMode mode)>;

    DocumentCommandController(DocumentSurfaces &surfaces, ZoomStore &zoomStore, CurrentDocumentRef currentDocument,
                              CapabilitiesSource capabilities, ZoomChanged onZoomChanged,
                              ScrollPositionSaved onScrollPositionSaved);

    // The PDF surface's renderer while the loaded content is a PDF, else the
    // web page's (so while a PDF replaces a page, the page stays in charge
    // until the PDF has arrived).
    DocumentSurfaceOperating &renderer() const;
    DocumentSurfaces &surfaces() const { return m_surfaces; }
    ViewerCapabilities capabilities() const { return m_capabilities(); }

    void changeZoom(ZoomChange change);
    void printDocument(QWidget *window);
    // The document's first jump bar, or find where it has none.
    void toggleJump();
    void syncJumpAvailability();
    // Asks the surface for its position; when it answers (maybe later), the
    // position is reported with the file and side it was asked for.
    void saveCurrentScrollPosition(const QString &path, ViewerBridge::ViewMode mode);
    void noteRename(const QString &from, const QString &to);

    // The print job's title for a file: its name without the extension.
    static QString printJobTitle(const QString &path);

private:
    DocumentSurfaces &m_surfaces;
    ZoomStore &m_zoomStore;
    CurrentDocumentRef m_currentDocument;
    CapabilitiesSource m_capabilities;
    ZoomChanged m_onZoomChanged;
    ScrollPositionSaved m_onScrollPositionSaved;
};

} // namespace tandro
