#pragma once

#include <QObject>
#include <QPointer>

namespace tandro {

class PDFSurfaceView;

// A window's weak handle on its PDF view, shared by the find model, the page
// indicator and the surface adapter so that none of them keeps the view
// alive. Users do nothing while it is empty.
class PDFViewProxy : public QObject {
    Q_OBJECT

public:
    explicit PDFViewProxy(QObject *parent = nullptr);

    PDFSurfaceView *pdfView() const { return m_view.data(); }
    void setPdfView(PDFSurfaceView *view);

    // Gives the view the keyboard on the next turn of the event loop, so that
    // a call made while a bar is closing takes effect after it closed.
    void focusSurface() const;

signals:
    // Another view (or none) is held now.
    void pdfViewChanged();

private:
    QPointer<PDFSurfaceView> m_view;
};

} // namespace tandro
