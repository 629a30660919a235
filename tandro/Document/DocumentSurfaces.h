#pragma once

#include "tandro/Viewer/DocumentSurface.h"

#include <memory>

namespace tandro {

class PDFSurfaceStandIn;
class WebViewProxy;

// The surfaces one window shows documents on: its web page (through the
// proxy, weak on the view) and its PDF surface, each with the renderer that
// takes the document commands and display settings.
class DocumentSurfaces {
public:
    // Without renderers, the web page's and the PDF surface's own.
    DocumentSurfaces(std::shared_ptr<DocumentSurfaceOperating> webRenderer = {},
                     std::shared_ptr<DocumentSurfaceOperating> pdfRenderer = {});
    ~DocumentSurfaces();

    const std::shared_ptr<WebViewProxy> &web() const { return m_web; }
    PDFSurfaceStandIn &pdf() const { return *m_pdf; }
    DocumentSurfaceOperating &webRenderer() const { return *m_webRenderer; }
    DocumentSurfaceOperating &pdfRenderer() const { return *m_pdfRenderer; }
    // The same renderers as display-setting receivers.
    DocumentSurfaceSyncing &webSyncing() const { return *m_webSyncing; }
    DocumentSurfaceSyncing &pdfSyncing() const { return *m_pdfSyncing; }

private:
    std::shared_ptr<WebViewProxy> m_web;
    std::shared_ptr<PDFSurfaceStandIn> m_pdf;
    std::shared_ptr<DocumentSurfaceOperating> m_webRenderer;
    std::shared_ptr<DocumentSurfaceOperating> m_pdfRenderer;
    DocumentSurfaceSyncing *m_webSyncing = nullptr;
    DocumentSurfaceSyncing *m_pdfSyncing = nullptr;
};

} // namespace tandro
