/*
 * Drives a DocumentCommandController over two recording surfaces, a ViewerStore whose loads the
 * test completes by hand, and a host whose permissions are a plain struct. A test shows a file,
 * sets the capabilities, sends a command and then reads the shared log, the host's reports or the
 * zoom store. Which surface gets a command depends on the content last loaded, so the order of
 * opening and completing a file matters. The last two tests need no controller: they check the
 * page renderer's static helpers and how it behaves over a proxy without a view.
 */
#include "tandro/Document/DocumentCommandController.h"

#include "TandroRenderKit/WebLayer/WebViewProxy.h"

#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/WebViewDocumentRenderer.h"
#include "tandro/Viewer/ZoomStore.h"

#include "tests/tandro/Document/DocumentFakes.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

class CommandControllerTest : public ::testing::Test {
protected:
    CommandControllerTest()
    {
        web->sharedLog = &log;
        pdf->sharedLog = &log;
        // The jump permissions stay at their defaults here; a test about jumps sets them itself.
        capabilities.canZoom = capabilities.canPrint = capabilities.canFind = true;
        host.zoomChanged = [this](double zoom) { zoomReports << zoom; };
        host.scrollSaved = [this](double position, const QString &path, ViewerBridge::ViewMode mode) {
            // One saved position reads like "120 /docs/a.md source". Path and mode go in through a
            // single arg call, so a "%3" inside a path would not be taken for a placeholder.
            saved << QStringLiteral("%1 %2 %3").arg(position).arg(path, ViewerBridge::storedValue(mode));
        };
        commands = std::make_unique<DocumentCommandController>(
            surfaces, zoomStore, CurrentDocumentRef(*doc.store, QStringLiteral("/docs/start.md")), host);
    }

    std::shared_ptr<FakeDocumentSurface> web = std::make_shared<FakeDocumentSurface>("web");
    std::shared_ptr<FakeDocumentSurface> pdf = std::make_shared<FakeDocumentSurface>("pdf");
    QStringList log;
    // Takes the two surfaces, so it has to be declared after them. `commands` is declared last and
    // so is destroyed before the objects it was given.
    DocumentSurfaces surfaces{nullptr, web, pdf};
    FakeDocumentStore doc;
    const std::unique_ptr<UserDefaults> zoomDefaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*zoomDefaults};
    ViewerCapabilities capabilities;
    // The host keeps a reference to `capabilities`, so a test can change the struct and the next
    // question to the host sees it, with no new controller.
    FakeDocumentCommandHost host{capabilities};
    QList<double> zoomReports;
    QStringList saved;
    std::unique_ptr<DocumentCommandController> commands;
};

TEST_F(CommandControllerTest, CommandsTheCapabilitiesForbidAreIgnored)
{
    doc.show("/docs/a.md");
    capabilities = ViewerCapabilities{}; // a folder is listed: nothing allowed
    // Gives the surface an answer to report, so a zoom that slipped through would show up in
    // zoomReports as well as in the log.
    web->zoomAnswer = 1.25;
    commands->changeZoom(ZoomChange::zoomIn);
    commands->printDocument(nullptr);
    commands->toggleJump();
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(zoomReports.isEmpty());
}

TEST_F(CommandControllerTest, ZoomIsRecordedOnlyWhenTheSurfaceComputedIt)
{
    doc.show("/docs/page.html");
    // The page zooms itself and reports later: nothing recorded now.
    commands->changeZoom(ZoomChange::zoomIn);
    // The surface was asked, but `zoomAnswer` is unset and it returned nothing. The store
    // therefore still gives 1.0 for the file.
    EXPECT_EQ(web->calls, QStringList{"zoom in"});
    EXPECT_TRUE(zoomReports.isEmpty());
    EXPECT_EQ(zoomStore.zoom("/docs/page.html"), 1.0);

    // Direct HTML mode: the view's own zoom, recorded for the file.
    web->directHTML = true;
    web->zoomAnswer = 2.0;
    commands->changeZoom(ZoomChange::zoomIn);
    EXPECT_EQ(zoomReports, QList<double>{2.0});
    EXPECT_EQ(zoomStore.zoom("/docs/page.html"), 2.0);
}

TEST_F(CommandControllerTest, TheSurfaceFollowsTheLoadedContent)
{
    doc.show("/docs/a.md");
    // Only openFile is called, so b.pdf is the pending file while a.md is still the loaded
    // content. The first find has to reach the page and only the one after complete() the PDF
    // surface.
    doc.store->openFile("/docs/b.pdf"); // still loading: the page stays in charge
    commands->renderer().toggleFind();
    doc.complete("/docs/b.pdf");
    commands->renderer().toggleFind();
    EXPECT_EQ(log, (QStringList{"web find", "pdf find"}));
}

TEST_F(CommandControllerTest, JumpOpensTheFirstBarOrFallsBackToFind)
{
    doc.show("/docs/a.md");
    struct Case {
        bool heading, changeBlock, function, find;
        QStringList expected;
    };
    // The first allowed kind wins, in the order heading, change block, function definition; find
    // is used only when no jump is allowed. With heading and change block both allowed, heading is
    // opened, and with nothing allowed the command does nothing.
    const Case cases[] = {
        {false, false, false, true, {"web find"}},
        {false, false, true, true, {"web jump functionDefinition"}},
        {false, true, true, true, {"web jump changeBlock"}}, // a diff mode
        {true, true, false, true, {"web jump heading"}},
        {false, false, false, false, {}},
    };
    for (const Case &c : cases) {
        // The log keeps growing across cases, so each one starts from an empty list.
        log.clear();
        capabilities.canJumpToHeading = c.heading;
        capabilities.canJumpToChangeBlock = c.changeBlock;
        capabilities.canJumpToFunctionDefinition = c.function;
        capabilities.canFind = c.find;
        commands->toggleJump();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(CommandControllerTest, PrintUsesTheFileNameWithoutItsExtension)
{
    doc.show("/docs/notes.md");
    commands->printDocument(nullptr);
    EXPECT_EQ(web->calls, QStringList{"print notes"});
    // Only the last extension is cut, so "archive.tar.gz" gives "archive.tar". The leading dot of
    // ".profile" does not start an extension, or the title would be empty.
    EXPECT_EQ(DocumentCommandController::printJobTitle("/a/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(DocumentCommandController::printJobTitle("/a/.profile"), ".profile");
}

TEST_F(CommandControllerTest, RenamesAndJumpAvailabilityReachBothSurfacesWebFirst)
{
    // No document is shown here: both calls go to both surfaces whether or not either is in
    // charge.
    commands->noteRename("/docs/a.md", "/docs/b.md");
    capabilities.canJumpToFunctionDefinition = capabilities.canJumpToHeading = true;
    commands->syncJumpAvailability();
    EXPECT_EQ(log, (QStringList{"web rename /docs/a.md -> /docs/b.md", "pdf rename /docs/a.md -> /docs/b.md",
                                "web jumps [heading,functionDefinition]", "pdf jumps [heading,functionDefinition]"}));
}

TEST_F(CommandControllerTest, AScrollPositionIsFiledUnderTheFileAndSideItWasAskedFor)
{
    doc.show("/docs/a.md");
    // `scrollAnswer` is unset, so the fake keeps the completion and the test can answer it after
    // the switch.
    commands->saveCurrentScrollPosition("/docs/a.md", ViewerBridge::ViewMode::source);
    ASSERT_EQ(web->pendingScrollAnswers.size(), 1u);
    doc.show("/docs/b.md"); // the window moved on before the page answered
    web->pendingScrollAnswers[0](120);
    // Path and side are fixed when the question is asked. Read at answer time, the path would be
    // b.md and a's position would be filed under the wrong file.
    EXPECT_EQ(saved, QStringList{"120 /docs/a.md source"});
}

TEST(WebViewDocumentRendererTest, DirectHTMLZoomStepsAndJumpNames)
{
    struct Case {
        double from;
        ZoomChange change;
        double to;
    };
    const Case cases[] = {{1.9, ZoomChange::zoomIn, 2.0},
                          {0.6, ZoomChange::zoomOut, 0.5},
                          {1.1, ZoomChange::zoomIn, 1.35}, // not snapped
                          {1.7, ZoomChange::reset, 1.0}};
    // The arguments after the change are step, lowest, highest and reset value. 1.9 + 0.25 = 2.15
    // is held at 2.0, 0.6 - 0.25 = 0.35 is raised to 0.5, and 1.1 + 0.25 stays 1.35.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(WebViewDocumentRenderer::steppedZoom(c.from, c.change, 0.25, 0.5, 2.0, 1.0), c.to);
    // The names come out in a fixed order, whatever order the kinds were given in.
    EXPECT_EQ(WebViewDocumentRenderer::jumpKindNames({DocumentJumpKind::functionDefinition, DocumentJumpKind::heading}),
              (QStringList{"heading", "functionDefinition"}));
    EXPECT_TRUE(WebViewDocumentRenderer::jumpKindNames({}).isEmpty());
}

TEST(WebViewDocumentRendererTest, WithoutAViewNothingHappens)
{
    WebViewProxy proxy;
    WebViewDocumentRenderer renderer(&proxy);
    EXPECT_FALSE(renderer.changeZoom(ZoomChange::zoomIn));
    bool answered = false;
    // Without a view the completion is not called at all, not even with a position of 0, so a
    // caller must not count on an answer.
    renderer.currentScrollPosition([&](double) { answered = true; });
    renderer.noteRename("/a", "/b");
    EXPECT_FALSE(answered);
    EXPECT_EQ(renderer.currentRotation(), 0);
}

} // namespace
