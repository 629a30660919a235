// The web layer in the real engine (offscreen): message transport, script
// evaluation, the remote-load block, the scheme's folder grants and the
// mapping of navigations.
#include "tests/support/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include "TandroRenderKit/Safety/RemoteLoadBlocker.h"
#include "TandroRenderKit/Safety/RenderScheme.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Holds one surface wired to recording observers. The view and the page are given the address of
// `bridge`, so a Harness has to stay where it was built for as long as its surface lives. The
// recorders are created first because the bridge takes them in its own initializer.
struct Harness {
    // `names` are the message handlers the page may post to and `scripts` are run ahead of the
    // page's own scripts. A test that passes neither gets two registered names and no startup
    // script.
    explicit Harness(const QStringList &names = {QStringLiteral("zoomChanged"), QStringLiteral("referenceActivated")},
                     const QStringList &scripts = {})
        : navigation(std::make_shared<RecordingNavigationObserver>()),
          messages(std::make_shared<RecordingMessageObserver>()), bridge(navigation, messages)
    {
        QWebEngineView *view = ViewerWebViewFactory::makeWebView(scripts, names, &bridge);
        surface = std::make_unique<WebKitRenderSurface>(view);
        // Set before any load, so that the first navigation is already reported to the recorders.
        surface->page()->setEventBridge(&bridge);
        // The view is not in a window layout that would size it, so it gets a definite viewport
        // here.
        view->resize(640, 480);
    }

    // Starts a load and blocks until the observer has heard how it ended; `folder` is the tree the
    // page may read from. Tests assert on the result, because a script run before the load has
    // ended would meet the wrong document.
    bool load(const QString &file, const QString &folder)
    {
        // Finished and failed loads are counted together, so a failing load ends the wait at once
        // instead of running into the timeout. From 0 finished and 0 failed, either outcome makes
        // the sum 1 and releases it.
        const int before = navigation->finished + navigation->failed;
        surface->loadLocalFile(file, folder);
        return waitUntil([&] { return navigation->finished + navigation->failed > before; }) &&
               navigation->finished > 0;
    }

    std::shared_ptr<RecordingNavigationObserver> navigation;
    std::shared_ptr<RecordingMessageObserver> messages;
    // Declared ahead of `surface` so that it is destroyed after it: members go in reverse order,
    // and the view and page still hold the bridge's address until the surface is gone.
    WebKitSurfaceEventBridge bridge;
    std::unique_ptr<WebKitRenderSurface> surface;
};

// Puts `body` into a minimal page as it stands, without escaping, so tests can pass tags and
// script elements. The charset is declared so the engine does not have to guess it.
QByteArray page(const QByteArray &body)
{
    return "<!doctype html><html><head><meta charset=utf-8></head><body>" + body + "</body></html>";
}

} // namespace

TEST(WebSurface, OnlyRegisteredMessageNamesReachTheObserver)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("p.html"), page("<p>hi</p>"));
    Harness h;
    ASSERT_TRUE(h.load(file, dir.path()));

    // An empty result means the script ran to its end. The throw in its middle turns an
    // unregistered name that is present into a failure here, and adding `evil` from the page must
    // not raise an error either.
    EXPECT_EQ(evaluateAndWait(*h.surface, QStringLiteral(R"(
        window.webkit.messageHandlers.zoomChanged.postMessage({zoom: 1.5, path: '/x'});
        if (window.webkit.messageHandlers.loadMoreLines !== undefined) throw new Error('unregistered name present');
        window.webkit.messageHandlers.evil = {postMessage: function () {}};
    )")),
              std::nullopt);
    // Even the raw transport cannot post under a name that is not registered.
    h.surface->evaluateScript(QStringLiteral(R"(
        new QWebChannel(qt.webChannelTransport, function (c) {
            c.objects.tandroBridge.post('loadMoreLines', {});
            c.objects.tandroBridge.post('referenceActivated', {href: 'a.md', metaKey: false, shiftKey: false});
        });
    )"));
    // The refused name is posted first and the registered one second, so once two messages are in,
    // the refused one has had its turn. The short wait after it leaves room for a straggler.
    ASSERT_TRUE(waitUntil([&] { return h.messages->messages.size() >= 2; }));
    QTest::qWait(200);
    EXPECT_EQ(h.messages->names(), (QStringList{QStringLiteral("zoomChanged"), QStringLiteral("referenceActivated")}));
    // The object posted by the page arrives as a map, with the number and the string keeping their
    // types.
    const QVariantMap body = h.messages->messages.first().second.toMap();
    EXPECT_DOUBLE_EQ(body.value(QStringLiteral("zoom")).toDouble(), 1.5);
    EXPECT_EQ(body.value(QStringLiteral("path")).toString(), QStringLiteral("/x"));

    // Removed names stop answering at once.
    h.surface->removeMessageHandlers({QStringLiteral("referenceActivated")});
    // Both posts are in one script, so posting to the removed name must not throw, or the second
    // post would never run. That second message is the sign that the first has been passed over:
    // the total goes from 2 to 3, not to 4.
    h.surface->evaluateScript(QStringLiteral("window.webkit.messageHandlers.referenceActivated.postMessage({href:'b'});"
                                             "window.webkit.messageHandlers.zoomChanged.postMessage({zoom:2});"));
    ASSERT_TRUE(waitUntil([&] { return h.messages->messages.size() >= 3; }));
    QTest::qWait(200);
    EXPECT_EQ(h.messages->names().last(), QStringLiteral("zoomChanged"));
    EXPECT_EQ(h.messages->messages.size(), 3);
}

TEST(WebSurface, StartupScriptsRunInOrderBeforeThePageScripts)
{
    QTemporaryDir dir;
    // Copies the order once, while the page loads, so a startup script that ran later could not
    // change what the test reads.
    writeFile(dir.filePath("page.js"), "window.seenAtLoad = window.order.join(',');");
    const QString file = writeFile(dir.filePath("p.html"), page("<script src=page.js></script>"));
    // The second script pushes onto the array made by the first, so in the wrong order it would
    // throw. In the right order the array is a, b and page.js records "a,b".
    Harness h({}, {QStringLiteral("window.order = ['a'];"), QStringLiteral("window.order.push('b');")});
    ASSERT_TRUE(h.load(file, dir.path()));
    const ScriptCallResult r = callAndWait(*h.surface, QStringLiteral("return window.seenAtLoad;"));
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.value.toString(), QStringLiteral("a,b"));
}

TEST(WebSurface, ScriptErrorsAndAwaitedResultsAreReported)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("p.html"), page(""));
    Harness h;
    ASSERT_TRUE(h.load(file, dir.path()));

    EXPECT_EQ(evaluateAndWait(*h.surface, QStringLiteral("var x = 1 + 1;")), std::nullopt);
    const auto thrown = evaluateAndWait(*h.surface, QStringLiteral("throw new Error('boom');"));
    ASSERT_TRUE(thrown.has_value());
    EXPECT_TRUE(thrown->contains(QStringLiteral("boom")));
    // A script that does not parse has to be reported as well, though none of it ever runs.
    EXPECT_TRUE(evaluateAndWait(*h.surface, QStringLiteral("this is not javascript(")).has_value());

    // The body may use `await` and `return`, and the call answers with the settled value: 42
    // arrives after 50 ms, not a pending promise. The throw below takes the same path and comes
    // back as an error.
    const ScriptCallResult resolved = callAndWait(
        *h.surface,
        QStringLiteral("return await new Promise(function (r) { setTimeout(function () { r(42); }, 50); });"));
    EXPECT_EQ(resolved.error, std::nullopt);
    EXPECT_EQ(resolved.value.toInt(), 42);
    const ScriptCallResult rejected = callAndWait(*h.surface, QStringLiteral("throw new Error('nope');"));
    ASSERT_TRUE(rejected.error.has_value());
    EXPECT_TRUE(rejected.error->contains(QStringLiteral("nope")));
    EXPECT_TRUE(callAndWait(*h.surface, QStringLiteral("this is not javascript(")).error.has_value());
}

// The page's own errors reach the log; the engine's notice that a resize
// observer changed sizes again within one frame, which it settles on the next,
// does not: there is nothing in it to act on.
TEST(WebSurface, PageErrorsAreLoggedButNotTheResizeObserverLoopNotice)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("p.html"), page("<div id=box style='width:10px'></div>"));
    Harness h;
    h.surface->webView()->show(); // a hidden page lays nothing out, so observes nothing
    ASSERT_TRUE(h.load(file, dir.path()));
    LogCapture log("com.quorvi.tandro.render");
    // An observer that grows what it observes each time it is told.
    ASSERT_EQ(evaluateAndWait(*h.surface, QStringLiteral(R"(
const box = document.getElementById('box');
new ResizeObserver(() => { box.style.width = (box.offsetWidth + 10) + 'px'; }).observe(box);
setTimeout(() => { throw new Error('page fault'); }, 300);
)")),
              std::nullopt);
    // The box grows 10 px per notification, from 10 to 20 to 30 and on, while the fault is thrown
    // only after 300 ms. When the fault is in the log, the observer has had many frames in which
    // to cause the notice, so its absence below means something.
    ASSERT_TRUE(waitUntil([&] { return log.messages().join('\n').contains(QLatin1String("page fault")); }));
    QTest::qWait(200);
    EXPECT_FALSE(log.messages().join('\n').contains(QLatin1String("ResizeObserver")))
        << log.messages().join('\n').toStdString();
}

// Document text reaches scripts inside their source: "%1", "%2" and the like
// must arrive as written, neither replaced nor breaking the call.
TEST(WebSurface, PercentPlaceholdersInScriptsArriveUnchanged)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("p.html"), page(""));
    Harness h;
    ASSERT_TRUE(h.load(file, dir.path()));
    const QStringList texts = {QStringLiteral("a%2Fb"), QStringLiteral("Hello %1"), QStringLiteral("%1%2%3 %L1 %99"),
                               QStringLiteral("100%")};
    for (const QString &text : texts) {
        // Joined with `+` and not with `arg()`, which would itself replace a "%1" in the text.
        // None of the texts holds a quote or a backslash, so plain quotes make a valid literal.
        const QString literal = QStringLiteral("'") + text + QStringLiteral("'");
        const ScriptCallResult called =
            callAndWait(*h.surface, QStringLiteral("return ") + literal + QStringLiteral(";"));
        EXPECT_EQ(called.error, std::nullopt) << text.toStdString();
        EXPECT_EQ(called.value.toString(), text);
        // The same text goes through the other way of running a script, and is read back from the
        // page to show what arrived.
        EXPECT_EQ(evaluateAndWait(*h.surface, QStringLiteral("window.seen = ") + literal + QStringLiteral(";")),
                  std::nullopt);
        EXPECT_EQ(callAndWait(*h.surface, QStringLiteral("return window.seen;")).value.toString(), text);
    }
}

TEST(WebSurface, RemoteLoadsNeverLeaveThePage)
{
    // Counts connections and not just requests, so even an attempt that is dropped before it sends
    // anything would show.
    LoopbackServer server;
    QTemporaryDir dir;
    const QByteArray origin = server.origin().toUtf8();
    const QString file = writeFile(
        dir.filePath("p.html"), "<!doctype html><html><head><meta charset=utf-8>"
                                "<link rel=stylesheet href='" +
                                    origin +
                                    "/style.css'>"
                                    "<style>@font-face{font-family:x;src:url(" +
                                    origin + "/font.woff)} body{font-family:x;background:url(" + origin +
                                    "/bg.png)}</style>"
                                    "</head><body><img src='" +
                                    origin + "/img.png'><iframe src='" + origin +
                                    "/frame'></iframe>"
                                    "<video src='" +
                                    QByteArray(origin).replace("http:", "https:") + "/v.mp4'></video></body></html>");
    Harness h;
    ASSERT_TRUE(h.load(file, dir.path()));
    // The script has to reach its last line for each kind of load to be tried: the fetch rejection
    // is caught, and so is an exception from the WebSocket constructor. `arg()` with two values
    // fills each "%1" and the "%2" in one pass.
    h.surface->evaluateScript(
        QStringLiteral("fetch('%1/fetch').catch(function(){});"
                       "try { new WebSocket('%2/ws'); } catch (e) {}"
                       "new Image().src = '%1/script-image';"
                       "navigator.sendBeacon && navigator.sendBeacon('%1/beacon', 'x');")
            .arg(server.origin(), QString(server.origin()).replace(QLatin1String("http:"), QLatin1String("ws:"))));
    // There is no event for a load that does not happen, so the test can only give the engine time
    // to try.
    QTest::qWait(1500);
    EXPECT_EQ(server.connectionCount(), 0) << server.requests().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(RemoteLoadBlocker::allowsScheme(QStringLiteral("file")));
    EXPECT_FALSE(RemoteLoadBlocker::allowsScheme(QStringLiteral("wss")));
    EXPECT_TRUE(RemoteLoadBlocker::allowsScheme(QStringLiteral("data")));
}

TEST(WebSurface, SchemeGrantsReadOnlyTheirFolderTree)
{
    QTemporaryDir dir;
    // Canonical, so that a temporary directory reached through a link does not add a link of its
    // own to those under test.
    const QString root = QDir(dir.path()).canonicalPath();
    writeFile(root + "/doc/page.html", "x");
    writeFile(root + "/doc/sub/img.png", "png");
    writeFile(root + "/secret/key.txt", "secret");
    // This link lies inside the granted folder but points out of it, while the next one points to
    // a file within. One is refused and the other served, so it is the target that decides and not
    // the presence of a link.
    QFile::link(root + "/secret/key.txt", root + "/doc/escape.txt");
    QFile::link(root + "/doc/sub/img.png", root + "/doc/inside-link.png");
    QDir().mkpath(root + "/doc/folder");
    ::mkfifo(QFile::encodeName(root + "/doc/pipe").constData(), 0600);

    RenderSchemeHandler handler;
    const QString host = handler.grant(root + "/doc");
    struct Case {
        QString path;
        bool allowed;
    };
    // Beyond paths outside the tree, a folder, a pipe and a missing file are refused although they
    // lie under the grant. Opening a pipe for reading would normally block until someone writes to
    // it.
    const QList<Case> cases = {
        {root + "/doc/page.html", true},       {root + "/doc/sub/img.png", true},
        {root + "/doc/inside-link.png", true}, {root + "/doc/escape.txt", false},
        {root + "/secret/key.txt", false},     {root + "/doc/../secret/key.txt", false},
        {root + "/doc/folder", false},         {root + "/doc/pipe", false},
        {root + "/doc/missing.txt", false},    {QStringLiteral("/etc/passwd"), false},
    };
    for (const Case &c : cases) {
        // Built by hand so that the path goes in exactly as listed; QUrl keeps the ".." segments
        // unless asked to normalize them.
        QUrl url;
        url.setScheme(QStringLiteral("tandro"));
        url.setHost(host);
        url.setPath(c.path);
        EXPECT_EQ(handler.resolve(url).has_value(), c.allowed) << c.path.toStdString();
    }
    // The file is one that was served above, so only the unknown host can be the reason for the
    // refusal. After the revoke the same holds for the host that used to work.
    EXPECT_FALSE(handler.resolve(RenderSchemeHandler::urlFor(QStringLiteral("gunknown"), root + "/doc/page.html")));
    handler.revoke(host);
    EXPECT_FALSE(handler.resolve(RenderSchemeHandler::urlFor(host, root + "/doc/page.html")));
}

// Loads of the viewer page share one host (one site, so one renderer
// process); the host lives as long as any load holds it. Own grants stay
// apart.
TEST(WebSurface, SharedGrantsAreOneHostHeldUntilTheLastRevoke)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    writeFile(root + "/viewer/viewer.html", "x");
    RenderSchemeHandler handler;
    const QString first = handler.sharedGrant(root + "/viewer");
    // The trailing slash names the same folder, so this joins the first host and adds a second
    // hold on it.
    const QString second = handler.sharedGrant(root + "/viewer/");
    EXPECT_EQ(first, second);
    EXPECT_NE(handler.grant(root + "/viewer"), first);
    const QUrl page = RenderSchemeHandler::urlFor(first, root + "/viewer/viewer.html");
    // Two holds were taken, so the first revoke leaves one and the page still resolves; the second
    // leaves none and the host stops answering. Each shared grant therefore needs exactly one
    // revoke.
    handler.revoke(first);
    EXPECT_TRUE(handler.resolve(page).has_value());
    handler.revoke(second);
    EXPECT_FALSE(handler.resolve(page).has_value());
    // Taken again after the last revoke: a fresh host.
    EXPECT_NE(handler.sharedGrant(root + "/viewer"), first);
}

TEST(WebSurface, APageCannotReadOutsideItsFolder)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    // A real image, because a file that cannot be decoded would also fire `onerror` and pass for a
    // refusal. For the same reason near.png is among the cases: it shows that the probe can report
    // "read".
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QDir().mkpath(root + "/secret");
    QDir().mkpath(root + "/doc");
    image.save(root + "/secret/key.png");
    image.save(root + "/doc/near.png");
    QFile::link(root + "/secret/key.png", root + "/doc/link.png");
    const QString file = writeFile(root + "/doc/p.html", page(""));
    Harness h;
    ASSERT_TRUE(h.load(file, root + "/doc"));
    // The promise settles on either event, so each case gives a definite answer, "read" or
    // "refused", in place of a timeout.
    const QString probe = QStringLiteral(
        "return await new Promise(function (r) { var i = new Image(); i.onload = function () { r('read'); };"
        "i.onerror = function () { r('refused'); }; i.src = '%1'; });");
    struct Case {
        QString src;
        QString outcome;
    };
    // The relative paths are resolved against the page's URL: from doc, "sub/../../secret/key.png"
    // ends at secret/key.png beside the granted folder. The link has a harmless path and is
    // refused for where it points.
    const QList<Case> cases = {
        {QStringLiteral("near.png"), QStringLiteral("read")},
        {QStringLiteral("../secret/key.png"), QStringLiteral("refused")},
        {QStringLiteral("sub/../../secret/key.png"), QStringLiteral("refused")},
        {QStringLiteral("link.png"), QStringLiteral("refused")},
        {"file://" + root + "/secret/key.png", QStringLiteral("refused")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(callAndWait(*h.surface, probe.arg(c.src)).value.toString(), c.outcome) << c.src.toStdString();
}

TEST(WebSurface, NavigationKindsAreMapped)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("next.html"), page("next"));
    const QString file =
        writeFile(dir.filePath("p.html"),
                  page("<a id=l href='next.html'>n</a><form id=f action='next.html'><input name=q></form>"));
    Harness h;
    // Allows the initial load and cancels the other kinds, so the form and the reload are recorded
    // without the page ever leaving p.html.
    h.navigation->decide = [](const SurfaceNavigationRequest &r) {
        return r.kind == SurfaceNavigationRequest::Kind::programmatic ? SurfaceNavigationDecision::allow
                                                                      : SurfaceNavigationDecision::cancel;
    };
    ASSERT_TRUE(h.load(file, dir.path()));
    // Asserted, not expected, because `first()` must not be called on an empty list.
    ASSERT_FALSE(h.navigation->requests.isEmpty());
    EXPECT_EQ(h.navigation->requests.first().kind, SurfaceNavigationRequest::Kind::programmatic);
    ASSERT_TRUE(h.navigation->requests.first().url.has_value());
    EXPECT_EQ(h.navigation->requests.first().url->toLocalFile(), QFileInfo(file).canonicalFilePath());

    // Gives the kind of the first navigation request that follows the script, or an empty optional
    // if none comes within 5 seconds, which then fails the comparison. The list is cleared first
    // so an earlier request cannot be taken for the answer.
    auto kindsAfter = [&](const QString &script) {
        h.navigation->requests.clear();
        h.surface->evaluateScript(script);
        waitUntil([&] { return !h.navigation->requests.isEmpty(); }, 5000);
        QTest::qWait(100);
        return h.navigation->requests.isEmpty() ? std::optional<SurfaceNavigationRequest::Kind>()
                                                : std::optional(h.navigation->requests.first().kind);
    };
    EXPECT_EQ(kindsAfter(QStringLiteral("document.getElementById('f').submit();")),
              SurfaceNavigationRequest::Kind::otherInteraction);
    h.navigation->requests.clear();
    // Triggered on the page and not by a script, so it cannot go through `kindsAfter` and repeats
    // the clear and the wait.
    h.surface->page()->triggerAction(QWebEnginePage::Reload);
    ASSERT_TRUE(waitUntil([&] { return !h.navigation->requests.isEmpty(); }, 5000));
    EXPECT_EQ(h.navigation->requests.first().kind, SurfaceNavigationRequest::Kind::reload);
    // Both navigations were cancelled, so the surface must still name the first file, with links
    // in its path resolved.
    EXPECT_EQ(h.surface->currentURL()->toLocalFile(), QFileInfo(file).canonicalFilePath());
}
