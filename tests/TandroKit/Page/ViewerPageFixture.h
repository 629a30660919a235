#pragma once

// The bundled viewer page in the real engine (offscreen), driven by the core
// library's builder scripts the way the renderer drives it, and read back
// through awaited scripts. For tests of what the page shows and posts.
#include "tests/support/RenderTestSupport.h"

#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include <QImage>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tandro::test {

// One document as the renderer would send it.
struct PageDocument {
    QString content;
    QString type = QStringLiteral("code");
    std::optional<QString> lang;
    bool source = false;
    std::optional<QString> diffText;
    bool diffPending = false;
    bool sideBySide = false;
    std::optional<QString> path;
    bool truncated = false;
    qint64 lineCount = 0;
};

class ViewerPageFixture {
public:
    // `startupScripts` go in after the usual ones (strings, host features on).
    explicit ViewerPageFixture(const QStringList &startupScripts = {}, QSize size = QSize(900, 600));
    ~ViewerPageFixture();

    // Loads the viewer page; false when it did not finish loading.
    bool load();
    // Sends the display options and the render, in the renderer's order, and
    // waits until the page has drawn the document.
    bool show(const PageDocument &document);
    // Sends one script and waits until the page ran it; false on an error.
    bool send(const QString &script);
    // The value of `expression`, computed in the page and handed back as JSON.
    QJsonValue read(const QString &expression);
    // Runs `body` as an async function in the page; its error, if any.
    std::optional<QString> run(const QString &body);
    // Lets the page run its timers and frames for a while.
    void settle(int milliseconds = 100);

    QList<QPair<QString, QVariant>> messages() const { return m_messages->messages; }
    int messageCount(const QString &name) const;
    QImage grab();
    WebKitRenderSurface &surface() const { return *m_surface; }

private:
    std::shared_ptr<RecordingNavigationObserver> m_navigation;
    std::shared_ptr<RecordingMessageObserver> m_messages;
    std::unique_ptr<WebKitSurfaceEventBridge> m_bridge;
    std::unique_ptr<WebKitRenderSurface> m_surface;
};

} // namespace tandro::test
