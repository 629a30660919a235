// Page messages, link resolution, navigation decisions and direct HTML mode
// against a recording surface.
#include "tests/support/FakeRenderSurface.h"
#include "tests/support/RenderTestSupport.h"

#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/DirectHTML/DirectHTMLModeController.h"
#include "TandroRenderKit/Messages/BridgeMessageRouter.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// The renderer's owner: hears its signals and answers its requests.
class Owner : public QObject, public ViewerRendererHost {
public:
    // Turns each signal into one line of text in the log, so a test can compare content, number
    // and order of the signals at once. A zoom without a path is logged with "-", and a
    // disposition as its integer value.
    void follow(ViewerRenderer &renderer)
    {
        connect(&renderer, &ViewerRenderer::zoomChanged, this, [this](double zoom, const std::optional<QString> &path) {
            log << QStringLiteral("zoom %1 %2").arg(zoom).arg(path.value_or(QStringLiteral("-")));
        });
        connect(&renderer, &ViewerRenderer::referenceActivated, this, [this](const QString &ref, OpenDisposition d) {
            log << QStringLiteral("open %1 %2").arg(ref).arg(int(d));
        });
        connect(&renderer, &ViewerRenderer::referenceContextMenuRequested, this,
                [this](const QString &ref) { log << "menu " + ref; });
        connect(&renderer, &ViewerRenderer::reloadRequested, this, [this] { log << QStringLiteral("reload"); });
    }
    // Keeps the reply instead of calling it, so a test decides when the answer arrives and can
    // look at the queue while a request is still open.
    void resolveReferences(const QStringList &refs, std::function<void(const QMap<QString, QString> &)> reply) override
    {
        log << "resolve " + refs.join(QLatin1Char(','));
        replies << reply;
    }
    // Answers at once with no lines and leaves no trace in the log.
    void loadMoreLines(std::function<void(const std::optional<LoadMoreLinesResult> &)> reply) override
    {
        reply(std::nullopt);
    }
    QStringList log;
    // Unanswered replies, oldest first; a test takes each one out as it calls it, so none is
    // answered twice.
    QList<std::function<void(const QMap<QString, QString> &)>> replies;
};

// Keeps the stored form of each set of levels it is given, in order, so a refused message shows as
// an empty list.
class Recording : public HeadingJumpLevelRecording {
public:
    void record(const HeadingJumpLevels &levels) override { recorded << levels.storedValue(); }
    QList<QStringList> recorded;
};

// A renderer joined to a recording surface and to an owner that is both its host and the listener
// to its signals.
struct Harness {
    Harness()
    {
        auto owned = std::make_unique<FakeRenderSurface>();
        // Taken before the move, since the unique_ptr is empty afterwards. The renderer owns the
        // surface from then on, and the raw pointer is there for tests to read what was recorded.
        surface = owned.get();
        renderer.adopt(std::move(owned), 1.0, nullptr);
        renderer.setHost(&owner);
        owner.follow(renderer);
    }
    // Hands a message to the router by the same method a surface calls, so no real page or script
    // is needed.
    void post(const QString &name, const QVariant &body)
    {
        renderer.messageRouter().surfaceDidReceiveBridgeMessage(name, body);
    }
    ViewerRenderer renderer;
    FakeRenderSurface *surface = nullptr;
    Owner owner;
};

// Builds a message body; a key given twice would keep its last value.
QVariantMap map(std::initializer_list<std::pair<const char *, QVariant>> items)
{
    QVariantMap m;
    for (const auto &[k, v] : items)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

} // namespace

// Every case gets its own harness, so the log holds the effect of that one message and nothing
// else.
TEST(BridgeMessageRouter, MessagesWithMissingOrMistypedKeysAreDropped)
{
    // Values are checked by type and not converted: the zoom "2" as a string and the metaKey 1 as
    // a number both drop the message, while the integer 2 passes as a zoom. The path is the
    // exception, as a mistyped one is treated as missing and the zoom still goes through, giving
    // "zoom 2 -". Of the modifier keys, shift alone changes nothing (0), meta gives 1 and both
    // together give 2.
    const struct {
        const char *name;
        QVariant body;
        const char *expected; // empty: dropped
    } cases[] = {
        {"zoomChanged", map({{"zoom", 1.5}, {"path", QStringLiteral("/a.md")}}), "zoom 1.5 /a.md"},
        {"zoomChanged", map({{"zoom", 2}, {"path", 3}}), "zoom 2 -"},
        {"zoomChanged", map({{"zoom", QStringLiteral("2")}}), ""},
        {"zoomChanged", QVariantList{1.5}, ""},
        {"referenceActivated", map({{"href", QStringLiteral("b.md")}, {"metaKey", false}, {"shiftKey", true}}),
         "open b.md 0"},
        {"referenceActivated", map({{"href", QStringLiteral("b.md")}, {"metaKey", true}, {"shiftKey", false}}),
         "open b.md 1"},
        {"referenceActivated", map({{"href", QStringLiteral("b.md")}, {"metaKey", true}, {"shiftKey", true}}),
         "open b.md 2"},
        {"referenceActivated", map({{"href", QStringLiteral("b.md")}, {"metaKey", true}}), ""},
        {"referenceActivated", map({{"href", 5}, {"metaKey", false}, {"shiftKey", false}}), ""},
        {"referenceActivated", map({{"href", QStringLiteral("b.md")}, {"metaKey", 1}, {"shiftKey", false}}), ""},
        {"referenceContextMenu", map({{"href", QStringLiteral("c.md")}}), "menu c.md"},
        {"referenceContextMenu", map({}), ""},
        {"referenceContextMenu", QStringLiteral("c.md"), ""},
        {"somethingElse", map({{"href", QStringLiteral("c.md")}}), ""},
    };
    for (const auto &c : cases) {
        Harness h;
        h.post(QString::fromLatin1(c.name), c.body);
        // A dropped message must leave the log empty, which is not the same as a log with one
        // empty line.
        const QStringList expected =
            QString::fromLatin1(c.expected).isEmpty() ? QStringList() : QStringList{QString::fromLatin1(c.expected)};
        EXPECT_EQ(h.owner.log, expected) << c.name << " " << c.expected;
    }
}

TEST(BridgeMessageRouter, FindOptionsAndJumpLevelsNeedEveryKey)
{
    Harness h;
    FindOptionsPreference preference;
    Recording recording;
    h.renderer.setFindOptionsPreference(&preference);
    h.renderer.setHeadingJumpLevelRecording(&recording);

    h.post(QStringLiteral("findOptionsChanged"), map({{"caseSensitive", true}, {"wholeWord", true}}));
    // The message did carry caseSensitive as true, but useRegex was missing, so none of it may be
    // applied.
    EXPECT_FALSE(preference.caseSensitive());
    h.post(QStringLiteral("findOptionsChanged"),
           map({{"caseSensitive", true}, {"wholeWord", false}, {"useRegex", true}}));
    EXPECT_TRUE(preference.caseSensitive());
    EXPECT_FALSE(preference.wholeWord());
    EXPECT_TRUE(preference.useRegex());

    // One entry that is not a string refuses the whole list; the valid "h2" beside it is not
    // recorded on its own.
    h.post(QStringLiteral("jumpLevelsChanged"), map({{"levels", QVariantList{QStringLiteral("h2"), 3}}}));
    EXPECT_TRUE(recording.recorded.isEmpty());
    h.post(QStringLiteral("jumpLevelsChanged"),
           map({{"levels", QVariantList{QStringLiteral("h2"), QStringLiteral("h4")}}}));
    ASSERT_EQ(recording.recorded.size(), 1);
    EXPECT_EQ(recording.recorded.first(), (QStringList{QStringLiteral("h2"), QStringLiteral("h4")}));
}

TEST(ReferenceResolutionQueue, AnswersStrictlyInOrderAndDropsAnswersForAReplacedPage)
{
    Harness h;
    // Three requests are posted before any is answered. Only the first may reach the host now; the
    // other two wait behind it, the empty one included.
    h.post(QStringLiteral("resolveReferences"), map({{"paths", QVariantList{QStringLiteral("a.md")}}}));
    h.post(QStringLiteral("resolveReferences"), map({{"paths", QVariantList{QStringLiteral("b.md")}}}));
    h.post(QStringLiteral("resolveReferences"), map({{"paths", QVariantList{}}}));
    EXPECT_EQ(h.owner.log, QStringList{QStringLiteral("resolve a.md")}) << "the second waits for the first";

    const QMap<QString, QString> a{{QStringLiteral("a.md"), QStringLiteral("/r/a.md")}};
    const QMap<QString, QString> b{{QStringLiteral("b.md"), QStringLiteral("/r/b.md")}};
    // Answering the first request is what sends the second to the host.
    h.owner.replies.takeFirst()(a);
    EXPECT_EQ(h.owner.log.last(), QStringLiteral("resolve b.md"));
    h.owner.replies.takeFirst()(b);
    // The empty request is answered with an empty map, without the host.
    EXPECT_EQ(h.owner.log.size(), 2);
    // One script for each request, in the order they were posted. The empty request needed no
    // host, yet its script still comes last and does not overtake the open ones.
    EXPECT_EQ(h.surface->scripts, (QStringList{ViewerBridge::applyResolvedReferencesScript(a),
                                               ViewerBridge::applyResolvedReferencesScript(b),
                                               ViewerBridge::applyResolvedReferencesScript({})}));

    // A page replaced meanwhile (direct mode left) gets no stale answer.
    h.surface->scripts.clear();
    h.post(QStringLiteral("resolveReferences"), map({{"paths", QVariantList{QStringLiteral("c.md")}}}));
    // Raised while the request for c.md is still open, so its answer belongs to an earlier
    // generation and must run no script on the new page.
    h.renderer.referenceQueue().raiseGeneration();
    h.owner.replies.takeFirst()({{QStringLiteral("c.md"), QStringLiteral("/r/c.md")}});
    EXPECT_TRUE(h.surface->scripts.isEmpty());

    // Malformed bodies and a missing host are answered with nothing resolved.
    h.renderer.setHost(nullptr);
    // With no host to ask, the reply is made at once, so both scripts are there without any answer
    // from the test. It also shows that the discarded answer for c.md does not hold up later
    // requests.
    h.post(QStringLiteral("resolveReferences"), map({{"paths", QVariantList{QStringLiteral("d.md")}}}));
    h.post(QStringLiteral("resolveReferences"), QStringLiteral("junk"));
    EXPECT_EQ(h.surface->scripts, QStringList(2, ViewerBridge::applyResolvedReferencesScript({})));
}

// Covers a renderer outside direct mode, where only navigations started by the program itself may
// go ahead.
TEST(ViewerNavigationCoordinator, ReloadsGoToTheHostAndOtherNavigationsAreDecidedByMode)
{
    using Kind = SurfaceNavigationRequest::Kind;
    Harness h;
    auto decide = [&](Kind kind, const QString &url = QStringLiteral("file:///docs/x.md")) {
        return h.renderer.navigationCoordinator().surfaceShouldNavigate({kind, QUrl(url), {}});
    };
    // The surface never reloads by itself: the navigation is cancelled and the owner is asked to
    // reload instead.
    EXPECT_EQ(decide(Kind::reload), SurfaceNavigationDecision::cancel);
    EXPECT_EQ(h.owner.log, QStringList{QStringLiteral("reload")});
    EXPECT_EQ(decide(Kind::programmatic), SurfaceNavigationDecision::allow);
    EXPECT_EQ(decide(Kind::linkActivated), SurfaceNavigationDecision::cancel);
    EXPECT_EQ(decide(Kind::otherInteraction), SurfaceNavigationDecision::cancel);
    EXPECT_EQ(h.owner.log.size(), 1) << "a link outside direct mode reaches nobody";

    // Without a host nobody can carry out the reload, and it is still cancelled rather than left
    // to the surface.
    h.renderer.setHost(nullptr);
    EXPECT_EQ(decide(Kind::reload), SurfaceNavigationDecision::cancel);

    // The same programmatic navigation that was allowed above is refused when the renderer has no
    // surface.
    ViewerRenderer noSurface;
    EXPECT_EQ(noSurface.navigationCoordinator().surfaceShouldNavigate({Kind::programmatic, {}, {}}),
              SurfaceNavigationDecision::cancel);
}

// The expected actions are compared with their URL and disposition, so a fragment kept or dropped
// by mistake fails the case.
TEST(DirectHTMLLinkPolicy, ClassifiesLinksInADirectlyShownDocument)
{
    using namespace DirectHTMLLinkActions;
    const QUrl current = QUrl::fromLocalFile(QStringLiteral("/site/index.html"));
    // Meta is tested with a web link that would otherwise open, so the modifier alone causes the
    // Ignore. A web link keeps its fragment, and Control does not change how it opens. A link to
    // another local file loses its fragment: other.html#x opens as other.html. Only a non-empty
    // fragment on the current file is left to the view; a bare "#" counts as opening index.html
    // again.
    const struct {
        const char *url;
        Qt::KeyboardModifiers modifiers;
        DirectHTMLLinkAction expected;
    } cases[] = {
        {"https://example.com/", Qt::MetaModifier, Ignore{}},
        {"file:///site/index.html#part", {}, AllowNativeNavigation{}},
        {"https://example.com/a#b", {}, OpenExternal{QUrl(QStringLiteral("https://example.com/a#b"))}},
        {"http://example.com/", Qt::ControlModifier, OpenExternal{QUrl(QStringLiteral("http://example.com/"))}},
        {"mailto:a@example.com", {}, Ignore{}},
        {"javascript:alert(1)", {}, Ignore{}},
        {"file:///site/other.html#x",
         {},
         OpenLocalFile{QUrl(QStringLiteral("file:///site/other.html")), OpenDisposition::currentTab}},
        {"file:///site/other.html", Qt::ControlModifier,
         OpenLocalFile{QUrl(QStringLiteral("file:///site/other.html")), OpenDisposition::newTab}},
        {"file:///site/other.html", Qt::ControlModifier | Qt::ShiftModifier,
         OpenLocalFile{QUrl(QStringLiteral("file:///site/other.html")), OpenDisposition::newWindow}},
        {"file:///site/index.html#",
         {},
         OpenLocalFile{QUrl(QStringLiteral("file:///site/index.html")), OpenDisposition::currentTab}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DirectHTMLLinkPolicy::classify(QUrl(QString::fromLatin1(c.url)), current, c.modifiers), c.expected)
            << c.url;
}

TEST(DirectHTMLModeController, EntersOnceKeepsZoomAndChoosesHowToLoad)
{
    Harness h;
    // Differs from the view zoom of 2.0 set further down, so each pending zoom shows which of the
    // two it came from.
    h.renderer.setInitialPageZoom(1.5);
    DirectHTMLModeController &direct = h.renderer.directHTML();
    const QString page = QStringLiteral("/site/index.html");
    const FileType html(page);

    // The last value, false, says that the document declares no charset. The text is then loaded
    // as UTF-8 bytes with the encoding named, and the "é" would show a wrong conversion. Scripts
    // are off and the gate is closed while the document is shown directly.
    direct.enter(h.surface, page, {QStringLiteral("<p>é</p>"), 1, html, false, false});
    ASSERT_EQ(h.surface->loads.size(), 1);
    EXPECT_EQ(h.surface->loads[0].kind, QStringLiteral("html"));
    EXPECT_EQ(h.surface->loads[0].path, page);
    EXPECT_EQ(h.surface->loads[0].folderOrEncoding, QStringLiteral("text/html;UTF-8"));
    EXPECT_EQ(h.surface->loads[0].data, QStringLiteral("<p>é</p>").toUtf8());
    EXPECT_FALSE(h.surface->javaScriptEnabled);
    EXPECT_TRUE(h.surface->ownsCanvas);
    EXPECT_FALSE(h.renderer.readiness().isReady());
    EXPECT_EQ(direct.pendingPageZoom(), 1.5);

    // The same revision again: nothing is reloaded.
    direct.enter(h.surface, page, {QStringLiteral("<p>é</p>"), 1, html, false, false});
    EXPECT_EQ(h.surface->loads.size(), 1);

    // New content of the same file keeps the view's zoom; a declared (or
    // unknown) charset loads the file with its folder readable.
    h.surface->m_zoom = 2.0;
    direct.enter(h.surface, page, {QString(), 2, html, false, true});
    EXPECT_EQ(direct.pendingPageZoom(), 2.0);
    EXPECT_EQ(h.surface->loads.last().kind, QStringLiteral("file"));
    EXPECT_EQ(h.surface->loads.last().folderOrEncoding, QStringLiteral("/site"));
    // An unknown charset (nullopt) is handled like a declared one and loads the file itself, not
    // its text.
    direct.enter(h.surface, QStringLiteral("/site/other.html"), {QString(), 3, html, false, std::nullopt});
    EXPECT_EQ(direct.pendingPageZoom(), 1.5);
    EXPECT_EQ(h.surface->loads.last().kind, QStringLiteral("file"));

    // A load that fails falls back to the viewer page, gate closed until it loads.
    h.renderer.navigationCoordinator().surfaceDidFailLoad();
    EXPECT_FALSE(direct.isActive());
    EXPECT_TRUE(h.surface->javaScriptEnabled);
    EXPECT_FALSE(h.surface->ownsCanvas);
    EXPECT_EQ(h.surface->loads.last().path, TandroKitResources::viewerPagePath());
    EXPECT_TRUE(h.renderer.rendered().isEmpty());
    EXPECT_FALSE(h.renderer.readiness().isReady());
    // Only the finished load of the viewer page opens the gate again.
    h.renderer.navigationCoordinator().surfaceDidFinishLoad();
    EXPECT_TRUE(h.renderer.readiness().isReady());
}

TEST(DirectHTMLModeController, LinksInsideTheDocumentReachTheOwnerWithTheirPath)
{
    using Kind = SurfaceNavigationRequest::Kind;
    Harness h;
    const QString page = QStringLiteral("/site/index.html");
    h.renderer.directHTML().enter(h.surface, page, {QString(), 1, FileType(page), false, true});
    // Links are judged against the address the surface shows, which tells a jump within index.html
    // from a link to another file.
    h.surface->url = QUrl::fromLocalFile(page);
    auto decide = [&](const QString &url, Qt::KeyboardModifiers m = {}) {
        return h.renderer.navigationCoordinator().surfaceShouldNavigate({Kind::linkActivated, QUrl(url), m});
    };
    // Cancelled in the view because the owner opens the file instead; Control makes it disposition
    // 1.
    EXPECT_EQ(decide(QStringLiteral("file:///site/b.html#top"), Qt::ControlModifier),
              SurfaceNavigationDecision::cancel);
    EXPECT_EQ(decide(QStringLiteral("file:///site/index.html#top")), SurfaceNavigationDecision::allow);
    EXPECT_EQ(decide(QStringLiteral("mailto:x@example.com")), SurfaceNavigationDecision::cancel);
    // One entry for three links: the jump within the page is left to the view and the mail link is
    // ignored, so neither reaches the owner. The path arrives without "#top".
    EXPECT_EQ(h.owner.log, QStringList{QStringLiteral("open /site/b.html 1")});
    // A link without a URL cannot be classified and is refused, even in direct mode.
    EXPECT_EQ(h.renderer.navigationCoordinator().surfaceShouldNavigate({Kind::linkActivated, std::nullopt, {}}),
              SurfaceNavigationDecision::cancel);
}
