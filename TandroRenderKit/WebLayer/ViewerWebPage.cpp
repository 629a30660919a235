/*
 * Implements the web engine page that shows viewer content and links its scripts to the
 * application. Start-up scripts give the page a message transport; what it posts travels over the
 * web channel to PageMessageChannel and on to the message handler or to a waiting script call.
 * Load results and navigation requests go to the event bridge instead, which is set separately.
 * Scripts sent to the page are wrapped so that failures come back as values, and replies check a
 * lifetime token before they touch the page. Permission requests, dialogs and new windows are
 * refused.
 */
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroRenderKit/Safety/RemoteLoadBlocker.h"
#include "TandroRenderKit/Safety/RenderScheme.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace tandro {

namespace {
// Used twice, to register the object and as the property the transport reads from channel.objects;
// both must agree or no message arrives.
constexpr const char *channelObjectName = "tandroBridge";
constexpr const char *appearanceScriptName = "tandro-appearance";

// The transport the page's scripts post through. Messages posted before the
// channel is connected are queued; the handler table is frozen so a page
// cannot add names of its own.
QString transportScript(const QStringList &names)
{
    // A JSON array is also a valid script literal: the names a and b give var names = ["a","b"].
    // Both placeholders are filled by one arg call, so a "%2" inside a name is not replaced.
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
    // The kinds 'post' and 'reportCall' are called by name on the channel object and must match
    // the methods of PageMessageChannel. Bodies go through JSON first, so a value that cannot be
    // serialized, such as a function or a cyclic object, arrives as null. On connection the queue
    // is replayed in posting order.
    return QStringLiteral(R"JS((function () {
  'use strict';
  var names = %1;
  var target = null;
  var queue = [];
  function plain(v) {
    if (v === undefined) return null;
    try { return JSON.parse(JSON.stringify(v)); } catch (e) { return null; }
  }
  function send(kind, args) {
    if (target) { target[kind].apply(target, args); } else { queue.push([kind, args]); }
  }
  var handlers = {};
  names.forEach(function (name) {
    handlers[name] = Object.freeze({ postMessage: function (body) { send('post', [name, plain(body)]); } });
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze(handlers) }),
    writable: false, configurable: false, enumerable: false
  });
  Object.defineProperty(window, '__tandroReportCall', {
    value: function (id, ok, value) { send('reportCall', [id, ok, plain(value)]); },
    writable: false, configurable: false, enumerable: false
  });
  if (typeof QWebChannel === 'function' && window.qt && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      target = channel.objects.%2;
      queue.splice(0).forEach(function (m) { target[m[0]].apply(target, m[1]); });
    });
  }
})();)JS")
        .arg(QString::fromUtf8(json), QString::fromLatin1(channelObjectName));
}

// Returns an empty source if the resource cannot be opened. The transport then finds no
// QWebChannel, and what the page posts stays in its queue.
QString webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

SurfaceNavigationRequest::Kind kindFor(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return SurfaceNavigationRequest::Kind::linkActivated;
    case QWebEnginePage::NavigationTypeReload:
        return SurfaceNavigationRequest::Kind::reload;
    // Typed covers URLs the application loads explicitly, so those are told apart from what the
    // user or the page starts.
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeOther:
        return SurfaceNavigationRequest::Kind::programmatic;
    default:
        // Form submissions, back/forward steps and redirects (meta refresh).
        return SurfaceNavigationRequest::Kind::otherInteraction;
    }
}
} // namespace

// Document creation puts the script ahead of the page's own, and the main world is the one those
// scripts share, so they can see window.webkit. Subframes do not get it.
QWebEngineScript ViewerWebPage::startupScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// Parented to the page, so the page pointer needs no check.
PageMessageChannel::PageMessageChannel(ViewerWebPage *page) : QObject(page), m_page(page) {}

void PageMessageChannel::post(const QString &name, const QJsonValue &body)
{
    m_page->deliverMessage(name, body.toVariant());
}

void PageMessageChannel::reportCall(int id, bool ok, const QJsonValue &value)
{
    m_page->deliverCallResult(id, ok, value.toVariant());
}

ViewerWebPage::ViewerWebPage(QObject *parent) : QWebEnginePage(RemoteLoadBlocker::profile(), parent)
{
    // The three settings are made on this page alone, not on the profile it shares.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    setBackgroundColor(QColor(Qt::transparent));
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QString::fromLatin1(channelObjectName), new PageMessageChannel(this));
    // Must be the world the transport runs in, since that is where it looks for
    // qt.webChannelTransport.
    setWebChannel(m_channel, QWebEngineScript::MainWorld);

    connect(this, &QWebEnginePage::newWindowRequested, this, &ViewerWebPage::onNewWindowRequested);
    // This and the next four requests are answered at once with a refusal, without asking the
    // user.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (!m_bridge)
            return;
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_bridge->didFinish(surfaceNumber());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // A load that failed before any of it was shown (the request was
            // refused) counts as provisional.
            if (info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain ||
                info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain ||
                info.errorDomain() == QWebEngineLoadingInfo::HttpErrorDomain)
                m_bridge->didFailProvisional(surfaceNumber(), info.errorString());
            else
                m_bridge->didFail(surfaceNumber(), info.errorString());
            break;
        // Started and stopped loads are not reported, so the bridge hears only of loads that
        // succeeded or failed.
        default:
            break;
        }
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this](RenderProcessTerminationStatus, int) {
        if (m_bridge)
            m_bridge->didTerminate(surfaceNumber());
    });
}

ViewerWebPage::~ViewerWebPage()
{
    // Goes first: script replies that arrive during teardown find the token expired and leave the
    // page alone. Calls still pending are then dropped without running their completions.
    m_lifetime.reset();
    m_pendingCalls.clear();
    if (!m_grant.isEmpty() && RemoteLoadBlocker::schemeHandler())
        RemoteLoadBlocker::schemeHandler()->revoke(m_grant);
}

// The last five decimal digits of the object's address: 1234567 gives 34567. Two live pages can
// share a number, so it serves as a label, not as a key.
quint32 ViewerWebPage::surfaceNumber() const
{
    return quint32(reinterpret_cast<quintptr>(this) % 100000);
}

void ViewerWebPage::installStartupScripts(const QStringList &sources, const QStringList &messageHandlerNames)
{
    // The same names go into the transport script, so the page can post exactly what
    // deliverMessage lets through.
    m_registered = QSet<QString>(messageHandlerNames.begin(), messageHandlerNames.end());
    QWebEngineScriptCollection &collection = scripts();
    // Replaces the whole set, so a second call does not leave scripts of the first behind. The
    // appearance script goes too and is added again at the end.
    collection.clear();
    // The library goes in before the transport, which tests for QWebChannel as soon as it runs.
    collection.insert(startupScript(QStringLiteral("tandro-webchannel"), webChannelLibrary()));
    collection.insert(startupScript(QStringLiteral("tandro-transport"), transportScript(messageHandlerNames)));
    // Numbers start at 1 and are padded to two digits: the first source becomes tandro-startup-01,
    // the twelfth tandro-startup-12.
    for (int i = 0; i < sources.size(); ++i)
        collection.insert(
            startupScript(QStringLiteral("tandro-startup-%1").arg(i + 1, 2, 10, QLatin1Char('0')), sources[i]));
    if (m_appearance)
        collection.insert(
            startupScript(QString::fromLatin1(appearanceScriptName), ViewerBridge::appearanceScript(*m_appearance)));
}

void ViewerWebPage::setAppearance(ViewerBridge::Appearance appearance)
{
    if (m_appearance == appearance)
        return;
    m_appearance = appearance;
    const QString script = ViewerBridge::appearanceScript(appearance);
    QWebEngineScriptCollection &collection = scripts();
    // Without this the next load would run the old and the new appearance. find returns a list of
    // its own, so removing while looping is fine.
    for (const QWebEngineScript &old : collection.find(QString::fromLatin1(appearanceScriptName)))
        collection.remove(old);
    collection.insert(startupScript(QString::fromLatin1(appearanceScriptName), script));
    // The shown page: applied at once when it runs, queued while it starts.
    runJavaScript(script, QWebEngineScript::MainWorld);
}

// Only the native side forgets the names. The page already shown keeps its handler objects, and
// what it posts through them is dropped in deliverMessage.
void ViewerWebPage::removeMessageHandlers(const QStringList &names)
{
    for (const QString &name : names)
        m_registered.remove(name);
}

// With a null bridge, load results are dropped and every navigation is refused.
void ViewerWebPage::setEventBridge(WebKitSurfaceEventBridge *bridge)
{
    m_bridge = bridge;
}

void ViewerWebPage::setMessageHandler(WebKitSurfaceEventBridge *handler)
{
    m_messageHandler = handler;
}

void ViewerWebPage::setCurrentGrant(const QString &host)
{
    // A shared grant taken again for the same host was counted once more:
    // the previous hold is given back either way.
    if (!m_grant.isEmpty() && RemoteLoadBlocker::schemeHandler())
        RemoteLoadBlocker::schemeHandler()->revoke(m_grant);
    // Held until the next call or the destructor revokes it. Callers take the grant before passing
    // it in: taking the same host again makes two holds, and the revoke above leaves one.
    m_grant = host;
}

void ViewerWebPage::deliverMessage(const QString &name, const QVariant &body)
{
    if (!m_registered.contains(name))
        return;
    if (m_messageHandler)
        m_messageHandler->didReceiveMessage(name, body);
}

void ViewerWebPage::deliverCallResult(int id, bool ok, const QVariant &value)
{
    // Taking the entry out lets a completion run at most once. A second report, or one with an
    // unknown id, gets an empty function and is ignored.
    const auto completion = m_pendingCalls.take(id);
    if (!completion)
        return;
    ScriptCallResult result;
    if (ok)
        result.value = value;
    else
        result.error = value.toString().isEmpty() ? QStringLiteral("the script failed") : value.toString();
    completion(result);
}

void ViewerWebPage::evaluateScript(const QString &script, ScriptCompletion completion)
{
    // runJavaScript reports no exception of its own: the wrapper turns one
    // into a marker object, and a script that cannot even be parsed yields
    // no value at all.
    // Joined, never through QString::arg: the script carries document text,
    // and "%1" in it must stay as written.
    // One allocation: the script may carry a document of many megabytes.
    const QLatin1String head("(function(){try{(function(){\n");
    // The line breaks around the script keep a line comment at its end from swallowing the closing
    // code. The inner function keeps a return in the script from skipping the success marker.
    const QLatin1String tail("\n})();return {tandroOk:true};}"
                             "catch(e){return {tandroError:String((e&&e.message)||e)};}})()");
    QString wrapped;
    wrapped.reserve(head.size() + script.size() + tail.size());
    wrapped += head;
    wrapped += script;
    wrapped += tail;
    // Nobody is listening, so an exception caught by the wrapper goes unreported.
    if (!completion) {
        runJavaScript(wrapped, QWebEngineScript::MainWorld);
        return;
    }
    std::weak_ptr<int> life = m_lifetime;
    runJavaScript(wrapped, QWebEngineScript::MainWorld, [life, completion](const QVariant &value) {
        if (life.expired())
            return; // the page is being destroyed
        // A script that throws an Error with the message x completes with "x". One that cannot be
        // parsed gives an invalid value, hence an empty map and the last branch. Success completes
        // with no error.
        const QVariantMap map = value.toMap();
        if (map.value(QStringLiteral("tandroOk")).toBool())
            completion(std::nullopt);
        else if (map.contains(QStringLiteral("tandroError")))
            completion(map.value(QStringLiteral("tandroError")).toString());
        else
            completion(QStringLiteral("the script could not run"));
    });
}

void ViewerWebPage::callScript(const QString &script, ScriptCallCompletion completion)
{
    const int id = m_nextCallID++;
    // Stored before the script runs, so the report finds it however soon it comes. A promise that
    // never settles keeps its entry until the page is destroyed.
    m_pendingCalls.insert(id, std::move(completion));
    // runJavaScript does not await promises: the page posts the settled
    // result back through the channel under this id.
    // Joined in one pass: with chained arg() calls the id replaced "%2" and
    // the like inside the document's own text.
    const QString number = QString::number(id);
    // The script becomes the body of an async function, so it may use await, and its return value
    // is the result. With id 3 the page calls r(3,true,v) on success and r(3,false,message) on
    // failure. The outer function returns true as soon as the script has started.
    const QString wrapped =
        QStringLiteral("(function(){var r=window.__tandroReportCall;if(typeof r!=='function')return false;"
                       "(async function(){\n") +
        script + QStringLiteral("\n})().then(function(v){r(") + number + QStringLiteral(",true,v);},function(e){r(") +
        number + QStringLiteral(",false,String((e&&e.message)||e));});return true;})()");
    std::weak_ptr<int> life = m_lifetime;
    // No true value means the script could not be parsed or the report function is missing. No
    // report will come then, so the call is failed here. The token is checked before the page is
    // used.
    runJavaScript(wrapped, QWebEngineScript::MainWorld, [this, life, id](const QVariant &started) {
        if (life.expired() || started.toBool())
            return;
        deliverCallResult(id, false, QStringLiteral("the script could not run"));
    });
}

// Runs the callback once, when the page says it has settled or after boundMs, whichever comes
// first. A failed script counts as settled, so a page without tandroViewer does not wait for the
// timer. If the page is destroyed first, the callback does not run.
void ViewerWebPage::whenDrawnWhole(int boundMs, std::function<void()> then)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    const auto once = [pending] {
        // Emptied before it runs, so the later of the two triggers, or a nested one, finds nothing
        // to call.
        if (auto run = std::exchange(*pending, nullptr))
            run();
    };
    callScript(QStringLiteral("return await window.tandroViewer.whenSettled();"),
               [once](const ScriptCallResult &) { once(); });
    QTimer::singleShot(boundMs, this, once);
}

// Main frame and subframes are decided alike, and the answer is needed before returning, so the
// bridge decides synchronously.
bool ViewerWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(isMainFrame);
    if (!m_bridge) {
        renderDiagnostic(QStringLiteral("surface: navigation cancelled (its observer is gone)"));
        return false;
    }
    SurfaceNavigationRequest request;
    request.kind = kindFor(type);
    const RenderSchemeHandler *handler = RemoteLoadBlocker::schemeHandler();
    // The bridge decides on the file URL behind a render scheme address, not on the internal
    // address.
    request.url = handler ? handler->fileURLFor(url) : url;
    request.modifiers = QGuiApplication::keyboardModifiers();
    return m_bridge->decidePolicy(request) == SurfaceNavigationDecision::allow;
}

void ViewerWebPage::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    // A page never gets a window of its own: the request is decided like a
    // link, with the modifiers that ask for a tab or a window.
    if (!m_bridge)
        return;
    SurfaceNavigationRequest navigation;
    navigation.kind = request.isUserInitiated() ? SurfaceNavigationRequest::Kind::linkActivated
                                                : SurfaceNavigationRequest::Kind::otherInteraction;
    const RenderSchemeHandler *handler = RemoteLoadBlocker::schemeHandler();
    navigation.url = handler ? handler->fileURLFor(request.requestedUrl()) : request.requestedUrl();
    // Shift is cleared and comes back only for a window or dialog. Ctrl+Shift held on a request
    // for a tab gives Ctrl alone; no keys held on one for a window gives Ctrl+Shift.
    Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers() & ~Qt::ShiftModifier;
    switch (request.destination()) {
    case QWebEngineNewWindowRequest::InNewWindow:
    case QWebEngineNewWindowRequest::InNewDialog:
        modifiers |= Qt::ControlModifier | Qt::ShiftModifier;
        break;
    default:
        modifiers |= Qt::ControlModifier;
        break;
    }
    navigation.modifiers = modifiers;
    // The answer is not used: the request is never given a page to open in, so nothing opens here
    // even when it is allowed.
    m_bridge->decidePolicy(navigation);
}

// Null tells the engine that no window was made.
QWebEnginePage *ViewerWebPage::createWindow(WebWindowType)
{
    return nullptr;
}

// An empty list reads as a file dialog the user cancelled.
QStringList ViewerWebPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

// Alerts return at once and show nothing; the two dialogs below answer as if cancelled, so a
// script never blocks on the user.
void ViewerWebPage::javaScriptAlert(const QUrl &, const QString &) {}

bool ViewerWebPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool ViewerWebPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

void ViewerWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                             int lineNumber, const QString &sourceID)
{
    // The engine reports a resize observer that changed sizes again within
    // one frame (as remembered block sizes do while a page lays out) and
    // delivers the rest on the next frame: nothing is lost, nothing to act on.
    if (message.contains(QLatin1String("ResizeObserver loop")))
        return;
    // Only errors are logged, at debug level; the page's warnings and plain messages are dropped.
    if (level == ErrorMessageLevel)
        qCDebug(lcRender) << "page:" << message << sourceID << lineNumber;
}

} // namespace tandro
