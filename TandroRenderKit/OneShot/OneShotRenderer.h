#pragma once

#include "TandroKit/Loading/ChunkedTextReading.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Loading/RejectReason.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"
#include "TandroKit/Page/RendererFeatures.h"
#include "TandroRenderKit/Planning/RenderValues.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineView>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class ViewerRenderer;
class WebKitRenderSurface;

// What a one-shot load produced.
struct OneShotRender {
    QString content;
    FileType fileType;
    std::optional<QString> filePath;
    std::optional<RejectReason> rejectReason;
    std::optional<RejectDetail> rejectDetail;
    TruncationState truncation;
    friend bool operator==(const OneShotRender &, const OneShotRender &) = default;
};

struct OneShotResult {
    // The web view made for this load; rendered when the file loaded. The
    // caller adopts it (gives it a parent).
    QPointer<QWebEngineView> webView;
    std::optional<RejectReason> rejectReason;
    std::optional<RejectDetail> rejectDetail;
};

// Shows one file once, without a viewer window: loads it through the load
// pipeline, builds a fresh web view with the viewer page and renders the text
// into it. Nothing is watched afterwards. Main thread only.
class OneShotRenderer : public QObject {
    Q_OBJECT
public:
    explicit OneShotRenderer(RendererFeatures features, QObject *parent = nullptr);
    ~OneShotRenderer() override;

    ViewerRenderer &renderer() { return *m_renderer; }
    std::chrono::milliseconds renderTimeout{3000};

    // Never fails: every problem ends in a reject reason or an unrendered
    // page. The completion runs once, after the page answered the render or
    // the timeout passed, whichever comes first.
    void load(const QString &filePath, const std::optional<FileType> &fileType,
              std::shared_ptr<const FileReading> fileReader, ChunkedReaderFactory chunkedReaderFactory,
              double initialZoom, std::function<void(const OneShotResult &)> completion);

    static OneShotRender render(const ViewerLoadPipeline::Outcome &outcome, const QString &filePath,
                                const FileType &fileType);

signals:
    // The web view of a load, made as the load starts: shown at once, its
    // page runs at full speed while it renders (a hidden page gets no frames
    // and its timers are slowed).
    void webViewMade(QWebEngineView *webView);

protected:
    // Builds the web view and makes it the renderer's surface, as the viewer
    // windows do.
    virtual WebKitRenderSurface *makeSurface(double initialZoom);

private:
    void renderOnce(WebKitRenderSurface *surface, const OneShotRender &render, std::function<void()> finish);

    std::unique_ptr<ViewerRenderer> m_renderer;
    quint64 m_loadGeneration = 0;
    // Set when this renderer goes or a newer load starts: a stylesheet
    // transform still running for the load before stops.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tandro
