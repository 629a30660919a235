/*
 * Carries out a window's document commands by picking the PDF or the web renderer from the type of
 * the loaded content and handing the command on. Zoom, print and jump first ask the host's
 * capabilities and do nothing when forbidden. Renames and jump availability go to both surfaces,
 * whichever one is showing. Results return through the host, and a new zoom is also stored under
 * the current path.
 */
#include "tandro/Document/DocumentCommandController.h"

#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Viewer/ZoomStore.h"

#include <QFileInfo>

namespace tandro {

DocumentCommandController::DocumentCommandController(DocumentSurfaces &surfaces, ZoomStore &zoomStore,
                                                     CurrentDocumentRef currentDocument, DocumentCommandHost &host)
    : m_surfaces(surfaces), m_zoomStore(zoomStore), m_currentDocument(std::move(currentDocument)), m_host(host)
{}

DocumentSurfaceOperating &DocumentCommandController::renderer() const
{
    if (m_currentDocument.store().contentState().fileType().kind() == FileType::Kind::pdf)
        return m_surfaces.pdfRenderer();
    return m_surfaces.webRenderer();
}

void DocumentCommandController::changeZoom(ZoomChange change)
{
    if (!capabilities().canZoom)
        return;
    // No answer: the page zooms itself and reports the new zoom as a message.
    const std::optional<double> zoom = renderer().changeZoom(change);
    if (!zoom)
        return;
    m_host.documentZoomChanged(*zoom);
    m_zoomStore.setZoom(*zoom, m_currentDocument.currentPath());
}

QString DocumentCommandController::printJobTitle(const QString &path)
{
    const QFileInfo file(path);
    const QString title = file.completeBaseName();
    // "report.tar.gz" gives "report.tar", as only the last extension is cut.
    return title.isEmpty() ? file.fileName() : title; // ".profile" has no extension
}

void DocumentCommandController::printDocument(QWidget *window)
{
    if (!capabilities().canPrint)
        return;
    renderer().printDocument(window, printJobTitle(m_currentDocument.currentPath()));
}

void DocumentCommandController::toggleJump()
{
    const ViewerCapabilities allowed = capabilities();
    const QList<DocumentJumpKind> kinds = allowed.availableJumpKinds();
    // Jump kinds alone are enough: with find forbidden, the first jump bar still opens.
    if (!allowed.canFind && kinds.isEmpty())
        return;
    if (!kinds.isEmpty())
        renderer().toggleJump(kinds.first());
    else
        renderer().toggleFind();
}

void DocumentCommandController::syncJumpAvailability()
{
    const QList<DocumentJumpKind> list = capabilities().availableJumpKinds();
    const DocumentJumpKinds kinds(list.begin(), list.end());
    m_surfaces.webSyncing().applyJumpAvailability(kinds);
    m_surfaces.pdfSyncing().applyJumpAvailability(kinds);
}

void DocumentCommandController::saveCurrentScrollPosition(const QString &path, ViewerBridge::ViewMode mode)
{
    // The answer may come after this controller is gone, so the callback captures no `this`. The
    // weak pointer expires with m_lifetime, and the host, which outlives the controller, is used
    // only while it still locks.
    const std::weak_ptr<int> alive = m_lifetime;
    DocumentCommandHost *host = &m_host;
    renderer().currentScrollPosition([alive, host, path, mode](double position) {
        if (alive.lock())
            host->scrollPositionSaved(position, path, mode);
    });
}

void DocumentCommandController::noteRename(const QString &from, const QString &to)
{
    m_surfaces.webSyncing().noteRename(from, to);
    m_surfaces.pdfSyncing().noteRename(from, to);
}

} // namespace tandro
