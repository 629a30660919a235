#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace tandro {

// Completion of a script run without waiting: the error, or none on success.
using ScriptCompletion = std::function<void(const std::optional<QString> &error)>;

// Outcome of an awaited script: its value, or the page's error.
struct ScriptCallResult {
    QVariant value;
    std::optional<QString> error;
};
using ScriptCallCompletion = std::function<void(const ScriptCallResult &)>;

// What the renderer drives its web view through. Main thread only.
class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    // Runs the script in the page; the completion (when given) gets the
    // script's error or nothing.
    virtual void evaluateScript(const QString &script, ScriptCompletion completion = {}) = 0;
    // Runs the script as the body of an async function and reports its
    // resolved value or its error.
    virtual void callScript(const QString &script, ScriptCallCompletion completion) = 0;
    // Loads a local file as the top-level page; only files below the folder
    // can be read by it.
    virtual void loadLocalFile(const QString &filePath, const QString &readAccessFolder) = 0;
    // Loads the bytes as the top-level page, as if they were the file at
    // `baseFilePath`.
    virtual void loadHTML(const QByteArray &data, const QString &mimeType, const QString &encoding,
                          const QString &baseFilePath) = 0;
    virtual double zoom() const = 0;
    virtual void setZoom(double zoom) = 0;
    // The top-level page's URL (a file URL for local documents), none before
    // a load.
    virtual std::optional<QUrl> currentURL() const = 0;
    virtual bool isContentJavaScriptEnabled() const = 0;
    virtual void setContentJavaScriptEnabled(bool enabled) = 0;
    // Puts the remote-load block in place, then calls `then` exactly once.
    virtual void applyRemoteLoadPolicy(std::function<void()> then) = 0;
    virtual void removeMessageHandlers(const QStringList &names) = 0;
    // true: opaque background behind the document, as a browser paints it;
    // false: transparent.
    virtual void setDocumentOwnsCanvas(bool owns) = 0;
};

struct SurfaceNavigationRequest {
    enum class Kind { linkActivated, programmatic, reload, otherInteraction };
    Kind kind = Kind::programmatic;
    std::optional<QUrl> url;
    // Ctrl stands for the command key, Meta for the control key.
    Qt::KeyboardModifiers modifiers;
};

enum class SurfaceNavigationDecision { allow, cancel };

class SurfaceNavigationObserver {
public:
    virtual ~SurfaceNavigationObserver() = default;
    virtual void surfaceDidFinishLoad() = 0;
    virtual void surfaceDidFailLoad() = 0;
    virtual SurfaceNavigationDecision surfaceShouldNavigate(const SurfaceNavigationRequest &request) = 0;
};

class SurfaceBridgeMessageObserver {
public:
    virtual ~SurfaceBridgeMessageObserver() = default;
    virtual void surfaceDidReceiveBridgeMessage(const QString &name, const QVariant &body) = 0;
};

} // namespace tandro
