#include "tandro/Document/DocumentSurfaces.h"

#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/WebViewDocumentRenderer.h"
#include "tandro/PDF/PDFDocumentRenderer.h"
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFPageIndicatorModel.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

namespace tandro {

namespace {
// Given to both built-in renderers, so page and PDF share one step and range; from 1.0 to 2.0 is
// four steps.
constexpr double kZoomStep = 0.25;
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 2.0;
constexpr double kDefaultZoom = 1.0;

// Renderers given without the settings side get settings that do nothing.
class NoSyncing final : public DocumentSurfaceSyncing {
public:
    void applyCodeFont(const std::optional<QString> &, std::optional<double>) override {}
    void applyCsvNumberFormat(bool, CsvNegativeStyle) override {}
    void applyJumpAvailability(const DocumentJumpKinds &) override {}
    void noteRename(const QString &, const QString &) override {}
};

// Never null, so callers need no check. The result belongs to the renderer or is the shared static
// object; callers must not delete it.
DocumentSurfaceSyncing *syncingOf(DocumentSurfaceOperating &renderer)
{
    static NoSyncing none;
    auto *syncing = dynamic_cast<DocumentSurfaceSyncing *>(&renderer);
    return syncing ? syncing : &none;
}
} // namespace

DocumentSurfaces::DocumentSurfaces(FindOptionsPreference *findOptions,
                                   std::shared_ptr<DocumentSurfaceOperating> webRenderer,
                                   std::shared_ptr<DocumentSurfaceOperating> pdfRenderer)
    : m_web(std::make_unique<WebViewProxy>()), m_pdf(std::make_unique<PDFViewProxy>())
{
    m_webRenderer = webRenderer ? std::move(webRenderer)
                                : std::make_shared<WebViewDocumentRenderer>(m_web.get(), kZoomStep, kMinZoom, kMaxZoom,
                                                                            kDefaultZoom);
    // Made before the PDF renderer, which is handed a pointer to it.
    m_pdfFind = std::make_unique<PDFFindModel>(m_pdf.get(), findOptions);
    m_pdfPageIndicator = std::make_unique<PDFPageIndicatorModel>(m_pdf.get());
    m_pdfPageIndicator->observe();
    m_pdfRenderer = pdfRenderer ? std::move(pdfRenderer)
                                : std::make_shared<PDFDocumentRenderer>(m_pdf.get(), m_pdfFind.get(), kZoomStep,
                                                                        kMinZoom, kMaxZoom, kDefaultZoom);
    // Last, since these point into the renderers chosen above and stay valid only while those are
    // held.
    m_webSyncing = syncingOf(*m_webRenderer);
    m_pdfSyncing = syncingOf(*m_pdfRenderer);
}

DocumentSurfaces::~DocumentSurfaces() = default;

} // namespace tandro
