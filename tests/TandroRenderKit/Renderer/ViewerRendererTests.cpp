// The renderer and its dispatcher against a recording surface: what reaches
// the page, in which order, and what is dropped.
#include "tests/support/FakeRenderSurface.h"
#include "tests/support/RenderTestSupport.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/Messages/ViewerNavigationCoordinator.h"
#include "TandroRenderKit/Planning/ContentUpdatePlanner.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

struct RendererHarness {
    RendererHarness()
    {
        auto owned = std::make_unique<FakeRenderSurface>();
        surface = owned.get();
        renderer.adopt(std::move(owned), 1.0, nullptr);
    }
    // The page finished loading.
    void pageLoaded() { renderer.navigationCoordinator().surfaceDidFinishLoad(); }
    void update(const QString &text, qint64 revision, const QString &path = QStringLiteral("/docs/a.md"),
                bool source = false, bool lineNumbers = false, TruncationState truncation = {})
    {
        ContentUpdate u = shown;
        u.content = text;
        u.contentRevision = revision;
        u.fileType = FileType(path);
        u.filePath = path;
        u.isSourceMode = source;
        u.showLineNumbers = lineNumbers;
        u.truncation = truncation;
        renderer.updateContent(u);
    }
    bool settle(qint64 revision)
    {
        return waitUntil([&] { return renderer.rendered().contentRevision == revision; }, 10000);
    }

    ViewerRenderer renderer;
    FakeRenderSurface *surface = nullptr;
    // How the page shows the next updates: visibility, zoom, scroll position.
    ContentUpdate shown;
};

QString render(const QString &text, const QString &type = QStringLiteral("md"),
               const std::optional<QString> &lang = QStringLiteral("markdown"))
{
    return ViewerBridge::renderScript(text, type, lang).value_or(QString());
}

// The scripts sent, each render's key taken off: which key the page keeps a
// text under is the dispatcher's own business.
QStringList sent(const FakeRenderSurface &surface)
{
    static const QRegularExpression key(QStringLiteral(",\\d+\\);$"));
    QStringList scripts = surface.scripts;
    for (QString &script : scripts) {
        if (script.startsWith(QLatin1String("window.tandroViewer.render(")))
            script.replace(key, QStringLiteral(");"));
    }
    return scripts;
}

class RecordingHost : public QObject, public ViewerRendererHost {
public:
    void resolveReferences(const QStringList &refs, std::function<void(const QMap<QString, QString> &)> reply) override
    {
        resolveRequests << refs;
        resolveReplies << reply;
    }
    void loadMoreLines(std::function<void(const std::optional<LoadMoreLinesResult> &)> reply) override
    {
        ++moreLinesRequests;
        moreLinesReplies << reply;
    }

    QList<QStringList> resolveRequests;
    QList<std::function<void(const QMap<QString, QString> &)>> resolveReplies;
    int moreLinesRequests = 0;
    QList<std::function<void(const std::optional<LoadMoreLinesResult> &)>> moreLinesReplies;
};

} // namespace

TEST(ViewerScriptDispatcher, FirstRenderSendsEveryOptionThenPathScrollAndDocumentInOrder)
{
    RendererHarness h;
    h.pageLoaded();
    h.surface->scripts.clear();
    h.shown.scrollPositionToRestore = 120;
    h.update(QStringLiteral("# one"), 1);
    ASSERT_TRUE(h.settle(1));
    const QStringList expected = {
        ViewerBridge::lineNumbersScript(false),
        ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered),
        ViewerDiffBridge::textScript(std::nullopt),
        ViewerDiffBridge::layoutScript(ViewerDiffBridge::Layout::inlineLayout),
        ViewerBridge::truncatedScript(false, 0, false),
        ViewerBridge::renderDocPathScript(QStringLiteral("/docs/a.md")),
        ViewerBridge::restoreScrollPositionScript(120),
        render(QStringLiteral("# one")),
        ViewerBridge::applyZoomScript(1.0),
    };
    // The zoom went out at page load already; the update does not repeat it.
    EXPECT_EQ(sent(*h.surface), expected.mid(0, expected.size() - 1));

    // Only the text changed: the path and the document, nothing else.
    h.surface->scripts.clear();
    h.update(QStringLiteral("# two"), 2);
    ASSERT_TRUE(h.settle(2));
    EXPECT_EQ(sent(*h.surface), (QStringList{ViewerBridge::renderDocPathScript(QStringLiteral("/docs/a.md")),
                                             render(QStringLiteral("# two"))}));

    // Another document restores the persisted scroll position.
    h.surface->scripts.clear();
    h.update(QStringLiteral("# b"), 3, QStringLiteral("/docs/b.md"));
    ASSERT_TRUE(h.settle(3));
    EXPECT_EQ(sent(*h.surface),
              (QStringList{ViewerBridge::renderDocPathScript(QStringLiteral("/docs/b.md")),
                           ViewerBridge::restoreScrollPositionScript(120), render(QStringLiteral("# b"))}));
}

TEST(ViewerScriptDispatcher, FailingScriptsAreLoggedAndTheRestStillGoes)
{
    RendererHarness h;
    h.pageLoaded();
    h.surface->failing << ViewerBridge::renderDocPathScript(QStringLiteral("/docs/a.md"));
    QStringList logged;
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { *sink << m; });
    h.update(QStringLiteral("# one"), 1);
    const bool settled = h.settle(1);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(settled);
    EXPECT_EQ(sent(*h.surface).last(), render(QStringLiteral("# one")));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first(), QStringLiteral("viewer script failed (renderDocPath): page error"));
}

// A switch between the source and the rendered view of the text the page
// keeps sends no text: the page draws what it kept. Another text goes in
// full, and so does the same text to a page loaded anew or to a page that
// says it keeps none.
TEST(ViewerScriptDispatcher, ASwitchOfTheTextThePageKeepsSendsNoText)
{
    RendererHarness h;
    h.pageLoaded();
    const QString path = QStringLiteral("/docs/a.md");
    const auto show = [&](const QString &text, qint64 revision, bool source) {
        h.update(text, revision, path, source);
        return waitUntil(
            [&] {
                return h.renderer.rendered().contentRevision == revision &&
                       h.renderer.rendered().isSourceMode == source;
            },
            10000);
    };
    const auto last = [&] { return h.surface->scripts.last(); };
    const auto inFull = [&](const QString &text) { return sent(*h.surface).last() == render(text); };
    // The key of the last text sent in full.
    const auto keptKey = [&] {
        static const QRegularExpression key(QStringLiteral(",(\\d+)\\);$"));
        for (qsizetype i = h.surface->scripts.size() - 1; i >= 0; --i) {
            if (h.surface->scripts.at(i).startsWith(QLatin1String("window.tandroViewer.render(")))
                return key.match(h.surface->scripts.at(i)).captured(1).toLongLong();
        }
        return qint64(-1);
    };
    const QString text = QStringLiteral("# kept\n\nbody\n");
    const std::optional<QString> lang = FileType(path).renderLangArgument();

    ASSERT_TRUE(show(text, 1, false));
    EXPECT_TRUE(inFull(text));
    ASSERT_TRUE(show(text, 1, true));
    EXPECT_EQ(last(), *ViewerBridge::renderKeptScript(keptKey(), QStringLiteral("md"), lang));
    ASSERT_TRUE(show(text, 1, false));
    EXPECT_EQ(last(), *ViewerBridge::renderKeptScript(keptKey(), QStringLiteral("md"), lang));

    const QString edited = QStringLiteral("# kept\n\nbody, edited\n");
    ASSERT_TRUE(show(edited, 2, true));
    EXPECT_TRUE(inFull(edited));
    ASSERT_TRUE(show(edited, 2, false));
    EXPECT_EQ(last(), *ViewerBridge::renderKeptScript(keptKey(), QStringLiteral("md"), lang));

    // The page loaded again (its process restarted, say) keeps nothing.
    h.pageLoaded();
    ASSERT_TRUE(show(edited, 2, true));
    EXPECT_TRUE(inFull(edited));

    // A page that answers that it keeps no such text gets it sent.
    h.surface->failure = QStringLiteral("Error: ") + QLatin1String(ViewerBridge::keptTextMissing);
    h.surface->failing << *ViewerBridge::renderKeptScript(keptKey(), QStringLiteral("md"), lang);
    ASSERT_TRUE(show(edited, 2, false));
    EXPECT_EQ(h.surface->scripts.at(h.surface->scripts.size() - 2), h.surface->failing.last());
    EXPECT_TRUE(inFull(edited));
}

// The diff alone coming, going or changing its layout over the document the
// page shows sends no document. A patch the page keeps goes as its key; a
// new patch goes in full, and so does the same patch to a page loaded anew or
// to a page that says it keeps none, unless a later update took the diff
// away meanwhile.
TEST(ViewerScriptDispatcher, APatchThePageKeepsIsSentAsItsKey)
{
    using L = ViewerDiffBridge::Layout;
    RendererHarness h;
    h.pageLoaded();
    const QString path = QStringLiteral("/docs/a.md");
    const auto show = [&](qint64 revision, const DiffState &diff) {
        h.shown.diffState = diff;
        h.update(QStringLiteral("text %1\n").arg(revision), revision, path, true);
        return waitUntil(
            [&] {
                return h.renderer.rendered().contentRevision == revision && h.renderer.rendered().diffState == diff;
            },
            10000);
    };
    // The key `patch` was last sent in full under, or none.
    const auto keyInFull = [&](const QString &patch) -> std::optional<qint64> {
        static const QRegularExpression key(QStringLiteral(",(\\d+)\\);$"));
        for (qsizetype i = h.surface->scripts.size() - 1; i >= 0; --i) {
            const QString &script = h.surface->scripts.at(i);
            const QRegularExpressionMatch match = key.match(script);
            if (match.hasMatch() && script == ViewerDiffBridge::textScript(patch, match.captured(1).toLongLong()))
                return match.captured(1).toLongLong();
        }
        return std::nullopt;
    };
    const QString first = QStringLiteral("--- a/a.md\n+++ b/a.md\n@@ -1 +1 @@\n-text 0\n+text 1\n");
    const QString changed = QStringLiteral("--- a/a.md\n+++ b/a.md\n@@ -1 +1 @@\n-text 0\n+text 2\n");
    const QString rebased = QStringLiteral("--- a/a.md\n+++ b/a.md\n@@ -1 +1 @@\n-text 1\n+text 2\n");

    ASSERT_TRUE(show(1, DiffState(first, L::inlineLayout)));
    const std::optional<qint64> firstKey = keyInFull(first);
    ASSERT_TRUE(firstKey);

    const struct {
        const char *name;
        DiffState diff;
        QStringList scripts;
    } alone[] = {
        {"the diff goes", DiffState::none(), {ViewerDiffBridge::textScript(std::nullopt)}},
        {"the diff comes back", DiffState(first, L::inlineLayout), {ViewerDiffBridge::keptTextScript(*firstKey)}},
        {"another layout", DiffState(first, L::sideBySide), {ViewerDiffBridge::layoutScript(L::sideBySide)}},
        {"the diff goes from the other layout",
         DiffState::none(),
         {ViewerDiffBridge::textScript(std::nullopt), ViewerDiffBridge::layoutScript(L::inlineLayout)}},
        {"and comes back", DiffState(first, L::inlineLayout), {ViewerDiffBridge::keptTextScript(*firstKey)}},
    };
    for (const auto &step : alone) {
        h.surface->scripts.clear();
        ASSERT_TRUE(show(1, step.diff)) << step.name;
        EXPECT_EQ(h.surface->scripts, step.scripts) << step.name;
    }

    // The file changed after a switch that sent the key: its new patch goes
    // in full, under another key, with the new text.
    h.surface->scripts.clear();
    ASSERT_TRUE(show(2, DiffState(changed, L::inlineLayout)));
    const std::optional<qint64> changedKey = keyInFull(changed);
    ASSERT_TRUE(changedKey);
    EXPECT_NE(*changedKey, *firstKey);
    EXPECT_FALSE(h.surface->scripts.contains(ViewerDiffBridge::keptTextScript(*firstKey)));
    EXPECT_EQ(sent(*h.surface).last(), render(QStringLiteral("text 2\n")));
    // Another patch of the same text (the base moved): in full as well.
    h.surface->scripts.clear();
    ASSERT_TRUE(show(2, DiffState(rebased, L::inlineLayout)));
    ASSERT_EQ(h.surface->scripts.size(), 1);
    EXPECT_TRUE(keyInFull(rebased));

    // The page loaded again keeps nothing.
    h.pageLoaded();
    ASSERT_TRUE(show(2, DiffState::none()));
    h.surface->scripts.clear();
    ASSERT_TRUE(show(2, DiffState(rebased, L::inlineLayout)));
    ASSERT_EQ(h.surface->scripts.size(), 1);
    const std::optional<qint64> reloadedKey = keyInFull(rebased);
    ASSERT_TRUE(reloadedKey);

    // A page that answers that it keeps no such patch gets it sent.
    h.surface->failure = QStringLiteral("Error: ") + QLatin1String(ViewerDiffBridge::keptPatchMissing);
    h.surface->failing << ViewerDiffBridge::keptTextScript(*reloadedKey);
    ASSERT_TRUE(show(2, DiffState::none()));
    h.surface->scripts.clear();
    ASSERT_TRUE(show(2, DiffState(rebased, L::inlineLayout)));
    ASSERT_EQ(h.surface->scripts.size(), 2);
    EXPECT_EQ(h.surface->scripts.first(), ViewerDiffBridge::keptTextScript(*reloadedKey));
    const std::optional<qint64> resentKey = keyInFull(rebased);
    ASSERT_TRUE(resentKey);

    // An answer that comes after the diff was taken away sends nothing; one
    // that comes while the patch is still wanted sends it.
    h.surface->failing << ViewerDiffBridge::keptTextScript(*resentKey);
    h.surface->defersCompletions = true;
    ASSERT_TRUE(show(2, DiffState::none()));
    ASSERT_TRUE(show(2, DiffState(rebased, L::inlineLayout)));
    ASSERT_TRUE(show(2, DiffState::none()));
    h.surface->scripts.clear();
    h.surface->completeDeferred();
    EXPECT_TRUE(h.surface->scripts.isEmpty());
    ASSERT_TRUE(show(2, DiffState(rebased, L::inlineLayout)));
    h.surface->scripts.clear();
    h.surface->completeDeferred();
    ASSERT_EQ(h.surface->scripts.size(), 1);
    EXPECT_TRUE(keyInFull(rebased));
}

// A patch that goes with the view goes first, before the page changes its
// view; one that comes with the view comes after it.
TEST(ViewerScriptDispatcher, APatchLeavesBeforeTheViewChangesAndComesAfter)
{
    RendererHarness h;
    h.pageLoaded();
    const QString path = QStringLiteral("/docs/a.md");
    const DiffState patch(QStringLiteral("--- a/a.md\n+++ b/a.md\n@@ -1 +1 @@\n-# a\n+# b\n"),
                          ViewerDiffBridge::Layout::inlineLayout);
    const QString source = ViewerBridge::viewModeScript(ViewerBridge::ViewMode::source);
    const QString rendered = ViewerBridge::viewModeScript(ViewerBridge::ViewMode::rendered);
    const auto show = [&](bool isSource, const DiffState &diff) {
        h.surface->scripts.clear();
        h.shown.diffState = diff;
        h.update(QStringLiteral("# b\n"), 1, path, isSource);
        return waitUntil(
            [&] { return h.renderer.rendered().isSourceMode == isSource && h.renderer.rendered().diffState == diff; },
            10000);
    };
    ASSERT_TRUE(show(false, DiffState::none()));
    ASSERT_TRUE(show(true, patch));
    const auto patchSent = [&] {
        for (qsizetype i = 0; i < h.surface->scripts.size(); ++i) {
            if (h.surface->scripts.at(i).startsWith(QLatin1String("window.tandroViewer.setDiffText(\"")))
                return i;
        }
        return qsizetype(-1);
    };
    EXPECT_GT(patchSent(), h.surface->scripts.indexOf(source));
    ASSERT_TRUE(show(false, DiffState::none()));
    const qsizetype gone = h.surface->scripts.indexOf(ViewerDiffBridge::textScript(std::nullopt));
    ASSERT_GE(gone, 0);
    EXPECT_LT(gone, h.surface->scripts.indexOf(rendered));
}

TEST(ViewerRenderer, UpdatesWaitForThePageAndOnlyTheNewestIsRendered)
{
    RendererHarness h;
    h.shown.isVisible = false;
    h.update(QStringLiteral("hidden"), 1);
    EXPECT_EQ(h.renderer.contentUpdateGeneration(), 0);

    h.shown.isVisible = true;
    h.update(QStringLiteral("# 1"), 1);
    h.update(QStringLiteral("# 2"), 2);
    h.update(QStringLiteral("# 3"), 3);
    QTest::qWait(50);
    EXPECT_TRUE(h.surface->scripts.isEmpty());
    h.pageLoaded();
    ASSERT_TRUE(h.settle(3));
    QTest::qWait(100);
    EXPECT_EQ(sent(*h.surface).count(render(QStringLiteral("# 3"))), 1);
    EXPECT_FALSE(sent(*h.surface).contains(render(QStringLiteral("# 1"))));
    EXPECT_FALSE(sent(*h.surface).contains(render(QStringLiteral("# 2"))));
    EXPECT_EQ(h.renderer.contentUpdateGeneration(), 3);
}

TEST(ViewerRenderer, ZoomIsProjectedOnceAtLoadAndAgainOnlyAfterAChange)
{
    RendererHarness h;
    h.shown.pageZoom = 1.25;
    h.update(QStringLiteral("# a"), 1);
    h.pageLoaded();
    ASSERT_TRUE(h.settle(1));
    EXPECT_EQ(h.surface->scripts.first(), ViewerBridge::applyZoomScript(1.25)) << "sent before the gate opens";
    EXPECT_EQ(h.surface->scripts.count(ViewerBridge::applyZoomScript(1.25)), 1);

    // Unchanged content after a zoom change alone: skipped, and no zoom.
    h.surface->scripts.clear();
    h.shown.pageZoom = 1.5;
    h.update(QStringLiteral("# a"), 1);
    QTest::qWait(50);
    EXPECT_TRUE(h.surface->scripts.isEmpty());

    h.update(QStringLiteral("# b"), 2);
    ASSERT_TRUE(h.settle(2));
    h.update(QStringLiteral("# c"), 3);
    ASSERT_TRUE(h.settle(3));
    EXPECT_EQ(h.surface->scripts.count(ViewerBridge::applyZoomScript(1.5)), 1);
}

TEST(ViewerRenderer, RevealIsDeliveredOncePerIdentifier)
{
    RendererHarness h;
    const LineRevealRequest first{1, 10};
    h.renderer.reveal(first);
    h.update(QStringLiteral("# a"), 1);
    h.renderer.reveal(first);
    EXPECT_TRUE(h.surface->scripts.isEmpty()) << "held until the page is ready";
    h.pageLoaded();
    ASSERT_TRUE(h.settle(1));
    h.renderer.reveal(first);
    h.update(QStringLiteral("# a"), 1);
    h.renderer.reveal(std::nullopt);
    h.update(QStringLiteral("# a"), 1);
    QTest::qWait(50);
    const QString script = *ViewerBridge::revealLineScript(first);
    EXPECT_EQ(h.surface->scripts.count(script), 1);
    EXPECT_EQ(sent(*h.surface).indexOf(script), sent(*h.surface).indexOf(render(QStringLiteral("# a"))) + 1)
        << "after the document it belongs to";
    // Nothing new to show: a new request goes with the update that follows it.
    h.renderer.reveal(LineRevealRequest{2, 10});
    h.update(QStringLiteral("# a"), 1);
    EXPECT_EQ(h.surface->scripts.count(*ViewerBridge::revealLineScript(LineRevealRequest{2, 10})), 1);
}

// A line asked for while the page shows another document (the same file as a
// diff, or the file before a switch) reaches the page after the document it
// is in, never before: there it would be found in the old one and spent.
TEST(ViewerRenderer, RevealWaitsForItsOwnDocument)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir.filePath("a.md"), "# a");
    const QString b = writeFile(dir.filePath("b.md"), "# b");
    RendererHarness h;
    h.pageLoaded();
    h.shown.diffState = DiffState(QStringLiteral("@@ -1 +1 @@\n-# x\n+# a\n"), ViewerDiffBridge::Layout::inlineLayout);
    h.update(QStringLiteral("# a"), 1, a, true);
    ASSERT_TRUE(h.settle(1));

    // The same file leaves its diff for its source.
    h.surface->scripts.clear();
    const LineRevealRequest inSource{1, 7, pathKey(a)};
    h.renderer.reveal(inSource);
    h.shown.diffState = DiffState::none();
    h.update(QStringLiteral("# a"), 1, a, true);
    ASSERT_TRUE(waitUntil([&] { return h.renderer.rendered().diffState == DiffState::none(); }, 10000));
    const QString reveal = *ViewerBridge::revealLineScript(inSource);
    EXPECT_EQ(h.surface->scripts.count(reveal), 1);
    EXPECT_GT(sent(*h.surface).indexOf(reveal), sent(*h.surface).indexOf(render(QStringLiteral("# a"))));

    // Another file: updates still carrying the old file keep it waiting.
    h.surface->scripts.clear();
    const LineRevealRequest inB{2, 3, pathKey(b)};
    h.renderer.reveal(inB);
    h.update(QStringLiteral("# a"), 1, a, true);
    h.update(QStringLiteral("# a, changed"), 2, a, true);
    ASSERT_TRUE(h.settle(2));
    EXPECT_FALSE(h.surface->scripts.contains(*ViewerBridge::revealLineScript(inB)));
    h.update(QStringLiteral("# b"), 3, b, true);
    ASSERT_TRUE(h.settle(3));
    EXPECT_EQ(h.surface->scripts.indexOf(*ViewerBridge::revealLineScript(inB)),
              sent(*h.surface).indexOf(render(QStringLiteral("# b"))) + 1);
}

TEST(ViewerRenderer, RenameFollowsOnlyTheRenderedDocumentAlsoThroughALink)
{
    QTemporaryDir dir;
    const QString real = writeFile(dir.filePath("real.md"), "# x");
    const QString link = dir.filePath("link.md");
    QFile::link(real, link);
    RendererHarness h;
    h.pageLoaded();
    h.update(QStringLiteral("# x"), 1, real);
    ASSERT_TRUE(h.settle(1));
    h.surface->scripts.clear();

    h.renderer.handleRename(dir.filePath("other.md"), dir.filePath("new.md"));
    EXPECT_TRUE(h.surface->scripts.isEmpty());
    EXPECT_EQ(h.renderer.rendered().filePath, real);

    const QString renamed = dir.filePath("renamed.md");
    h.renderer.handleRename(link, renamed);
    EXPECT_EQ(h.renderer.rendered().filePath, renamed);
    EXPECT_EQ(h.surface->scripts, QStringList{ViewerBridge::renameDocPathScript(link, renamed)});

    // The next update of the new path is no switch: no scroll restore.
    h.surface->scripts.clear();
    h.update(QStringLiteral("# y"), 2, renamed);
    ASSERT_TRUE(h.settle(2));
    EXPECT_FALSE(h.surface->scripts.contains(ViewerBridge::restoreScrollPositionScript(0)));
}

TEST(ViewerRenderer, RenameThroughASymlinkedFolderIsFollowedAfterTheOldNameIsGone)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("real"));
    const QString real = writeFile(dir.filePath("real/a.md"), "# x");
    QFile::link(dir.filePath("real"), dir.filePath("link"));
    RendererHarness h;
    h.pageLoaded();
    h.update(QStringLiteral("# x"), 1, real);
    ASSERT_TRUE(h.settle(1));
    h.surface->scripts.clear();

    // The window knows the file by the name it was opened with; the move has
    // already happened when the watcher reports it.
    const QString moved = dir.filePath("real/b.md");
    ASSERT_TRUE(QFile::rename(real, moved));
    h.renderer.handleRename(dir.filePath("link/a.md"), moved);
    EXPECT_EQ(h.renderer.rendered().filePath, moved);
    EXPECT_EQ(h.surface->scripts, QStringList{ViewerBridge::renameDocPathScript(dir.filePath("link/a.md"), moved)});
}

TEST(ViewerRenderer, ANewSurfaceWaitsForItsOwnPage)
{
    RendererHarness h;
    h.pageLoaded();
    h.update(QStringLiteral("# one"), 1);
    ASSERT_TRUE(h.settle(1));

    auto owned = std::make_unique<FakeRenderSurface>();
    FakeRenderSurface *second = owned.get();
    h.renderer.adopt(std::move(owned), 1.0, nullptr);
    EXPECT_FALSE(h.renderer.readiness().isReady());
    h.update(QStringLiteral("# one"), 1);
    QTest::qWait(50);
    EXPECT_TRUE(second->scripts.isEmpty()) << "nothing reaches a page that has not loaded";

    h.pageLoaded();
    ASSERT_TRUE(h.settle(1));
    EXPECT_TRUE(sent(*second).contains(render(QStringLiteral("# one")))) << "the new page shows the content in full";
}

TEST(ViewerRenderer, MoreLinesAreFetchedOneAtATimeAndAppended)
{
    RendererHarness h;
    RecordingHost host;
    h.renderer.setHost(&host);
    h.pageLoaded();
    const QString path = QStringLiteral("/logs/big.log");
    h.update(QStringLiteral("l1\n"), 1, path, false, false, TruncationState(true, 1, false));
    ASSERT_TRUE(h.settle(1));

    h.renderer.handleLoadMoreLines();
    h.renderer.handleLoadMoreLines();
    EXPECT_EQ(host.moreLinesRequests, 1);
    host.moreLinesReplies.takeFirst()(LoadMoreLinesResult{QStringLiteral("l2\n"), true, 2, 2, false});
    h.renderer.handleLoadMoreLines();
    host.moreLinesReplies.takeFirst()(LoadMoreLinesResult{QStringLiteral("l3\n"), false, 3, 3, false});
    EXPECT_FALSE(h.renderer.isLoadingMoreLines());
    ASSERT_TRUE(h.renderer.pendingAppend().has_value());
    EXPECT_EQ(*h.renderer.pendingAppend(), (PendingAppend{QStringLiteral("l2\nl3\n"), 3}));

    h.surface->scripts.clear();
    h.update(QStringLiteral("l1\nl2\nl3\n"), 3, path, false, false, TruncationState(false, 0, false));
    ASSERT_TRUE(h.settle(3));
    EXPECT_EQ(h.surface->scripts,
              (QStringList{ViewerBridge::truncatedScript(false, 0, false),
                           *ViewerBridge::appendChunkScript(QStringLiteral("l2\nl3\n"), QStringLiteral("code"))}));

    // A host answering nothing leaves nothing pending.
    h.renderer.handleLoadMoreLines();
    host.moreLinesReplies.takeFirst()(std::nullopt);
    EXPECT_FALSE(h.renderer.pendingAppend().has_value());
}

TEST(ViewerRenderer, AnEmptyAppendStillRecordsTheRevision)
{
    RendererHarness h;
    RecordingHost host;
    h.renderer.setHost(&host);
    h.pageLoaded();
    const QString path = QStringLiteral("/logs/big.log");
    h.update(QStringLiteral("l1\n"), 1, path, false, false, TruncationState(true, 1, false));
    ASSERT_TRUE(h.settle(1));
    // More lines arrive as an empty chunk.
    h.renderer.handleLoadMoreLines();
    ASSERT_EQ(host.moreLinesReplies.size(), 1);
    host.moreLinesReplies.takeFirst()(LoadMoreLinesResult{QString(), true, 1, 2, true});
    h.surface->scripts.clear();
    h.update(QStringLiteral("l1\n"), 2, path, false, false, TruncationState(true, 1, true));
    ASSERT_TRUE(h.settle(2));
    EXPECT_EQ(h.surface->scripts, QStringList{ViewerBridge::truncatedScript(true, 1, true)});
    EXPECT_EQ(h.renderer.rendered().truncation, TruncationState(true, 1, true));
}

TEST(ViewerRenderer, DismantleRemovesTheRegisteredHandlers)
{
    ViewerRenderer bare;
    bare.dismantle(); // no surface: nothing to do

    RendererHarness h;
    h.renderer.setRendererFeatures(RendererFeatures::quickLookRestricted());
    h.renderer.dismantle();
    EXPECT_EQ(h.surface->removedHandlers,
              (QStringList{QStringLiteral("zoomChanged"), QStringLiteral("findOptionsChanged"),
                           QStringLiteral("jumpLevelsChanged")}));
}
