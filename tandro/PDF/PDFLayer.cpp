/*
 * Stacks the PDF view and its overlays and feeds the view with documents. Data comes in through
 * update, is parsed on a worker, and returns to apply on the main thread, which shows either the
 * pages or a failure message. A load generation lets only the newest request through. Find state
 * is reset around each load, and signals from the models and the view lead back to placeOverlays,
 * the one place that decides positions.
 */
#include "tandro/PDF/PDFLayer.h"

#include "tandro/PDF/PDFFindBar.h"
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFPageIndicator.h"
#include "tandro/PDF/PDFPageIndicatorModel.h"
#include "tandro/PDF/PDFRotationOverlay.h"
#include "tandro/PDF/PDFSurfaceLayout.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Page/FindOptionsPreference.h"

namespace tandro {

PDFLayer::PDFLayer(PDFViewProxy *proxy, PDFFindModel *findModel, PDFPageIndicatorModel *pageIndicator,
                   FindOptionsPreference *findOptions, QWidget *parent)
    : QWidget(parent), m_proxy(proxy), m_findModel(findModel), m_findOptions(findOptions)
{
    m_view = new PDFSurfaceView(this);
    m_view->setBackgroundRole(QPalette::Window);
    connect(m_view, &PDFSurfaceView::zoomChanged, this, &PDFLayer::zoomChanged);
    m_proxy->setPdfView(m_view);

    m_rotationOverlay = new PDFRotationOverlay(this);
    connect(m_rotationOverlay, &PDFRotationOverlay::rotationRequested, this, &PDFLayer::rotationRequested);
    m_findBar = new PDFFindBar(findModel, this);
    m_pageIndicator = new PDFPageIndicator(pageIndicator, this);

    // Without a preference the switch starts off, and the toggle handler below ignores clicks.
    m_findBar->setCaseSensitive(m_findOptions && m_findOptions->caseSensitive());
    connect(m_findBar, &PDFFindBar::caseSensitiveToggleRequested, this, [this] {
        if (!m_findOptions)
            return;
        // The preference changes before the model searches again, because a search reads it when
        // it starts. The bar's own switch is set from the changed signal below.
        m_findOptions->setCaseSensitive(!m_findOptions->caseSensitive());
        m_findModel->reapplyOptions();
    });
    if (m_findOptions) {
        connect(m_findOptions, &FindOptionsPreference::changed, this,
                [this] { m_findBar->setCaseSensitive(m_findOptions->caseSensitive()); });
    }
    connect(m_findModel, &PDFFindModel::isOpenChanged, this, &PDFLayer::placeOverlays);
    // The indicator connected to this signal in its constructor, and Qt calls slots in the order
    // of connection, so its text is up to date before it is measured here.
    connect(pageIndicator, &PDFPageIndicatorModel::changed, this, &PDFLayer::placeOverlays);
    connect(m_view, &PDFSurfaceView::documentChanged, this, &PDFLayer::placeOverlays);
    placeOverlays();
}

PDFLayer::~PDFLayer()
{
    // Cancel a search before the view it highlights goes.
    if (m_findModel)
        m_findModel->cancelSearch();
}

// Only a new revision has an effect: another zoom, rotation or scroll position under the same
// revision is ignored.
void PDFLayer::update(const PDFLayerInput &input)
{
    // While the window lists a folder nothing loads; the revision loads when
    // the document is presented again.
    if (!input.isVisible || input.contentRevision == m_appliedRevision)
        return;
    // Recorded before the load ends, so repeated updates with this revision do not start it again.
    // If revision 5 arrives while 4 is loading, the generation moves on and the result of 4 is
    // dropped.
    m_appliedRevision = input.contentRevision;
    const quint64 generation = ++m_loadGeneration;
    resetFind();
    // No data needs no worker; the generation raised above also discards a load still under way.
    if (!input.data) {
        apply({nullptr, PDFLoadFailure::none}, input);
        return;
    }
    const auto loading =
        withBlockingWork(WorkPriority::userInitiated, [data = *input.data] { return PDFDocument::load(data); });
    continueOnMainThread(loading, this, [this, generation, input](const PDFDocument::Load &load) {
        if (generation == m_loadGeneration)
            apply(load, input);
    });
}

// Rotation and zoom change how large the pages are shown, so the scroll position is restored after
// them. documentApplied comes last, when view, find state and overlays are all settled.
void PDFLayer::apply(const PDFDocument::Load &load, const PDFLayerInput &input)
{
    m_failure = load.document ? PDFLoadFailure::none : load.failure;
    const QString messageKey = load.document ? QString() : pdfLoadFailureMessageKey(m_failure);
    m_view->setMessage(messageKey.isEmpty() ? QString() : localized(messageKey));
    m_view->setDocument(load.document);
    if (load.document) {
        const int rotation = PDFSurfaceLayout::normalizedDegrees(input.rotation);
        if (rotation != 0)
            m_view->rotate(rotation);
        m_view->setZoom(input.initialZoom);
        m_view->restore(input.scrollPositionToRestore);
    }
    // Repeats the reset made by update, as a search may have been started while the load was
    // running.
    resetFind();
    placeOverlays();
    emit documentApplied(input.contentRevision);
}

void PDFLayer::resetFind()
{
    if (!m_findModel)
        return;
    // Cancelling first raises the model's generation, so late hits cannot refill the list that is
    // cleared next.
    m_findModel->cancelSearch();
    m_findModel->clearMatches();
}

void PDFLayer::placeOverlays()
{
    // Comes first, since the viewport measured below depends on the view's size.
    m_view->setGeometry(rect());
    const int pad = PDFFloatingPanel::outerPadding;
    // Overlays stay clear of the view's scroll bar.
    const int right = m_view->viewport()->geometry().right() + 1;
    const int bottom = m_view->viewport()->geometry().bottom() + 1;
    const bool findOpen = m_findModel && m_findModel->isOpen();
    const bool hasDocument = m_view->document() != nullptr;

    m_findBar->setVisible(findOpen);
    m_rotationOverlay->setVisible(!findOpen && hasDocument);
    for (QWidget *topRight : {static_cast<QWidget *>(m_findBar), static_cast<QWidget *>(m_rotationOverlay)}) {
        topRight->adjustSize();
        topRight->move(right - pad - topRight->width(), pad);
        topRight->raise();
    }
    // Only size and position are set here; the indicator shows and hides itself by its page count.
    m_pageIndicator->adjustSize();
    m_pageIndicator->move(pad, bottom - pad - m_pageIndicator->height());
    m_pageIndicator->raise();
}

void PDFLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool PDFLayer::event(QEvent *event)
{
    // An overlay whose text grew or shrank (the find bar's counter, the page
    // indicator) asks its parent for room: size it again in its corner.
    if (event->type() == QEvent::LayoutRequest)
        placeOverlays();
    return QWidget::event(event);
}

} // namespace tandro
