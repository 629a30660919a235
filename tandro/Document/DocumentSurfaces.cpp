#include "tandro/Document/DocumentSurfaces.h"

#include "TandroRenderKit/WebViewProxy.h"
#include "tandro/Document/PDFSurfaceStandIn.h"
#include "tandro/Document/WebViewDocumentRenderer.h"

namespace tandro {

namespace {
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

DocumentSurfaceSyncing *syncingOf(DocumentSurfaceOperating &renderer)
{
    static NoSyncing none;
    auto *syncing = dynamic_cast<DocumentSurfaceSyncing *>(&renderer);
    return syncing ? syncing : &none;
}
} // namespace

DocumentSurfaces::DocumentSurfaces(std::shared_ptr<DocumentSurfaceOperating> webRenderer,
                                   std::shared_ptr<DocumentSurfaceOperating> pdfRenderer)
    : m_web(std::make_shared<WebViewProxy>()), m_pdf(std::make_shared<PDFSurfaceStandIn>())
{
    m_webRenderer = webRenderer
                        ? std::move(webRenderer)
                        : std::make_shared<WebViewDocumentRenderer>(m_web, kZoomStep, kMinZoom, kMaxZoom, kDefaultZoom);
    m_pdfRenderer = pdfRenderer ? std::move(pdfRenderer) : std::shared_ptr<DocumentSurfaceOperating>(m_pdf);
    m_webSyncing = syncingOf(*m_webRenderer);
    m_pdfSyncing = syncingOf(*m_pdfRenderer);
}

DocumentSurfaces::~DocumentSurfaces() = default;

} // namespace tandro
