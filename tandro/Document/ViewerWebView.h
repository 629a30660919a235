#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"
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
class ViewerRendererHost;
class WebViewProxy;

// The display settings a window's page starts with; later changes reach the
// page through the surfaces' settings side.
struct DocumentDisplaySettings {
    std::optional<QString> codeFontFamily;
    std::optional<double> codeFontSizePoints;
    bool csvGrouping = true;
    CsvNegativeStyle csvNegativeStyle = CsvNegativeStyle::plain;
};

// Hosts a window's web page: makes the page and its renderer once (putting
// both into the window's proxy), then hands the renderer every content
// update. Main thread only.
class ViewerWebView final : public QObject {
    Q_OBJECT

public:
    ViewerWebView(WebViewProxy *proxy, ViewerRendererHost *rendererHost, FindOptionsPreference *findOptions,
                  HeadingJumpLevelDefaults *headingJump, QObject *parent = nullptr);
    ~ViewerWebView() override;

    // Makes the page on first use (with the update's zoom and diff, and the
    // settings' fonts and CSV format as start-up values) and answers its view.
    QWebEngineView *makeView(const ContentUpdate &update, const DocumentDisplaySettings &settings);
    bool hasView() const;
    void update(const ContentUpdate &update);

    ViewerRenderer &renderer() { return *m_renderer; }

private:
    QPointer<WebViewProxy> m_proxy;
    ViewerRendererHost *m_rendererHost;
    QPointer<FindOptionsPreference> m_findOptions;
    HeadingJumpLevelDefaults *m_headingJump;
    std::unique_ptr<ViewerRenderer> m_renderer;
    // Held here, after the renderer, so that the page goes before the
    // renderer that drives it; the widget that lays it out is its parent
    // only for as long.
    std::unique_ptr<QWebEngineView> m_view;
};

} // namespace tandro
