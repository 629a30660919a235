/*
 * Loads one file through a one-shot renderer and places the resulting web view in its layout. The
 * web view is added as soon as the renderer announces it, ahead of the final result; the
 * completion callback then keeps it, replaces it or swaps in a message.
 */
#include "tandro/Panels/RenderedMarkdownView.h"

#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"
#include "TandroKit/Page/RendererFeatures.h"
#include "TandroRenderKit/OneShot/OneShotRenderer.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace tandro {

RenderedMarkdownView::RenderedMarkdownView(const QString &filePath, const QString &failureMessage, QWidget *parent)
    : QWidget(parent), m_renderer(std::make_unique<OneShotRenderer>(RendererFeatures::quickLookRestricted()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page shows as soon as it is made; it renders while visible.
    connect(m_renderer.get(), &OneShotRenderer::webViewMade, this, [this](QWebEngineView *webView) {
        // Only the first web view is taken here; the completion callback deals with a different
        // one.
        if (webView && !m_webView) {
            m_webView = webView;
            fill(webView);
        }
    });
    // The callback checks this guarded pointer first, so a call after the widget's destruction
    // does nothing.
    QPointer<RenderedMarkdownView> self(this);
    m_renderer->load(filePath, std::nullopt, std::make_shared<DefaultFileReader>(),
                     ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0,
                     [self, failureMessage](const OneShotResult &result) {
                         if (!self)
                             return;
                         // A rejected load can still carry a web view, perhaps one already in the
                         // layout, so it is hidden before the message takes the space. webView()
                         // returns null from then on.
                         if (result.rejectReason || !result.webView) {
                             if (result.webView)
                                 result.webView->hide();
                             self->m_webView = nullptr;
                             self->m_failureLabel = new QLabel(failureMessage);
                             self->m_failureLabel->setAlignment(Qt::AlignCenter);
                             self->m_failureLabel->setWordWrap(true);
                             self->m_failureLabel->setContentsMargins(20, 20, 20, 20);
                             self->fill(self->m_failureLabel);
                         } else if (self->m_webView != result.webView) {
                             self->m_webView = result.webView;
                             self->fill(result.webView);
                         }
                         // Set before the signal, so a slot that asks isLoaded() gets true.
                         self->m_loaded = true;
                         emit self->loaded();
                     });
}

RenderedMarkdownView::~RenderedMarkdownView()
{
    // The page goes before the renderer that drives it.
    delete m_webView;
}

// Setting the parent hides a widget, so the explicit show at the end is needed for a child added
// to a view already on screen.
void RenderedMarkdownView::fill(QWidget *child)
{
    child->setParent(this);
    layout()->addWidget(child);
    child->show();
}

} // namespace tandro
