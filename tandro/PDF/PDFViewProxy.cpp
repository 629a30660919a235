#include "tandro/PDF/PDFViewProxy.h"

#include "tandro/PDF/PDFSurfaceView.h"

#include <QTimer>

namespace tandro {

PDFViewProxy::PDFViewProxy(QObject *parent) : QObject(parent) {}

void PDFViewProxy::setPdfView(PDFSurfaceView *view)
{
    if (m_view == view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view) {
        connect(view, &QObject::destroyed, this, [this] {
            // A widget announces its end after its own parts are gone: from
            // here on there is no view to read.
            m_view = nullptr;
            emit pdfViewChanged();
        });
    }
    emit pdfViewChanged();
}

void PDFViewProxy::focusSurface() const
{
    const QPointer<PDFSurfaceView> view = m_view;
    if (!view)
        return;
    QTimer::singleShot(0, view, [view] {
        if (view && view->window())
            view->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace tandro
