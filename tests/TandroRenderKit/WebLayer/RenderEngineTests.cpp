// The renderer in the real engine (offscreen), with the viewer page: the
// interactive switch of the message bridge, direct HTML mode in and out with
// a hostile document, and the one-shot render with its timeout.
#include "tests/support/RenderTestSupport.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Page/ViewerBridgeMessage.h"
#include "TandroRenderKit/DirectHTML/DirectHTMLModeController.h"
#include "TandroRenderKit/OneShot/OneShotRenderer.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/Safety/RenderScheme.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"
#include "TandroRenderKit/WebLayer/WebKitRenderSurface.h"
#include "TandroRenderKit/WebLayer/WebKitSurfaceEventBridge.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Runs the render code against live web pages and judges it by the text, title and URL shown, by
// the messages and links that reach recorders, and by the connections a loopback server counts.
// Tests that need files write them to a temporary folder, then hand a path or content to a
// ViewerRenderer, a OneShotRenderer or a bare surface. Loading, script calls and rendering finish
// asynchronously, so a waitUntil on readiness, a revision or a result comes before the checks that
// depend on it. Within one renderer the content revision rises, which is how a test tells the new
// document from the one before. Two OneShotRenderer subclasses override makeSurface, one to stall
// the page and one to look at the readiness gate.
QByteArray page(const QByteArray &body)
{
    // The body is inserted as it is, unescaped, so callers pass finished markup.
    return "<!doctype html><html><head><meta charset=utf-8></head><body>" + body + "</body></html>";
}

// Captures what would be handed to the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Qt finds the slot by the name "open", which is why the class needs Q_OBJECT and a public
    // slot. The handlers hold for the whole process, not just for one view.
    UrlSink()
    {
        // "file" is listed so that a local link wrongly handed to the desktop would show up in the
        // list instead of starting an application.
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unsets the same four schemes the constructor set; the two lists must stay equal, or a later
    // test in this process would find a handler missing or left over.
    ~UrlSink() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // In order of arrival with duplicates kept, so comparing the whole list also catches a link
    // opened twice.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The links the renderer reports activated.
class LinkRecorder : public QObject {
public:
    // The recorder is the context object of the connection, so the connection ends with whichever
    // of the two dies first. With a lambda and no slots of its own, the class needs no Q_OBJECT.
    explicit LinkRecorder(ViewerRenderer &renderer)
    {
        connect(&renderer, &ViewerRenderer::referenceActivated, this,
                [this](const QString &ref, OpenDisposition d) { activations << qMakePair(ref, d); });
    }
    QList<QPair<QString, OpenDisposition>> activations;
};

// The shown text, read without the page's scripts (off in direct mode).
QString plainText(WebKitRenderSurface &surface)
{
    // The optional tells "no answer yet" from a page whose text is empty; the wait below ends on
    // the first answer, even an empty one.
    std::optional<QString> text;
    surface.page()->toPlainText([&](const QString &t) { text = t; });
    waitUntil([&] { return text.has_value(); });
    return text.value_or(QString());
}

// Unlike plainText this runs a script in the page, so it suits the viewer page, not a document in
// direct mode. A page without a body yet gives an empty string, which lets callers poll it.
QString pageText(RenderSurface &surface)
{
    return callAndWait(surface, QStringLiteral("return document.body ? document.body.textContent : '';"))
        .value.toString();
}

} // namespace

// Posts each message name once to a page built with the switch on and once with it off, and
// compares the names that reach the observer, in order.
TEST(RenderEngine, TheInteractiveSwitchDecidesWhichMessagesAnswer)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("p.html"), page(""));
    for (const bool interactive : {true, false}) {
        // New observers for each pass, so that the finish count and the message list start empty.
        auto navigation = std::make_shared<RecordingNavigationObserver>();
        auto messages = std::make_shared<RecordingMessageObserver>();
        WebKitSurfaceEventBridge bridge(navigation, messages);
        ViewerWebViewFactory::Options options;
        options.features.interactivePage = interactive;
        // Declared after the bridge and so destroyed before it: the page refers to the bridge for
        // as long as it lives.
        WebKitRenderSurface surface(ViewerWebViewFactory::makeWebView(options, &bridge));
        surface.page()->setEventBridge(&bridge);
        surface.loadLocalFile(file, dir.path());
        // The script below needs the loaded page with its channel transport in place, so it must
        // not run before the load has finished.
        ASSERT_TRUE(waitUntil([&] { return navigation->finished > 0; }));
        // Post every message name, through the handler table where it exists
        // and through the raw transport otherwise.
        QStringList all;
        for (ViewerBridgeMessage m : ViewerBridgeMessages::allCases())
            all << ViewerBridgeMessages::name(m);
        // A name without a handler is still posted, straight to the bridge object, so the test
        // covers the native side's refusal and not just a missing handler in the page. The extra
        // zoomChanged message carrying "done" is posted last and marks the end of the run.
        const QString script = QStringLiteral(R"(
            var names = %1;
            new QWebChannel(qt.webChannelTransport, function (c) {
              names.forEach(function (n) {
                var h = window.webkit.messageHandlers[n];
                if (h) h.postMessage({n: n}); else c.objects.tandroBridge.post(n, {n: n});
              });
              window.webkit.messageHandlers.zoomChanged.postMessage({done: true});
            });)")
                                   .arg(QStringLiteral("['") + all.join(QStringLiteral("','")) + QStringLiteral("']"));
        surface.evaluateScript(script);
        // Waits for the marker rather than a number of messages, since that number is what the
        // test has to find out. The names were posted before the marker, so those that get an
        // answer are recorded by then.
        ASSERT_TRUE(waitUntil([&] {
            return !messages->messages.isEmpty() &&
                   messages->messages.last().second.toMap().contains(QStringLiteral("done"));
        }));
        QStringList received = messages->names();
        // Drops the marker, leaving the names from the list.
        received.removeLast();
        // With the switch off just the first three names of allCases() may arrive, so the order of
        // that enumeration matters here. zoomChanged has to be one of the three, as the marker
        // travels under that name in both passes.
        EXPECT_EQ(received, interactive ? all : all.mid(0, 3)) << "interactive " << interactive;
    }
}

// Loads one document that tries many ways out of its page, clicks its three links, then moves on
// to Markdown in the same renderer. The server's connection count must stay at zero through all of
// it.
TEST(RenderEngine, DirectHTMLShowsTheDocumentInertAndLeavesForOtherContent)
{
    LoopbackServer server;
    UrlSink sink;
    QTemporaryDir dir;
    // The temporary folder may be reached through a symbolic link. Paths are compared as exact
    // strings below, so they are built from the resolved folder.
    const QString root = QDir(dir.path()).canonicalPath();
    // The secret folder lies beside the site folder, not in it, so the document reaches it only by
    // leaving its own folder.
    writeFile(root + "/secret/secret.html", page("<p id=s>secret</p>"));
    writeFile(root + "/site/other.html", page("other"));
    const QByteArray origin = server.origin().toUtf8();
    // The refresh, stylesheet, script, image and form point at the server, and the two frames
    // reach for the secret file, once by a relative path and once by an absolute one. The three
    // links are blocks 100 pixels high under a zero margin, so they cover y 0-100, 100-200 and
    // 200-300 for the clicks below.
    const QString html = writeFile(root + "/site/index.html",
                                   "<!doctype html><html><head><meta charset=utf-8>"
                                   "<meta http-equiv=refresh content='0;url=" +
                                       origin +
                                       "/refresh'>"
                                       "<link rel=stylesheet href='" +
                                       origin +
                                       "/style.css'>"
                                       "<script>document.title = 'script ran'; fetch('" +
                                       origin +
                                       "/fetch');</script>"
                                       "</head><body style='margin:0'>"
                                       "<a id=web href='" +
                                       origin +
                                       "/clicked' style='display:block;height:100px'>web</a>"
                                       "<a id=local href='other.html#x' style='display:block;height:100px'>local</a>"
                                       "<a id=popup href='" +
                                       origin +
                                       "/popup' target=_blank style='display:block;height:100px'>popup</a>"
                                       "<img src='" +
                                       origin +
                                       "/img.png'><iframe src='../secret/secret.html'></iframe>"
                                       "<iframe src='file://" +
                                       root.toUtf8() +
                                       "/secret/secret.html'></iframe>"
                                       "<form action='" +
                                       origin +
                                       "/form'><input name=q></form>"
                                       "<p>direct document</p></body></html>");

    ViewerRenderer renderer;
    LinkRecorder links(renderer);
    WebKitRenderSurface *surface = WebKitRenderSurface::make(renderer);
    // The view needs a real size and has to be shown for the mouse clicks to land on the links.
    surface->webView()->resize(800, 600);
    surface->webView()->show();
    ASSERT_TRUE(waitUntil([&] { return renderer.readiness().isReady(); })) << "the viewer page loads";

    // No content is passed, just the path: the engine is expected to load the file itself, which
    // the URL check below confirms.
    renderer.updateContent(
        {.contentRevision = 1, .fileType = FileType(html), .filePath = html, .hasDeclaredHTMLCharset = true});
    // The renderer was already ready with the viewer page, so readiness alone could belong to that
    // page; isActive() ties it to direct mode.
    ASSERT_TRUE(waitUntil([&] { return renderer.directHTML().isActive() && renderer.readiness().isReady(); }));
    EXPECT_EQ(surface->currentURL()->toLocalFile(), html);
    EXPECT_TRUE(plainText(*surface).contains(QStringLiteral("direct document")));
    // The document has no title element, so this title could come only from its script having run.
    EXPECT_NE(surface->page()->title(), QStringLiteral("script ran"));

    // Clicks: a web link goes to the desktop, a local link up to the owner,
    // a link asking for a new window is decided the same way; the document stays.
    QWidget *input = surface->webView()->focusProxy();
    // QWebEngineView passes input to an inner widget, its focus proxy. Clicks sent to the view
    // itself would not reach the page.
    ASSERT_NE(input, nullptr);
    // The y values 50, 150 and 250 are the middles of the web, local and popup links.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 50));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 150));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 250));
    // Ends early once the expected events are in. Its result is not checked, because the
    // comparisons below report a shortfall in more detail.
    waitUntil([&] { return sink.opened.size() >= 2 && !links.activations.isEmpty(); }, 5000);
    // Leaves time for what must not happen, such as a second opening, a navigation or a request to
    // the server.
    QTest::qWait(1500);
    // Exactly these two, in click order. The sink also takes "file" links, so this shows as well
    // that the local link did not go to the desktop.
    EXPECT_EQ(sink.opened, (QList<QUrl>{QUrl(server.origin() + "/clicked"), QUrl(server.origin() + "/popup")}));
    ASSERT_EQ(links.activations.size(), 1);
    // The relative "other.html#x" arrives resolved against the document's folder and without its
    // fragment.
    EXPECT_EQ(links.activations.first().first, root + "/site/other.html");
    EXPECT_EQ(surface->currentURL()->toLocalFile(), html);
    // Covers the refresh with its zero delay too, which had the whole wait above to fire. On
    // failure the requests received are printed.
    EXPECT_EQ(server.connectionCount(), 0) << server.requests().join(QLatin1Char('\n')).toStdString();
    // Nothing outside the document's folder was shown.
    EXPECT_FALSE(plainText(*surface).contains(QStringLiteral("secret")));

    // Other content leaves direct mode and the viewer page renders it.
    renderer.updateContent({.content = QStringLiteral("# Back in the viewer"),
                            .contentRevision = 2,
                            .fileType = FileType(root + "/site/notes.md"),
                            .filePath = root + "/site/notes.md"});
    // Revision 2 is the Markdown, so this cannot be satisfied by the HTML document before it.
    ASSERT_TRUE(waitUntil([&] { return renderer.rendered().contentRevision == 2; }));
    EXPECT_FALSE(renderer.directHTML().isActive());
    // Direct mode had scripts off; the viewer page and pageText below both depend on them being on
    // again.
    EXPECT_TRUE(surface->isContentJavaScriptEnabled());
    ASSERT_TRUE(waitUntil([&] { return pageText(*surface).contains(QStringLiteral("Back in the viewer")); }, 10000));
    EXPECT_EQ(server.connectionCount(), 0);
}

namespace {
// A one-shot renderer whose page never finishes a render.
class StalledOneShotRenderer : public OneShotRenderer {
public:
    // The folder must exist until load() has run, since makeSurface writes its page there.
    StalledOneShotRenderer(const QString &folder)
        : OneShotRenderer(RendererFeatures::quickLookRestricted()), m_folder(folder)
    {}

protected:
    // Puts a page of its own in place of the viewer page. The surface is adopted by the renderer
    // and tied to its event bridge before the load starts, so the page's finish event finds both
    // in place.
    WebKitRenderSurface *makeSurface(double initialZoom) override
    {
        WebKitSurfaceEventBridge &bridge = renderer().surfaceEventBridge();
        // Reading any property of this proxy gives a function, and calling that gives a promise
        // that never settles. Whatever the renderer calls on the viewer therefore exists and
        // starts, but gives no answer and no error.
        const QString stall = QStringLiteral("window.tandroViewer = new Proxy({}, {get: function () { return function "
                                             "() { return new Promise(function () {}); }; }});");
        QWebEngineView *view = ViewerWebViewFactory::makeWebView(QStringList{stall}, {}, &bridge);
        auto owned = std::make_unique<WebKitRenderSurface>(view);
        // Taken before the move below, after which the renderer owns the surface and this pointer
        // is a plain reference to it.
        WebKitRenderSurface *surface = owned.get();
        renderer().adopt(std::move(owned), initialZoom, nullptr);
        surface->page()->setEventBridge(&bridge);
        surface->loadLocalFile(writeFile(m_folder + "/stall.html", page("")), m_folder);
        return surface;
    }

private:
    QString m_folder;
};
} // namespace

// The engine reads an XHTML file as XML: an XSLT stylesheet line in its
// prolog, even a harmless one beside it, left the page blank. It shows its
// text, and says why its stylesheet is not applied; a CSS line still styles.
TEST(RenderEngine, XHTMLWithAStylesheetLineShowsItsText)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    // The word "transformed" occurs nowhere in the pages, so finding it in the shown text would
    // mean that the stylesheet was applied.
    writeFile(root + "/local.xsl", "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                                   "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">"
                                   "<html><body>transformed</body></html></xsl:template></xsl:stylesheet>");
    writeFile(root + "/local.css", "h1 { color: darkred; }");
    struct Case {
        const char *name;
        const char *instruction;
        std::optional<QString> stylesheet; // the one the note names
    };
    const Case cases[] = {
        {"xsl beside it", R"(<?xml-stylesheet type="text/xsl" href="local.xsl"?>)", QStringLiteral("local.xsl")},
        {"xsl absent", R"(<?xml-stylesheet type="text/xsl" href="absent.xsl"?>)", QStringLiteral("absent.xsl")},
        {"css beside it", R"(<?xml-stylesheet type="text/css" href="local.css"?>)", std::nullopt},
        {"no stylesheet", "", std::nullopt},
    };
    // One renderer serves all four cases, so from the second on a direct document replaces another
    // direct document.
    ViewerRenderer renderer;
    WebKitRenderSurface *surface = WebKitRenderSurface::make(renderer);
    ASSERT_TRUE(waitUntil([&] { return renderer.readiness().isReady(); })) << "the viewer page loads";
    qint64 revision = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives names such as "xsl-beside-it.xhtml". Each case needs its own path, because the
        // wait below tells the documents apart by it.
        const QString path = root + "/" + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')) +
                             QStringLiteral(".xhtml");
        // The XML declaration has to be the very first bytes of the file, so the stylesheet line
        // comes after it and before the root element.
        const QByteArray text = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + c.instruction +
                                "\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
                                "<body><h1>Heading</h1><p>Paragraph of the page.</p></body></html>";
        writeFile(path, text);
        renderer.updateContent({.content = QString::fromUtf8(text),
                                .contentRevision = ++revision,
                                .fileType = FileType(path),
                                .filePath = path,
                                .hasDeclaredHTMLCharset = true});
        // Direct mode is still active from the case before, so without the lastPath() check the
        // wait could end on the previous document.
        ASSERT_TRUE(waitUntil([&] {
            return renderer.directHTML().isActive() && renderer.directHTML().lastPath() == path &&
                   renderer.readiness().isReady();
        }));
        QString shown;
        // The text may come later than readiness, so it is polled. The last text read stays in
        // shown, and the checks below print it if the wait runs out.
        waitUntil([&] { return (shown = plainText(*surface)).contains(QStringLiteral("Paragraph")); }, 5000);
        EXPECT_TRUE(shown.contains(QStringLiteral("Paragraph of the page."))) << shown.toStdString();
        // Cases without a note fill in "-", which only has to make a complete sentence to search
        // for.
        const QString note = localized("xslt.notAppliedToPage").arg(c.stylesheet.value_or(QStringLiteral("-")));
        // Checks both directions: the note with the right file name for the two XSLT lines, and no
        // note for the CSS line or for no line at all.
        EXPECT_EQ(shown.contains(note), c.stylesheet.has_value()) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("transformed")));
    }
}

// A document window's page loads the diagram library once it is idle after a
// render, so the first diagram of a later document need not wait for it; a
// preview's or picture's page leaves it to documents that have diagrams.
TEST(RenderEngine, OnlyDocumentWindowsLoadTheDiagramLibraryWhileIdle)
{
    const struct {
        const char *name;
        RendererFeatures features;
        bool loads;
    } cases[] = {
        {"document window", RendererFeatures::allEnabled(), true},
        {"preview", RendererFeatures::quickLookRestricted(), false},
    };
    // Nothing is written here. The text is passed in directly, and the path supplies the file
    // type.
    const QString path = QDir::temp().filePath(QStringLiteral("note.md"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRenderer renderer;
        // Set before the surface is made, so that the page starts out with these features.
        renderer.setRendererFeatures(c.features);
        WebKitRenderSurface *surface = WebKitRenderSurface::make(renderer);
        surface->webView()->resize(800, 600);
        surface->webView()->show();
        ASSERT_TRUE(waitUntil([&] { return renderer.readiness().isReady(); })) << "the viewer page loads";
        renderer.updateContent({.content = QStringLiteral("# Note\n\nNo diagram here.\n"),
                                .contentRevision = 1,
                                .fileType = FileType(path),
                                .filePath = path});
        // The idle loading follows a render, so a first document without a diagram has to be drawn
        // before there is anything to observe.
        ASSERT_TRUE(waitUntil([&] { return renderer.rendered().contentRevision == 1; }));
        const auto loaded = [&] {
            return callAndWait(*surface, QStringLiteral("return !!window.tandroMermaid;")).value.toBool();
        };
        // Presence can be polled and ends early, while absence can only be watched for a fixed
        // time; hence the two branches.
        if (c.loads) {
            EXPECT_TRUE(waitUntil(loaded, 15000));
        } else {
            QTest::qWait(1500);
            EXPECT_FALSE(loaded());
        }
        // A document with a diagram that comes next is drawn, and nothing of
        // the drawing is left in the page.
        renderer.updateContent({.content = QStringLiteral("# Chart\n\n```mermaid\ngraph LR\n  A --> B\n```\n"),
                                .contentRevision = 2,
                                .fileType = FileType(path),
                                .filePath = path});
        ASSERT_TRUE(waitUntil([&] { return renderer.rendered().contentRevision == 2; }));
        // In the preview the library is loaded only now, so the drawing gets the same 15 seconds
        // as the idle loading above. The finished diagram is looked for as an image inside its
        // container.
        EXPECT_TRUE(waitUntil(
            [&] {
                return callAndWait(*surface,
                                   QStringLiteral("return !!document.querySelector('.tandro-mermaid-drawn img');"))
                    .value.toBool();
            },
            15000));
        // Lists the children of the body apart from scripts and the viewer's three own containers,
        // 80 characters of each. An empty string means that the drawing left no helper elements
        // behind, and otherwise the text says which ones.
        const QString left =
            callAndWait(*surface, QStringLiteral("return [...document.body.children].filter((e) => "
                                                 "e.tagName !== 'SCRIPT' && !['tandro-bars', "
                                                 "'tandro-document', 'tandro-overlays'].includes(e.id))"
                                                 ".map((e) => e.outerHTML.slice(0, 80)).join(' | ');"))
                .value.toString();
        EXPECT_TRUE(left.isEmpty()) << left.toStdString();
    }
}

// Uses one renderer for two loads: a normal Markdown file, then one that is refused for its
// content.
TEST(OneShotRenderer, RendersOnceAndReportsRejectedFiles)
{
    QTemporaryDir dir;
    const QString md = writeFile(dir.filePath("doc.md"), "# One shot\n\nSome *text*.\n");
    OneShotRenderer oneShot(RendererFeatures::quickLookRestricted());
    oneShot.renderTimeout = std::chrono::seconds(60); // slow machines: wait for the page itself
    std::optional<OneShotResult> result;
    // load() returns before the outcome is known and hands it to the callback, so the test waits
    // for the optional to be filled.
    oneShot.load(md, std::nullopt, std::make_shared<DefaultFileReader>(),
                 ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0, [&](const OneShotResult &r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->rejectReason.has_value());
    ASSERT_TRUE(result->webView);
    EXPECT_TRUE(
        waitUntil([&] { return pageText(*oneShot.renderer().surface()).contains(QStringLiteral("One shot")); }, 10000));
    EXPECT_EQ(result->webView->page()->backgroundColor().alpha(), 0) << "transparent for all but HTML";

    // The length is given because a plain C string would end at the NUL byte and leave just "a", a
    // valid file.
    const QString nul = writeFile(dir.filePath("nul.md"), QByteArray("a\0b", 3));
    std::optional<OneShotResult> rejected;
    oneShot.load(nul, std::nullopt, std::make_shared<DefaultFileReader>(),
                 ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0, [&](const OneShotResult &r) { rejected = r; });
    ASSERT_TRUE(waitUntil([&] { return rejected.has_value(); }));
    EXPECT_EQ(rejected->rejectReason, RejectReason::containsNulBytes);
    // A refused file still comes with a view, so the caller has something to show.
    EXPECT_TRUE(rejected->webView);
}

// A preview says what it leaves out as the application does: an XHTML page's
// XSLT stylesheet is not applied (with the note), and an image named by its
// absolute path inside the document's folder is not called "outside".
TEST(OneShotRenderer, PreviewsSayWhatTheyLeaveOut)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    // local.xsl is not written to the folder: the note takes its name from the href and does not
    // need the file.
    const QString xhtml = writeFile(
        root + "/page.xhtml", "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"local.xsl\"?>\n"
                              "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Paragraph.</p></body></html>");
    // The picture does not exist either, so it cannot be embedded although its path lies inside
    // the folder. That makes the "not embedded" message the right one.
    const QString md = writeFile(root + "/notes.md", "# Notes\n\n![](" + root.toUtf8() + "/pics/missing.png)\n");
    // Reads the text from the frame inside the viewer page. It returns an empty string while the
    // frame or its body is absent, so the polling below can start at once.
    const QString frameText = QStringLiteral(
        "const f = document.querySelector('.tandro-html iframe');"
        "return f && f.contentDocument && f.contentDocument.body ? f.contentDocument.body.textContent : '';");
    const QString imageTitle =
        QStringLiteral("const i = document.querySelector('img.tandro-blocked-image'); return i ? i.title : '';");
    struct Case {
        QString path;
        QString script;
        QString expected;
    };
    const Case cases[] = {
        {xhtml, frameText, localized("xslt.notAppliedToPage").arg(QStringLiteral("local.xsl"))},
        {md, imageTitle, localized("viewer.image.notEmbedded")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new renderer for each case, so no text from the page before can satisfy the check.
        OneShotRenderer oneShot(RendererFeatures::quickLookRestricted());
        oneShot.renderTimeout = std::chrono::seconds(60);
        std::optional<OneShotResult> result;
        oneShot.load(c.path, std::nullopt, std::make_shared<DefaultFileReader>(),
                     ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0,
                     [&](const OneShotResult &r) { result = r; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->webView);
        QString shown;
        waitUntil(
            [&] {
                // Kept outside the lambda's scope so that a failure can print the last text seen.
                shown = callAndWait(*oneShot.renderer().surface(), c.script).value.toString();
                return shown.contains(c.expected);
            },
            10000);
        EXPECT_TRUE(shown.contains(c.expected)) << shown.toStdString();
    }
}

namespace {
// Notes whether the readiness gate was open right after each new surface.
class GateRecordingOneShotRenderer : public OneShotRenderer {
public:
    GateRecordingOneShotRenderer() : OneShotRenderer(RendererFeatures::quickLookRestricted()) {}
    // One entry for each call of makeSurface, in load order.
    QList<bool> openAfterAdopt;

protected:
    // Lets the base class build the real surface, then notes the gate before returning, ahead of
    // anything load() does with the new page.
    WebKitRenderSurface *makeSurface(double initialZoom) override
    {
        WebKitRenderSurface *surface = OneShotRenderer::makeSurface(initialZoom);
        openAfterAdopt << renderer().readiness().isReady();
        return surface;
    }
};
} // namespace

// Loads two files in turn through one renderer. If the gate stayed open from the first page, the
// second render could be sent to a page that has not loaded yet.
TEST(OneShotRenderer, ASecondLoadWaitsForItsNewPage)
{
    QTemporaryDir dir;
    GateRecordingOneShotRenderer oneShot;
    oneShot.renderTimeout = std::chrono::seconds(60);
    for (const char *name : {"one.md", "two.md"}) {
        // The heading is the file's own name, so the text shown tells which of the two documents
        // it came from.
        const QString md = writeFile(dir.filePath(name), QByteArray("# ") + name + "\n");
        std::optional<OneShotResult> result;
        oneShot.load(md, std::nullopt, std::make_shared<DefaultFileReader>(),
                     ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0,
                     [&](const OneShotResult &r) { result = r; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(waitUntil(
            [&] { return pageText(*oneShot.renderer().surface()).contains(QString::fromLatin1(name)); }, 10000));
    }
    // Two entries show that each load made its own surface, and two times false that the gate was
    // closed again for the second.
    EXPECT_EQ(oneShot.openAfterAdopt, (QList<bool>{false, false}));
}

// The stalled page loads but leaves every viewer call open, so the timeout is the one way for the
// load to complete.
TEST(OneShotRenderer, ReturnsAfterTheTimeoutWhenThePageNeverAnswers)
{
    QTemporaryDir dir;
    const QString md = writeFile(dir.filePath("doc.md"), "# stalled\n");
    StalledOneShotRenderer oneShot(dir.path());
    oneShot.renderTimeout = std::chrono::milliseconds(700);
    std::optional<OneShotResult> result;
    int completions = 0;
    QElapsedTimer timer;
    // Started before load(), so the time measured covers at least the whole timeout.
    timer.start();
    oneShot.load(md, std::nullopt, std::make_shared<DefaultFileReader>(),
                 ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0, [&](const OneShotResult &r) {
                     result = r;
                     ++completions;
                 });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // 50 ms below the timeout of 700, so that a timer firing slightly early does not fail the
    // test. An immediate return would.
    EXPECT_GE(timer.elapsed(), 650);
    // Running out of time is not a refusal of the file: the result carries no reject reason.
    EXPECT_FALSE(result->rejectReason.has_value());
    // Time for a second callback to show itself; the completion must be reported once.
    QTest::qWait(300);
    EXPECT_EQ(completions, 1);
}

// Calls the static conversion directly with hand-made outcomes. No page or event loop is involved,
// and the paths need not exist.
TEST(OneShotRenderer, ConvertsEveryLoadOutcome)
{
    const QString path = QStringLiteral("/docs/a.md");
    const FileType md(path);
    ViewerLoadPipeline::StreamedText partial;
    partial.text = QStringLiteral("l1\nl2\n");
    partial.isComplete = false;
    const OneShotRender truncated = OneShotRenderer::render(partial, path, md);
    // An unfinished stream counts as truncated: "l1\nl2\n" has two line ends, which gives the 2 in
    // the expected state. The text itself is passed on whole.
    EXPECT_EQ(truncated.truncation, TruncationState(true, 2, false));
    EXPECT_EQ(truncated.content, partial.text);
    // The same text marked complete must give the default state, so truncation follows from this
    // flag and not from the text.
    partial.isComplete = true;
    EXPECT_EQ(OneShotRenderer::render(partial, path, md).truncation, TruncationState());

    ViewerLoadPipeline::WholeText whole;
    // A refused text keeps both its reason and the part that was read.
    whole.rejectReason = RejectReason::tooLarge;
    whole.text = QStringLiteral("head");
    EXPECT_EQ(OneShotRenderer::render(whole, path, md).rejectReason, RejectReason::tooLarge);
    EXPECT_EQ(OneShotRenderer::render(whole, path, md).content, QStringLiteral("head"));

    // A missing file has no reason of its own and is reported as an unsupported format.
    EXPECT_EQ(OneShotRenderer::render(ViewerLoadPipeline::MissingFile{}, path, md).rejectReason,
              RejectReason::unsupportedFormat);

    ViewerLoadPipeline::BinaryData png;
    // The hex escape ends at "P", which is not a hex digit, so these are four bytes: 0x89, "P",
    // "N" and "G".
    png.data = QByteArray("\x89PNG", 4);
    const OneShotRender image =
        OneShotRenderer::render(png, QStringLiteral("/a.png"), FileType(QStringLiteral("/a.png")));
    // Pictures become a data URL. The first three bytes encode to "iVBO" and the single one left
    // over to "Rw==", with the padding kept.
    EXPECT_EQ(image.content, QStringLiteral("data:image/png;base64,iVBORw=="));
    png.rejectReason = RejectReason::damaged;
    EXPECT_EQ(OneShotRenderer::render(png, QStringLiteral("/a.png"), FileType(QStringLiteral("/a.png"))).rejectReason,
              RejectReason::damaged);
}

#include "RenderEngineTests.moc"
