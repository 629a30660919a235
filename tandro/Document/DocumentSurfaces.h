#pragma once

#include "tandro/Viewer/DocumentSurface.h"

#include <QPointer>

#include <memory>

namespace tandro {

class FindOptionsPreference;
class PDFFindModel;
class PDFPageIndicatorModel;
class PDFViewProxy;
class WebViewProxy;

// The surfaces one window shows documents on: its web page and its PDF view
// (each through a proxy that holds the view weakly; both proxies are owned
// here and handed out by reference), the PDF find and page indicator models,
// and per surface the renderer that takes the document commands and display
// settings.
class DocumentSurfaces {
public:
    // Without renderers, the web page's and the PDF view's own. The PDF find
    // reads its case switch from `findOptions` (off once it is gone).
    explicit DocumentSurfaces(FindOptionsPreference *findOptions = nullptr,
                              std::shared_ptr<DocumentSurfaceOperating> webRenderer = {},
                              std::shared_ptr<DocumentSurfaceOperating> pdfRenderer = {});
    ~DocumentSurfaces();

    WebViewProxy &web() const { return *m_web; }
    PDFViewProxy &pdf() const { return *m_pdf; }
    PDFFindModel &pdfFind() const { return *m_pdfFind; }
    PDFPageIndicatorModel &pdfPageIndicator() const { return *m_pdfPageIndicator; }
    DocumentSurfaceOperating &webRenderer() const { return *m_webRenderer; }
    DocumentSurfaceOperating &pdfRenderer() const { return *m_pdfRenderer; }
    // The same renderers as display-setting receivers.
    DocumentSurfaceSyncing &webSyncing() const { return *m_webSyncing; }
    DocumentSurfaceSyncing &pdfSyncing() const { return *m_pdfSyncing; }

private:
    std::unique_ptr<WebViewProxy> m_web;
    std::unique_ptr<PDFViewProxy> m_pdf;
    std::shared_ptr<DocumentSurfaceOperating> m_webRenderer;
    std::unique_ptr<PDFFindModel> m_pdfFind;
    std::unique_ptr<PDFPageIndicatorModel> m_pdfPageIndicator;
    std::shared_ptr<DocumentSurfaceOperating> m_pdfRenderer;
    DocumentSurfaceSyncing *m_webSyncing = nullptr;
    DocumentSurfaceSyncing *m_pdfSyncing = nullptr;
};

} // namespace tandro
