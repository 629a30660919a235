#pragma once

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include <QHash>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

class QWebChannel;
class QWebEngineNewWindowRequest;

namespace tandro {

class WebKitSurfaceEventBridge;
class ViewerWebPage;

// The object behind window.webkit.messageHandlers.<name>.postMessage: only
// names still registered answer; everything else is dropped here, whatever
// the page's script does with the transport.
class PageMessageChannel : public QObject {
    Q_OBJECT
public:
    explicit PageMessageChannel(ViewerWebPage *page);

    Q_INVOKABLE void post(const QString &name, const QJsonValue &body);
    Q_INVOKABLE void reportCall(int id, bool ok, const QJsonValue &value);

private:
    ViewerWebPage *m_page;
};

// A page on the render profile with everything a document could use to leave
// the page switched off: no pop-ups, dialogs, file choosers, permission
// grants or new windows; navigation questions go to the surface's event
// bridge.
class ViewerWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit ViewerWebPage(QObject *parent = nullptr);
    ~ViewerWebPage() override;

    // Start-up scripts, run at document creation in the main frame, after the
    // message transport for the given names.
    void installStartupScripts(const QStringList &sources, const QStringList &messageHandlerNames);
    // One such script: at document creation, in the main world, in the main
    // frame only, so it runs before the page's own scripts and in no frame a
    // document makes.
    static QWebEngineScript startupScript(const QString &name, const QString &source);
    void removeMessageHandlers(const QStringList &names);

    void setEventBridge(WebKitSurfaceEventBridge *bridge);
    void setMessageHandler(WebKitSurfaceEventBridge *handler);

    void evaluateScript(const QString &script, ScriptCompletion completion);
    void callScript(const QString &script, ScriptCallCompletion completion);
    // Runs `then` once the page has drawn all of its document (text it holds
    // back while a long file fills in included), or once `boundMs` passed,
    // whichever comes first; never after the page is gone. For what acts on
    // the page as a whole: printing.
    void whenDrawnWhole(int boundMs, std::function<void()> then);

    // The scheme host (read grant) of the document now loading or shown.
    void setCurrentGrant(const QString &host);

    // Tells the page light or dark: the shown page at once, and every page
    // loaded later (a start-up script). Untold, the page follows the
    // desktop's preference.
    void setAppearance(ViewerBridge::Appearance appearance);
    std::optional<ViewerBridge::Appearance> appearance() const { return m_appearance; }

    quint32 surfaceNumber() const;

    // Used by the channel.
    void deliverMessage(const QString &name, const QVariant &body);
    void deliverCallResult(int id, bool ok, const QVariant &value);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest &request);

    QPointer<WebKitSurfaceEventBridge> m_bridge;
    QPointer<WebKitSurfaceEventBridge> m_messageHandler;
    QWebChannel *m_channel = nullptr;
    QSet<QString> m_registered;
    QHash<int, ScriptCallCompletion> m_pendingCalls;
    int m_nextCallID = 1;
    QString m_grant;
    std::optional<ViewerBridge::Appearance> m_appearance;
    // Expires when the page starts going away: the engine calls pending
    // script callbacks from its own destructor, after this class is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace tandro
