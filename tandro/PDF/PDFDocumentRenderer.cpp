/*
 * Forwards surface commands to whatever view the proxy holds at the moment of the call, and find
 * commands to the find model. Both are held by QPointer and tested on each use, so either may be
 * destroyed before the renderer. Printing is the one command that outlasts its call: it takes its
 * own hold on the document and goes on without the view.
 */
#include "tandro/PDF/PDFDocumentRenderer.h"

#include "tandro/PDF/PDFDocument.h"
#include "tandro/PDF/PDFFindBar.h"
#include "tandro/PDF/PDFFindModel.h"
#include "tandro/PDF/PDFPrinting.h"
#include "tandro/PDF/PDFSurfaceLayout.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"

#include "TandroKit/Foundation/BlockingWork.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace tandro {

PDFDocumentRenderer::PDFDocumentRenderer(PDFViewProxy *proxy, PDFFindModel *findModel, double zoomStep, double minZoom,
                                         double maxZoom, double defaultZoom)
    : m_proxy(proxy), m_findModel(findModel), m_zoomStep(zoomStep), m_minZoom(minZoom), m_maxZoom(maxZoom),
      m_defaultZoom(defaultZoom)
{}

std::optional<double> PDFDocumentRenderer::changeZoom(ZoomChange change)
{
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    if (!view)
        return std::nullopt;
    // The step starts from the view's present zoom, not from a value stored here, so it stays
    // right when the zoom was changed elsewhere. An empty answer means there was no view to zoom.
    const double zoom =
        PDFSurfaceLayout::zoomAfter(change, view->zoom(), m_zoomStep, m_minZoom, m_maxZoom, m_defaultZoom);
    // The router records the answer itself; the view's callback stays quiet.
    view->setZoom(zoom);
    return zoom;
}

void PDFDocumentRenderer::focusSurface()
{
    if (m_proxy)
        m_proxy->focusSurface();
}

bool PDFDocumentRenderer::findInputHasFocus() const
{
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    if (!view || !view->window())
        return false;
    // A window remembers its focusWidget() even while it is inactive, so hasFocus() is needed as
    // well to tell that keystrokes really go to the field. The name is compared because the
    // renderer has no pointer to the bar.
    QWidget *focused = view->window()->focusWidget();
    return focused && focused->objectName() == QLatin1String(PDFFindBar::inputIdentifier) && focused->hasFocus();
}

void PDFDocumentRenderer::toggleFind()
{
    if (!m_findModel)
        return;
    // An open bar whose field lacks the keyboard falls through to open(), which then only asks for
    // the focus.
    if (m_findModel->isOpen() && findInputHasFocus()) {
        m_findModel->close();
        return;
    }
    m_findModel->open();
}

void PDFDocumentRenderer::findNext()
{
    if (m_findModel && m_findModel->isOpen())
        m_findModel->moveToNext();
}

void PDFDocumentRenderer::findPrevious()
{
    if (m_findModel && m_findModel->isOpen())
        m_findModel->moveToPrevious();
}

void PDFDocumentRenderer::printDocument(QWidget *window, const QString &jobTitle)
{
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    if (!window || !view || !view->document())
        return;
    // Document and rotation are taken before the dialog shows, so turning the page or loading
    // another document meanwhile does not alter the job.
    const std::shared_ptr<const PDFDocument> document = view->document();
    const int rotation = view->addedRotation();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobTitle);
    auto *dialog = new QPrintDialog(printer.get(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog has only a bare pointer to the printer. The copy captured here keeps it alive
    // after this function returns, and the inner copy keeps it through printing, when the dialog
    // may already be deleted.
    QObject::connect(dialog, &QDialog::accepted, [document, rotation, printer] {
        // Keep the printer alive until the pages are out; nobody waits.
        (void)withBlockingWork(WorkPriority::userInitiated, [document, rotation, printer] {
            return PDFPrinting::print(*document, rotation, *printer);
        });
    });
    dialog->open();
}

// The completion runs before this returns, and is not called at all when there is no view.
void PDFDocumentRenderer::currentScrollPosition(std::function<void(double)> completion)
{
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    if (view && completion)
        completion(view->documentFraction());
}

void PDFDocumentRenderer::rotate(int degrees)
{
    if (PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr)
        view->rotate(degrees);
}

int PDFDocumentRenderer::currentRotation() const
{
    PDFSurfaceView *view = m_proxy ? m_proxy->pdfView() : nullptr;
    return view ? view->addedRotation() : 0;
}

} // namespace tandro
