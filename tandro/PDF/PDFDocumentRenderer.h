#pragma once

#include "tandro/Viewer/DocumentSurface.h"

#include <QPointer>

namespace tandro {

class PDFFindModel;
class PDFViewProxy;

// The PDF surface behind the two surface interfaces. Holds no view and no
// document: each call reaches the view in the proxy at that moment, and
// does nothing (or answers none) while the proxy is empty.
class PDFDocumentRenderer : public DocumentSurfaceOperating, public DocumentSurfaceSyncing {
public:
    PDFDocumentRenderer(PDFViewProxy *proxy, PDFFindModel *findModel, double zoomStep = 0.25, double minZoom = 0.5,
                        double maxZoom = 2.0, double defaultZoom = 1.0);

    bool isDirectHTMLMode() const override { return false; }
    std::optional<double> changeZoom(ZoomChange change) override;
    void focusSurface() override;
    // Closes the bar when its field has the keyboard; otherwise opens it (or
    // gives its field the keyboard).
    void toggleFind() override;
    void findNext() override;
    void findPrevious() override;
    void toggleJump(DocumentJumpKind) override {}
    // The print dialog over `window`, then every page printed off the main
    // thread; the outcome is not reported.
    void printDocument(QWidget *window, const QString &jobTitle) override;
    void currentScrollPosition(std::function<void(double)> completion) override;
    void rotate(int degrees) override;
    int currentRotation() const override;

    void applyCodeFont(const std::optional<QString> &, std::optional<double>) override {}
    void applyCsvNumberFormat(bool, CsvNegativeStyle) override {}
    void applyJumpAvailability(const DocumentJumpKinds &) override {}
    void noteRename(const QString &, const QString &) override {}

    // Whether the find bar's field has the keyboard in the view's window.
    bool findInputHasFocus() const;

private:
    QPointer<PDFViewProxy> m_proxy;
    QPointer<PDFFindModel> m_findModel;
    double m_zoomStep;
    double m_minZoom;
    double m_maxZoom;
    double m_defaultZoom;
};

} // namespace tandro
