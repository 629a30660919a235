/*
 * Layers a window's web page, PDF view and status views in one grid cell and keeps them in step
 * with the store. Model signals schedule one evaluation for the next turn, while a change of
 * visibility or the end of the wait evaluates at once. Each evaluation reads the models afresh,
 * builds a surface when it is first needed, feeds it, and then sets which layers are visible. The
 * PDF layer's finished load comes back as one more scheduled evaluation, because only then is it
 * known whether its pages can be shown.
 */
#include "tandro/Document/DocumentSurfaceStack.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroRenderKit/Planning/PageContent.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/StatusViews.h"
#include "tandro/PDF/PDFDocument.h"
#include "tandro/PDF/PDFLayer.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/ViewerStore.h"

#include <QGridLayout>
#include <QTimer>
#include <QWebEngineView>

namespace tandro {

DocumentSurfaceStack::DocumentSurfaceStack(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_in(std::move(inputs)),
      m_webView(std::make_unique<ViewerWebView>(&m_in.surfaces->web(), m_in.rendererHost, m_in.findOptions,
                                                m_in.headingJump)),
      m_grid(new QGridLayout(this)), m_unsupported(new UnsupportedFileView), m_loading(new LoadingIndicatorView),
      m_waits(m_in.waits)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    // Drawing order: page, PDF, status; all in one cell.
    m_grid->addWidget(m_unsupported, 0, 0);
    m_grid->addWidget(m_loading, 0, 0);
    m_unsupported->hide();
    m_loading->hide();

    ViewerStore &store = *m_in.store;
    ViewerContentState &content = store.contentState();
    // Connected even while the stack waits: an evaluation scheduled then returns early, and
    // resume() later reads the models as they are by that time.
    const auto schedule = [this] { scheduleEvaluation(); };
    for (auto signal : {&ViewerContentState::contentRevisionChanged, &ViewerContentState::loadFailedChanged,
                        &ViewerContentState::rejectReasonChanged, &ViewerContentState::showsLoadingIndicatorChanged,
                        &ViewerContentState::fileTypeChanged, &ViewerContentState::filePathChanged,
                        &ViewerContentState::isTruncatedChanged})
        connect(&content, signal, this, schedule);
    for (auto signal : {&ViewerStore::displayModeChanged, &ViewerStore::diffContentChanged, &ViewerStore::zoomChanged,
                        &ViewerStore::scrollPositionToRestoreChanged, &ViewerStore::revealLineRequestChanged,
                        &ViewerStore::pdfRotationChanged})
        connect(&store, signal, this, schedule);
    connect(&store.lineNumbersSetting(), &ShowLineNumbersSetting::isEnabledChanged, this, schedule);
    if (m_in.diffDisplayPreference)
        connect(m_in.diffDisplayPreference, &DiffDisplayPreference::layoutChanged, this, schedule);
    // Shows the present state without waiting for a signal. While the stack waits this builds
    // nothing, and the first build is left to resume().
    evaluate();
}

DocumentSurfaceStack::~DocumentSurfaceStack() = default;

void DocumentSurfaceStack::makePDFLayer()
{
    // Made for the first PDF only: most windows never show one, and the
    // layer's view starts a drawing thread of its own.
    m_pdfLayer = new PDFLayer(&m_in.surfaces->pdf(), &m_in.surfaces->pdfFind(), &m_in.surfaces->pdfPageIndicator(),
                              m_in.findOptions);
    // Adding the layer to the grid makes this widget its parent, which then owns and deletes it;
    // m_pdfLayer is a plain pointer.
    m_grid->addWidget(m_pdfLayer, 0, 0);
    m_pdfLayer->hide();
    // A newly added sibling would lie on top of the older ones and cover the status views, so it
    // is moved below them.
    m_pdfLayer->stackUnder(m_unsupported);
    // A PDF's load ends after the evaluation that started it.
    connect(m_pdfLayer, &PDFLayer::documentApplied, this, [this] { scheduleEvaluation(); });
    connect(m_pdfLayer, &PDFLayer::zoomChanged, this, &DocumentSurfaceStack::pdfZoomChanged);
    connect(m_pdfLayer, &PDFLayer::rotationRequested, this, &DocumentSurfaceStack::pdfRotationRequested);
}

void DocumentSurfaceStack::setDocumentVisible(bool visible)
{
    if (m_documentVisible == visible)
        return;
    m_documentVisible = visible;
    // At once, not scheduled, so the surfaces know of the change when this returns. An evaluation
    // already scheduled still runs later and reads the same flag.
    evaluate();
}

void DocumentSurfaceStack::scheduleEvaluation()
{
    // On the next turn: a burst of model changes is one update, and a chunk
    // for more lines is appended before its reply reaches the renderer, which
    // then expects the update.
    if (m_evaluationScheduled)
        return;
    m_evaluationScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before evaluating, so that a model change signalled during the evaluation can
        // schedule another one instead of being dropped. The timer is bound to `this` and does not
        // fire once the stack is destroyed.
        m_evaluationScheduled = false;
        evaluate();
    });
}

ContentUpdate DocumentSurfaceStack::contentUpdate() const
{
    const ViewerStore &store = *m_in.store;
    const ViewerContentState &content = store.contentState();
    // The preference is optional; without one, diffs are laid out inline.
    const ViewerDiffBridge::Layout diffLayout =
        m_in.diffDisplayPreference ? m_in.diffDisplayPreference->layout() : ViewerDiffBridge::Layout::inlineLayout;
    return {.content = PageContent::text(content.content(), content.data(), content.fileType()),
            .contentRevision = content.contentRevision(),
            .fileType = content.fileType(),
            .filePath = content.filePath(),
            .hasDeclaredHTMLCharset = content.hasDeclaredHTMLCharset(),
            .isRejected = content.rejectReason().has_value(),
            .isSourceMode = isSourceMode(store.effectiveDisplayMode()),
            .showLineNumbers = store.lineNumbersSetting().isEnabled(),
            .truncation = TruncationState(content.isTruncated(), content.displayedLineCount(), content.loadFailed()),
            .diffState = rendererDiffState(store, diffLayout),
            .isVisible = m_documentVisible,
            .pageZoom = store.zoom(),
            .scrollPositionToRestore = store.scrollPositionToRestore(),
            .revealLineRequest = store.revealLineRequest()};
}

void DocumentSurfaceStack::resume()
{
    if (!m_waits)
        return;
    // Must be cleared first, since evaluate() returns while it is set. A second resume() then
    // finds it false and does nothing.
    m_waits = false;
    evaluate();
}

// Works from the bottom layer to the top in one pass: page, PDF, status. The status views come
// last because a PDF's failure is read from the PDF layer after it has been given its input.
void DocumentSurfaceStack::evaluate()
{
    if (m_waits)
        return;
    const ViewerContentState &content = m_in.store->contentState();
    m_layers = SurfaceLayers::make(*m_in.store);
    const bool isPDF = content.fileType().kind() == FileType::Kind::pdf;

    if (needsWebSurface(m_webView->hasView(), content, m_in.openingFileType)) {
        // One snapshot serves both building the view and its first load, so the two cannot
        // disagree about the content.
        const ContentUpdate update = contentUpdate();
        if (!m_webView->hasView()) {
            QWebEngineView *view = m_webView->makeView(update, m_in.displaySettings);
            m_grid->addWidget(view, 0, 0);
            view->lower(); // the page is the bottom layer
        }
        // Nothing loaded yet: the page stays empty under the indicator.
        if (content.filePath())
            m_webView->update(update);
        m_in.surfaces->web().webView()->setVisible(m_layers.web);
    }

    // The PDF layer, once made, loads a revision only while the window
    // presents its document.
    if (!m_pdfLayer && (isPDF || m_in.openingFileType.kind() == FileType::Kind::pdf))
        makePDFLayer();
    if (m_pdfLayer) {
        PDFLayerInput pdf;
        // For other content or a rejected file the data stays at its default, but the layer is
        // still updated, so it learns that the revision and visibility have moved on.
        if (isPDF && !content.rejectReason())
            pdf.data = content.data();
        // Converted to int just as in the comparison with appliedRevision() below; the two
        // conversions have to stay alike for the revisions to match.
        pdf.contentRevision = int(content.contentRevision());
        pdf.isVisible = m_documentVisible;
        pdf.initialZoom = m_in.store->zoom();
        pdf.scrollPositionToRestore = m_in.store->scrollPositionToRestore();
        pdf.rotation = m_in.store->pdfRotation();
        m_pdfLayer->update(pdf);
        m_pdfLayer->setVisible(m_layers.pdf);
    }

    // A PDF that loaded but cannot show pages (locked, none) says so as any
    // document that cannot be shown does: icon, name and reason.
    const bool pdfFailed = m_pdfLayer && m_layers.pdf && m_documentVisible &&
                           m_pdfLayer->loadFailure() != PDFLoadFailure::none &&
                           m_pdfLayer->appliedRevision() == int(content.contentRevision());
    // A rejected file's own reason comes before a PDF failure. The failure counts only for the
    // revision the layer has applied: with content at revision 5 and the layer still at 4, the old
    // failure is not shown for the new file, and documentApplied brings another evaluation once 5
    // is in.
    if (m_layers.status == SurfaceLayers::Status::unsupported && content.rejectReason())
        m_unsupported->show(content.filePath(), *content.rejectReason(), content.rejectDetail());
    else if (pdfFailed)
        m_unsupported->show(content.filePath(), localized(pdfLoadFailureMessageKey(m_pdfLayer->loadFailure())));
    m_unsupported->setVisible(m_layers.status == SurfaceLayers::Status::unsupported || pdfFailed);
    m_loading->setVisible(m_layers.status == SurfaceLayers::Status::loading);
    // Raised again after the surfaces have been built and shown, so that a visible status view
    // lies above them.
    if (m_unsupported->isVisible())
        m_unsupported->raise();
    if (m_loading->isVisible())
        m_loading->raise();
}

} // namespace tandro
