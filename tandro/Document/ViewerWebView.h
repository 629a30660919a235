#pragma once

#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Page/CsvNegativeStyle.h"
#include "TandroKit/Page/LineRevealRequest.h"
#include "TandroKit/Page/RendererFeatures.h"
#include "TandroRenderKit/Planning/RenderValues.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWebEngineView;

namespace tandro {

class FindOptionsPreference;
class HeadingJumpLevelDefaults;
class ViewerRenderer;
class ViewerRendererDelegate;
class WebViewProxy;

// Everything the page is given on one evaluation of the document area.
struct ViewerWebViewState {
    QString content;
    qint64 contentRevision = 0;
    FileType fileType;
    std::optional<QString> filePath;
    std::optional<bool> hasDeclaredHTMLCharset;
    bool isSourceMode = false;
    bool showLineNumbers = false;
    DiffState diffState;
    bool isTruncated = false;
    qint64 lineCount = 0;
    bool loadFailed = false;
    bool isVisible = true;
    double initialZoom = 1.0;
    std::optional<QString> codeFontFamily;
    std::optional<double> codeFontSizePoints;
    bool csvGrouping = true;
    CsvNegativeStyle csvNegativeStyle = CsvNegativeStyle::plain;
    double scrollPositionToRestore = 0;
    std::optional<LineRevealRequest> revealLineRequest;
    RendererFeatures rendererFeatures = RendererFeatures::allEnabled();
};

// Hosts a window's web page: makes the page and its renderer once, then
// hands the renderer every content update. Main thread only.
class ViewerWebView final : public QObject {
    Q_OBJECT

public:
    ViewerWebView(std::shared_ptr<WebViewProxy> proxy, ViewerRendererDelegate *delegate,
                  FindOptionsPreference *findOptions, HeadingJumpLevelDefaults *headingJump, QObject *parent = nullptr);
    ~ViewerWebView() override;

    // Makes the page on first use (with the state's zoom, fonts and CSV
    // format as start-up values) and answers its view.
    QWebEngineView *makeView(const ViewerWebViewState &state);
    bool hasView() const;
    void update(const ViewerWebViewState &state);

    ViewerRenderer &renderer() { return *m_renderer; }

private:
    std::shared_ptr<WebViewProxy> m_proxy;
    ViewerRendererDelegate *m_delegate;
    QPointer<FindOptionsPreference> m_findOptions;
    HeadingJumpLevelDefaults *m_headingJump;
    std::unique_ptr<ViewerRenderer> m_renderer;
    QPointer<QWebEngineView> m_view;
};

} // namespace tandro
