#pragma once

#include "TandroKit/Page/ViewerBridge.h"
#include "tandro/Viewer/DocumentSurface.h"
#include "tandro/Viewer/ViewerCapabilities.h"
#include "tandro/Viewer/ViewerStore.h"

#include <memory>

class QWidget;

namespace tandro {

class DocumentSurfaces;
class ZoomStore;

// What the document commands ask of the window that owns them.
class DocumentCommandHost {
public:
    virtual ~DocumentCommandHost() = default;
    // What the window allows now; a command it forbids does nothing.
    virtual ViewerCapabilities capabilities() const = 0;
    // A surface computed a new zoom for the shown file.
    virtual void documentZoomChanged(double zoom) = 0;
    // The scroll position asked for by saveCurrentScrollPosition, for the
    // file and side it was asked for (maybe later).
    virtual void scrollPositionSaved(double position, const QString &path, ViewerBridge::ViewMode mode) = 0;
};

// Routes one window's document commands (zoom, print, jumps, scroll
// capture, jump availability, renames) to the surface that shows the loaded
// content, after asking the window's capabilities. Main thread only.
class DocumentCommandController {
public:
    // `host` outlives the controller.
    DocumentCommandController(DocumentSurfaces &surfaces, ZoomStore &zoomStore, CurrentDocumentRef currentDocument,
                              DocumentCommandHost &host);

    // The PDF surface's renderer while the loaded content is a PDF, else the
    // web page's (so while a PDF replaces a page, the page stays in charge
    // until the PDF has arrived).
    DocumentSurfaceOperating &renderer() const;
    DocumentSurfaces &surfaces() const { return m_surfaces; }
    ViewerCapabilities capabilities() const { return m_host.capabilities(); }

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
    DocumentCommandHost &m_host;
    // A surface's late answer reaches the host only while this lives.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace tandro
