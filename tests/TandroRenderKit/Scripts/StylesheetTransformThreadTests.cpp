// Slow stylesheet transforms against the threads that loads and renders of
// other windows need, and transforms nobody waits for any more.
#include "tests/support/FakeRenderSurface.h"
#include "tests/support/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"
#include "TandroRenderKit/Messages/ViewerNavigationCoordinator.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tandro;
using namespace tandro::test;

namespace {

// A template that calls itself twice per level, 40 levels deep: 2^40 calls,
// stopped only by the transform's time bound.
const QByteArray exponentialStylesheet =
    R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body><xsl:call-template name="t"><xsl:with-param name="n" select="40"/></xsl:call-template></body></html></xsl:template>
<xsl:template name="t"><xsl:param name="n"/><xsl:if test="$n &gt; 0">
<xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
<xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
</xsl:if></xsl:template></xsl:stylesheet>)";

const QString runawayDocument = QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"slow.xsl\"?><doc/>");

struct Window {
    Window()
    {
        auto owned = std::make_unique<FakeRenderSurface>();
        renderer.adopt(std::move(owned), 1.0, nullptr);
        renderer.navigationCoordinator().surfaceDidFinishLoad();
    }
    void show(const QString &text, qint64 revision, const QString &path)
    {
        renderer.updateContent(
            {.content = text, .contentRevision = revision, .fileType = FileType(path), .filePath = path});
    }
    bool hasRendered(qint64 revision) const { return renderer.rendered().contentRevision == revision; }

    ViewerRenderer renderer;
};

// The loading pool as small as on a two-core machine, for one test.
class TwoLoadingThreads {
public:
    TwoLoadingThreads() : m_saved(pool()->maxThreadCount()) { pool()->setMaxThreadCount(2); }
    ~TwoLoadingThreads() { pool()->setMaxThreadCount(m_saved); }

private:
    static QThreadPool *pool() { return blockingWorkPool(WorkPriority::userInitiated); }
    const int m_saved;
};

int busyThreads()
{
    return blockingWorkPool(WorkPriority::userInitiated)->activeThreadCount() +
           blockingWorkPool(WorkPriority::transform)->activeThreadCount();
}

} // namespace

// Two windows stuck in runaway transforms: a Markdown file still loads, and
// another window still shows its edit, while both transforms run on.
TEST(StylesheetTransformThreads, RunawayTransformsLeaveLoadsTheirThreads)
{
    TwoLoadingThreads twoCores;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("slow.xsl")), exponentialStylesheet);
    const QString notes = writeFile(dir.filePath(QStringLiteral("notes.md")), "# Notes\n\nedited\n");

    auto first = std::make_unique<Window>();
    auto second = std::make_unique<Window>();
    first->show(runawayDocument, 1, dir.filePath(QStringLiteral("a.xml")));
    second->show(runawayDocument, 1, dir.filePath(QStringLiteral("b.xml")));
    ASSERT_TRUE(waitUntil([] { return busyThreads() >= 2; }));

    auto loaded = std::make_shared<bool>(false);
    ViewerLoadPipeline::load(
        ViewerLoadPipeline::makeInputs(notes, FileType(notes), std::make_shared<DefaultFileReader>(), nullptr), false,
        false, nullptr)
        .then(qApp, [loaded](const ViewerLoadPipeline::Outcome &outcome) {
            *loaded = std::holds_alternative<ViewerLoadPipeline::WholeText>(outcome);
        });
    Window markdown;
    markdown.show(QStringLiteral("# Notes\n\nedited\n"), 1, notes);
    ASSERT_TRUE(waitUntil([&] { return *loaded && markdown.hasRendered(1); }));

    // Had the transforms held the loading threads, they would have ended
    // (bounded out, message shown) before the load could start.
    EXPECT_FALSE(first->hasRendered(1));
    EXPECT_FALSE(second->hasRendered(1));
}

// A transform whose result nobody waits for any more is cancelled rather
// than left to run into its time bound.
TEST(StylesheetTransformThreads, ASupersededTransformIsCancelled)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("slow.xsl")), exponentialStylesheet);
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    struct Case {
        const char *name;
        std::function<void(std::unique_ptr<Window> &)> supersede;
    };
    const Case cases[] = {
        {"file saved again",
         [&](std::unique_ptr<Window> &w) {
             w->show(QStringLiteral("<doc>saved</doc>"), 2, path);
             EXPECT_TRUE(waitUntil([&] { return w->hasRendered(2); }));
         }},
        {"window switched to another file",
         [&](std::unique_ptr<Window> &w) {
             const QString other = dir.filePath(QStringLiteral("other.md"));
             w->show(QStringLiteral("# other"), 2, other);
             EXPECT_TRUE(waitUntil([&] { return w->hasRendered(2); }));
         }},
        {"window closed", [](std::unique_ptr<Window> &w) { w.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("com.quorvi.tandro.loading");
        auto window = std::make_unique<Window>();
        window->show(runawayDocument, 1, path);
        ASSERT_TRUE(waitUntil([] { return busyThreads() >= 1; }));
        QTest::qWait(50); // well into the transform
        c.supersede(window);
        const auto stopped = [&] { return log.messages().filter(QStringLiteral("XSLT transform stopped")); };
        ASSERT_TRUE(waitUntil([&] { return !stopped().isEmpty(); }));
        EXPECT_EQ(stopped(), QStringList{QStringLiteral("XSLT transform stopped: cancelled")});
        if (window) {
            EXPECT_FALSE(window->hasRendered(1));
        }
    }
}
