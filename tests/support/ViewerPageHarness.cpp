#include "tests/support/ViewerPageHarness.h"

#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QMutex>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <functional>

namespace tandro::test {

namespace {

// Runs the event loop for `ms` without sleeping: QTest's waits sleep the main
// thread in 10 ms steps, and every file the page loads is served on this
// thread, so a sleeping wait would add its naps to the page's own timings.
void spin(int ms, const std::function<bool()> &done = {})
{
    QEventLoop loop;
    QTimer deadline;
    // The deadline ends the loop even if the condition never holds. Without a condition it is the
    // only thing here that ends it.
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    QTimer check;
    if (done) {
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        // Polls every millisecond, so a wait ends soon after its condition holds.
        check.start(1);
    }
    // Asked before the loop starts, so a condition that already holds costs no wait.
    if (!done || !done())
        loop.exec();
    // Objects handed to deleteLater are destroyed here, as a nested loop does not necessarily get
    // to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

constexpr const char *schemeName = "tandro-page-test";

// Schemes must be known before the application object exists.
const bool schemeRegistered = [] {
    QWebEngineUrlScheme scheme(schemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

// Serves the built viewer folder, nothing else.
class PageFolderHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        // Drops the leading slash: "/viewer.html" becomes "viewer.html".
        const QString name = job->requestUrl().path().mid(1);
        // Noted before the checks, so names that are refused or missing appear in the list too.
        served.append(name);
        // Only plain names directly in the viewer folder are served: an empty name, one with a
        // slash and one that starts with a dot are answered as not found.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QFile file(TandroKitResources::viewerDirectory() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The engine reads the reply after this method has returned, so the buffer lives on the
        // heap. The job is its parent and takes it along when it is destroyed.
        auto *buffer = new QBuffer(job);
        buffer->setData(file.readAll());
        buffer->open(QIODevice::ReadOnly);
        // Judged by the extension alone. Scripts get a fixed type, so they do not depend on what
        // the system's MIME database calls them.
        QByteArray mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toUtf8();
        if (name.endsWith(QLatin1String(".js")))
            mime = "text/javascript";
        job->reply(mime, buffer);
    }

    // What the page asked for, in order (scheme handlers run on the main thread).
    QStringList served;
};

// Notes http, https, ws and wss requests and blocks them, so a test can tell what the page tried
// to reach without the network being used. Other schemes, the harness's own among them, pass
// through.
class RemoteRecorder : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ws") ||
            scheme == QLatin1String("wss")) {
            QMutexLocker locker(&lock);
            requests.append(info.requestUrl());
            info.block(true);
        }
    }
    mutable QMutex lock; // guards `requests`: the interceptor runs on the engine's IO thread
    QList<QUrl> requests;
};

// Keeps the page's console errors for the test and holds the main frame on the harness's scheme.
// Navigation in subframes is let through.
class RecordingPage : public QWebEnginePage {
public:
    RecordingPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}
    QStringList errors;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        // The engine's own bookkeeping for remembered block sizes
        // (contain-intrinsic-size: auto) reports this; it is no page error.
        if (message.contains(QLatin1String("ResizeObserver loop limit exceeded")))
            return;
        // Stored as "message (source:line)"; warnings and plain log output are dropped.
        if (level == ErrorMessageLevel)
            errors.append(QStringLiteral("%1 (%2:%3)").arg(message, source).arg(line));
    }
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // The page itself is the only document this harness shows.
        return !isMainFrame || url.scheme() == QLatin1String(schemeName);
    }
};

// The host's message handlers, recording into a list the harness reads back.
// Defined like the real ones: own, frozen properties of window.
QString messageStandIn(const QStringList &names)
{
    // A JSON array is also a valid JavaScript array literal, so the names can be put into the
    // script as they are.
    const QString json =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    // Bodies are copied through JSON at the moment of posting, so later changes to the object do
    // not alter the record, and an undefined body is stored as null. __harnessPosted returns the
    // list as JSON text and, when its argument is true, empties it after the copy is made.
    return QStringLiteral(R"JS((function () {
  var posted = [];
  var handlers = {};
  %1.forEach(function (name) {
    handlers[name] = Object.freeze({ postMessage: function (body) {
      posted.push({ name: name, body: JSON.parse(JSON.stringify(body === undefined ? null : body)) });
    } });
  });
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers: Object.freeze(handlers) }) });
  Object.defineProperty(window, '__harnessPosted', { value: function (clear) {
    var copy = JSON.stringify(posted);
    if (clear) posted.length = 0;
    return copy;
  } });
})();)JS")
        .arg(json);
}

} // namespace

// The harness deletes only the view and the profile itself. The page is a child of the view, and
// the recorder and the handler are children of the profile.
struct ViewerPageHarness::Private {
    QWebEngineProfile *profile = nullptr;
    RemoteRecorder *recorder = nullptr;
    PageFolderHandler *handler = nullptr;
    QWebEngineView *view = nullptr;
    RecordingPage *page = nullptr;
};

ViewerPageHarness::ViewerPageHarness(const QStringList &startupScripts, const QStringList &handlerNames)
    : d(std::make_unique<Private>())
{
    Q_UNUSED(schemeRegistered);
    // A profile made without a storage name is off the record, so no cookies or cache on disk
    // carry over from one harness to the next.
    d->profile = new QWebEngineProfile();
    d->recorder = new RemoteRecorder(d->profile);
    d->handler = new PageFolderHandler(d->profile);
    // The interceptor and the scheme handler are in place before the page exists, so its first
    // request already meets them.
    d->profile->setUrlRequestInterceptor(d->recorder);
    d->profile->installUrlSchemeHandler(schemeName, d->handler);
    d->view = new QWebEngineView();
    d->page = new RecordingPage(d->profile, d->view);
    d->view->setPage(d->page);
    d->view->resize(1000, 760);
    QWebEngineScriptCollection &scripts = d->page->scripts();
    // Scripts are added here, ahead of load(), because the engine injects them when a document is
    // loaded; one added later would miss the viewer's start.
    scripts.insert(ViewerWebPage::startupScript(QStringLiteral("harness-messages"), messageStandIn(handlerNames)));
    scripts.insert(ViewerWebPage::startupScript(QStringLiteral("harness-strings"), ViewerBridge::stringsScript()));
    for (int i = 0; i < startupScripts.size(); ++i)
        scripts.insert(ViewerWebPage::startupScript(QStringLiteral("startup-%1").arg(i), startupScripts.at(i)));
    d->view->show();
}

ViewerPageHarness::~ViewerPageHarness()
{
    // The page (owned by the view) must go before its profile.
    delete d->view;
    delete d->profile;
}

QStringList ViewerPageHarness::allHandlers()
{
    return {QStringLiteral("zoomChanged"),          QStringLiteral("findOptionsChanged"),
            QStringLiteral("jumpLevelsChanged"),    QStringLiteral("referenceActivated"),
            QStringLiteral("referenceContextMenu"), QStringLiteral("loadMoreLines"),
            QStringLiteral("resolveReferences")};
}

bool ViewerPageHarness::load()
{
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    // Connected before the load begins, so the signal cannot be missed. With the loop as context
    // the connection ends with this call, and the lambda never touches locals that are gone.
    QObject::connect(d->page, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        finished = true;
        ok = success;
        loop.quit();
    });
    // Gives up after 30 seconds; finished is then still false and the load counts as failed.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    d->page->load(QUrl(QStringLiteral("%1://page/viewer.html").arg(QLatin1String(schemeName))));
    loop.exec();
    if (!finished || !ok)
        return false;
    // A finished load only means that the document arrived. The viewer reports through isReady
    // when its API can be used.
    return waitFor(QStringLiteral("window.tandroViewer && window.tandroViewer.isReady === true"));
}

// Runs the expression in the page's main world, where the viewer's own globals are visible, and
// waits up to 120 seconds for its value. Without an answer, or when the expression throws, the
// result is an invalid QVariant, which callers read as false or empty.
QVariant ViewerPageHarness::evaluate(const QString &expression)
{
    // The answer may come after we gave up waiting: it lands in shared state,
    // never in this stack frame.
    struct Answer {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    d->page->runJavaScript(expression, QWebEngineScript::MainWorld, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    spin(120000, [&] { return answer->done; });
    return answer->value;
}

bool ViewerPageHarness::run(const QString &script)
{
    // The script becomes the body of a function, so its var declarations stay local and a return
    // in it replaces the final true. It stands on lines of its own, so a trailing // comment
    // cannot swallow the wrapper's end. A thrown error is logged to the console, where
    // consoleErrors() finds it.
    return evaluate(QStringLiteral("(function(){try{\n%1\n;return true;}catch(e){console.error('harness: '+e);return "
                                   "false;}})()")
                        .arg(script))
        .toBool();
}

// Runs the body as an async function and polls a global variable for its outcome, since evaluate()
// does not wait for promises. The variable goes from 'pending' to 'ok' or 'failed'. Only
// completion counts: the value the body returns is ignored.
bool ViewerPageHarness::runAwaited(const QString &body, int timeoutMs, int pollMs)
{
    // Each call gets its own variable, __harnessCall1, then __harnessCall2, so a body that
    // finishes after its timeout cannot settle a later call.
    static int counter = 0;
    const QString key = QStringLiteral("__harnessCall%1").arg(++counter);
    run(QStringLiteral("window.%1='pending';(async function(){\n%2\n})().then(function(){window.%1='ok';},"
                       "function(e){console.error('harness: '+e);window.%1='failed';});")
            .arg(key, body));
    // A body that does not parse never sets the variable. Its value is then undefined rather than
    // 'pending', so the wait ends at once and the comparison below gives false.
    if (!waitFor(QStringLiteral("window.%1 !== 'pending'").arg(key), timeoutMs, pollMs))
        return false;
    return evaluate(QStringLiteral("window.%1").arg(key)).toString() == QLatin1String("ok");
}

bool ViewerPageHarness::waitFor(const QString &expression, int timeoutMs, int pollMs)
{
    QElapsedTimer timer;
    timer.start();
    // The time is checked between polls, so one slow evaluation can run past the timeout. With a
    // timeout of zero the expression is not evaluated at all.
    while (timer.elapsed() < timeoutMs) {
        // The double negation turns objects and strings into a plain boolean before the value
        // crosses to C++. An expression that throws counts as not yet true and is tried again.
        if (evaluate(QStringLiteral("!!(%1)").arg(expression)).toBool())
            return true;
        spin(pollMs);
    }
    return false;
}

QJsonArray ViewerPageHarness::postedMessages()
{
    // The messages stay in the page, so repeated calls return the earlier ones again until
    // clearPostedMessages(). Each entry has a name and a body.
    return QJsonDocument::fromJson(evaluate(QStringLiteral("window.__harnessPosted(false)")).toString().toUtf8())
        .array();
}

void ViewerPageHarness::clearPostedMessages()
{
    evaluate(QStringLiteral("window.__harnessPosted(true)"));
}

QStringList ViewerPageHarness::servedFiles() const
{
    return d->handler->served;
}

QList<QUrl> ViewerPageHarness::remoteRequests() const
{
    // Requests are added on another thread, so the returned copy is made while the lock is held.
    QMutexLocker locker(&d->recorder->lock);
    return d->recorder->requests;
}

QStringList ViewerPageHarness::consoleErrors() const
{
    // Includes the lines starting with "harness: " that run() and runAwaited() log for failed
    // scripts.
    return d->page->errors;
}

QWebEngineView *ViewerPageHarness::view() const
{
    return d->view;
}

QImage ViewerPageHarness::grab()
{
    // Gives the page a moment to draw its latest changes before the picture is taken.
    QTest::qWait(100);
    return d->view->grab().toImage();
}

// Scrolls the first match of the selector into view and sends real mouse events to it, so the
// page's own hit testing decides what is clicked. Returns false when nothing matches, when the
// wait for the drawing fails or when no position can be measured.
bool ViewerPageHarness::click(const QString &selector, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    // QJsonDocument holds only arrays and objects, so the selector is wrapped in an array and the
    // brackets are cut off again: ["a.ref"] leaves "a.ref" with its quotes, ready to use as a
    // JavaScript string.
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    if (!evaluate(QStringLiteral("(function(){var e=document.querySelector(%1);if(!e)return false;"
                                 "e.scrollIntoView({block:'center'});return true;})()")
                      .arg(quoted))
             .toBool())
        return false;
    // Measured where it is drawn: blocks that just came near the view get
    // their real heights in the next frames, and what was measured before
    // them may no longer be under the pointer.
    if (!runAwaited(
            QStringLiteral("await Promise.race([new Promise((r) => requestAnimationFrame(() => "
                           "requestAnimationFrame(r))), new Promise((r) => setTimeout(r, 500))]); return true")))
        return false;
    // Measured only after two animation frames, or half a second if the page draws none. The point
    // lies at most 20 pixels in from the left edge and halfway down: left 100, top 40, width 300
    // and height 20 give (120, 50), while a width of 10 gives x = 105.
    const QVariant rect = evaluate(QStringLiteral("(function(){var e=document.querySelector(%1);if(!e)return null;"
                                                  "var r=e.getBoundingClientRect();"
                                                  "return [r.left+Math.min(r.width/2,20),r.top+r.height/2];})()")
                                       .arg(quoted));
    const QVariantList point = rect.toList();
    // An element that vanished in the meantime yields null, which becomes an empty list.
    if (point.size() != 2)
        return false;
    // Input goes to the view's render widget, which exists once the page has painted.
    QWidget *target = d->view->focusProxy() ? d->view->focusProxy() : d->view;
    const QPoint position(int(point.at(0).toDouble()), int(point.at(1).toDouble()));
    // The pointer moves there first, so the page sees the hover before the press. The pauses run
    // the event loop and give the page, which handles input in another process, time to receive
    // each step in turn.
    QTest::mouseMove(target, position);
    QTest::qWait(20);
    QTest::mousePress(target, button, modifiers, position);
    QTest::qWait(20);
    QTest::mouseRelease(target, button, modifiers, position);
    QTest::qWait(50);
    // Means that the events were sent. What the page did in response may still be under way, so a
    // test waits for it with waitFor().
    return true;
}

} // namespace tandro::test
