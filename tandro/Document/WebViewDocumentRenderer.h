#pragma once

#include "tandro/Viewer/DocumentSurface.h"

#include <QPointer>

namespace tandro {

class WebViewProxy;

// The web surface's side of the document commands and display settings: page
// scripts sent at once (not held back until the page is ready, and not
// replayed; only the jump kinds wait for the page), or the view's own zoom
// while an HTML file is shown directly.
// Every operation takes the view from the proxy at the moment of the call;
// without a view it does nothing.
class WebViewDocumentRenderer final : public DocumentSurfaceOperating, public DocumentSurfaceSyncing {
public:
    WebViewDocumentRenderer(WebViewProxy *proxy, double zoomStep = 0.25, double minZoom = 0.5, double maxZoom = 2.0,
                            double defaultZoom = 1.0);

    bool isDirectHTMLMode() const override;
    std::optional<double> changeZoom(ZoomChange change) override;
    void focusSurface() override;
    void toggleFind() override;
    void findNext() override;
    void findPrevious() override;
    void toggleJump(DocumentJumpKind kind) override;
    void printDocument(QWidget *window, const QString &jobTitle) override;
    void currentScrollPosition(std::function<void(double)> completion) override;
    void rotate(int degrees) override;
    int currentRotation() const override;

    void applyCodeFont(const std::optional<QString> &family, std::optional<double> points) override;
    void applyCsvNumberFormat(bool grouping, CsvNegativeStyle negativeStyle) override;
    void applyJumpAvailability(const DocumentJumpKinds &kinds) override;
    void noteRename(const QString &from, const QString &to) override;

    // The zoom a direct HTML page gets for a command, from its zoom now.
    static double steppedZoom(double zoom, ZoomChange change, double step, double minZoom, double maxZoom,
                              double defaultZoom);
    // The page's names of the allowed bars, in the bars' fixed order.
    static QStringList jumpKindNames(const DocumentJumpKinds &kinds);

private:
    void send(const QString &script) const;
    bool surfaceHasFocus() const;
    // A bar's command: a toggle while the page has the keyboard, else the
    // bar shown with the keyboard in its field.
    void askForBar(const QString &mode);

    QPointer<WebViewProxy> m_proxy;
    double m_zoomStep;
    double m_minZoom;
    double m_maxZoom;
    double m_defaultZoom;
};

} // namespace tandro
