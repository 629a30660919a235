#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QPointer>
#include <QWebEngineView>

#include <functional>
#include <memory>

class QPrinter;

namespace tandro {

class ViewerWebPage;
class ViewerRenderer;

// What a viewer page starts with; later changes reach it through scripts.
struct WebPageStart {
    double initialZoom = 1.0;
    // None: the page's find starts without the user's options.
    FindOptionsPreference *findOptionsPreference = nullptr;
    std::optional<QString> codeFontFamily;
    std::optional<double> codeFontSizePoints;
    bool csvGrouping = true;
    CsvNegativeStyle csvNegativeStyle = CsvNegativeStyle::plain;
    HeadingJumpLevels headingJumpLevels = HeadingJumpLevels::defaultLevels();
};

// The render surface over one web view (wraps QWebEngineView/QWebEnginePage
// here). Owns the view until someone else takes it (`takeWebView`) or gives
// it a parent (a layout, a caller).
class WebKitRenderSurface final : public RenderSurface {
public:
    // Takes `webView`, which has no parent yet.
    explicit WebKitRenderSurface(QWebEngineView *webView);

    // Builds the viewer web view for the renderer, makes it the renderer's
    // surface and starts loading the viewer page. The renderer owns the
    // returned surface; the view is `surface->webView()`.
    static WebKitRenderSurface *make(ViewerRenderer &renderer, const WebPageStart &start = {});
    ~WebKitRenderSurface() override;

    QWebEngineView *webView() const { return m_webView; }
    // The view, for an owner that holds it itself (to choose when it goes);
    // none once taken, adopted or deleted. The surface still drives it.
    std::unique_ptr<QWebEngineView> takeWebView();
    ViewerWebPage *page() const;

    // The page is light or dark as the application's palette is, now and
    // after every change of it (a desktop switching appearance while the
    // application runs). Thumbnails leave this off and keep the desktop's
    // appearance of their start.
    void followApplicationPalette();

    void evaluateScript(const QString &script, ScriptCompletion completion = {}) override;
    void callScript(const QString &script, ScriptCallCompletion completion) override;
    void loadLocalFile(const QString &filePath, const QString &readAccessFolder) override;
    void loadHTML(const QByteArray &data, const QString &mimeType, const QString &encoding,
                  const QString &baseFilePath) override;
    double zoom() const override;
    void setZoom(double zoom) override;
    std::optional<QUrl> currentURL() const override;
    bool isContentJavaScriptEnabled() const override;
    void setContentJavaScriptEnabled(bool enabled) override;
    void applyRemoteLoadPolicy(std::function<void()> then) override;
    void removeMessageHandlers(const QStringList &names) override;
    void setDocumentOwnsCanvas(bool owns) override;

    // Printing of the shown page, once it is drawn whole (a long document's
    // text still filling in included), or after `kPrintWaitMs` all the same.
    static constexpr int kPrintWaitMs = 5000;
    void print(QPrinter *printer, std::function<void(bool ok)> done);
    void printToPdf(const QString &filePath, std::function<void(bool ok)> done);

private:
    // Lets go of a view that has a parent (it is the parent's now) or is
    // gone already.
    void releaseAdoptedView();

    // Until taken or adopted.
    std::unique_ptr<QWebEngineView> m_ownedView;
    QPointer<QWebEngineView> m_webView;
};

} // namespace tandro
