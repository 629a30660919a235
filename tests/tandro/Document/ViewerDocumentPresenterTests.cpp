/*
 * Tests what ViewerDocumentPresenter remembers about each file in a window, its side, scroll
 * position, rotation and zoom, and when it gives that back. Commands go through a real
 * DocumentCommandController to fake surfaces, whose answers return through the command host into
 * the presenter or the store. The two helpers open() and switchTo() repeat the window's own order
 * of calls, and the tests depend on that order. Toolbar, diff and git refreshes are only counted,
 * so a diff that "arrives" has to be put into the store by hand.
 */
#include "tandro/Document/ViewerDocumentPresenter.h"

#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Viewer/ZoomStore.h"

#include "tests/tandro/Document/DocumentFakes.h"

#include <gtest/gtest.h>

#include <set>

using namespace tandro;
using namespace tandro::test;
using M = ViewerDisplayMode;

namespace {

// A window's presenter over fake surfaces, switched between files the way
// the window controller does it.
class PresenterTest : public ::testing::Test, public ViewerDocumentPresenterHost {
protected:
    PresenterTest()
    {
        capabilities.canRotate = true;
        commandHost.zoomChanged = [this](double zoom) { store().setZoom(zoom); };
        // Uses `presenter` before it exists, which works because the function is called only after
        // the constructor has finished. It closes the loop: a position asked for through
        // `commands` comes back to the presenter.
        commandHost.scrollSaved = [this](double position, const QString &path, ViewerBridge::ViewMode mode) {
            presenter->applySavedScrollPositionToLiveValue(position, path, mode);
        };
        // Has to exist before the presenter, which takes a reference to it.
        commands = std::make_unique<DocumentCommandController>(
            surfaces, zoomStore, CurrentDocumentRef(store(), QStringLiteral("/docs/a.md")), commandHost);
        presenter = std::make_unique<ViewerDocumentPresenter>(
            store(), zoomStore, *commands, CurrentDocumentRef(store(), QStringLiteral("/docs/a.md")), *this);
    }

    // ViewerDocumentPresenterHost
    bool canSelect(M mode) const override { return !unselectable.count(mode); }
    void refreshToolbar() override { ++toolbarRefreshes; }
    void refreshDiff() override { ++diffRefreshes; }
    void refreshGitStatuses() override { ++gitRefreshes; }

    ViewerStore &store() { return *doc.store; }

    // A new window on `path`.
    void open(const QString &path)
    {
        doc.show(path);
        // The remembered mode is first cut down to what the kind of file supports, so an image in
        // a window that shows diffs still opens rendered.
        presenter->applyDisplayMode(
            ViewerDocumentPresenter::supportedDisplayMode(presenter->presentationMemory().displayMode(path), path));
        presenter->beginPresentingDocument(path);
    }
    // The window switches to `path`.
    void switchTo(const QString &path)
    {
        // Has to come first, while the old file is still the current one. After doc.show() the
        // position would be asked for the new file.
        presenter->saveScrollPositionBeforeTransition();
        // Unlike in open(), the mode is set before the new file is loaded.
        presenter->applyDisplayMode(
            ViewerDocumentPresenter::supportedDisplayMode(presenter->presentationMemory().displayMode(path), path));
        doc.show(path);
        presenter->beginPresentingDocument(path);
    }

    std::shared_ptr<FakeDocumentSurface> web = std::make_shared<FakeDocumentSurface>("web");
    std::shared_ptr<FakeDocumentSurface> pdf = std::make_shared<FakeDocumentSurface>("pdf");
    DocumentSurfaces surfaces{nullptr, web, pdf};
    FakeDocumentStore doc;
    const std::unique_ptr<UserDefaults> zoomDefaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*zoomDefaults};
    ViewerCapabilities capabilities;
    FakeDocumentCommandHost commandHost{capabilities};
    // Empty at the start, so every mode may be chosen until a test forbids one.
    std::set<M> unselectable;
    int toolbarRefreshes = 0, diffRefreshes = 0, gitRefreshes = 0;
    std::unique_ptr<DocumentCommandController> commands;
    std::unique_ptr<ViewerDocumentPresenter> presenter;
};

TEST_F(PresenterTest, EachFileOpensOnTheSideItWasLastShownOnInThisWindow)
{
    open("/docs/a.md");
    EXPECT_EQ(store().displayMode(), M::rendered) << "a file first shown opens rendered";
    // Filed for a.md only: b.md, not shown before, still opens rendered.
    presenter->setDisplayMode(M::source);
    switchTo("/docs/b.md");
    EXPECT_EQ(store().displayMode(), M::rendered);
    switchTo("/docs/a.md");
    EXPECT_EQ(store().displayMode(), M::source) << "a's side is remembered";

    // A window that shows diffs opens files in the diff of their side.
    presenter->presentationMemory().showsDiff = true;
    switchTo("/docs/c.md");
    EXPECT_EQ(store().displayMode(), M::renderedDiff);
    switchTo("/docs/a.md");
    EXPECT_EQ(store().displayMode(), M::diff);
    switchTo("/docs/photo.png");
    EXPECT_EQ(store().displayMode(), M::rendered) << "as far as the kind supports it";
}

TEST_F(PresenterTest, GoingFromAToBAndBackRestoresScrollAndRotation)
{
    open("/docs/a.pdf");
    // Both surfaces give the same answer, so the test does not depend on which one is asked.
    web->scrollAnswer = 0.4;
    pdf->scrollAnswer = 0.4;
    presenter->rotate(90);
    EXPECT_EQ(store().pdfRotation(), 90);
    switchTo("/docs/b.pdf");
    // b.pdf has no remembered position and starts at the top, not at the 0.4 of a.pdf.
    EXPECT_EQ(store().scrollPositionToRestore(), 0.0);
    // The fake is not told about the new file and would keep the 90 degrees from a.pdf, so the
    // test sets it back.
    pdf->rotation = 0; // the surface shows b unrotated
    EXPECT_EQ(store().pdfRotation(), 0);

    // Leaving b files 0.9 for b, and a gets back the 0.4 it was left with. The last switch then
    // brings b back to its own 0.9.
    pdf->scrollAnswer = 0.9;
    switchTo("/docs/a.pdf");
    EXPECT_EQ(store().scrollPositionToRestore(), 0.4);
    EXPECT_EQ(store().pdfRotation(), 90);
    switchTo("/docs/b.pdf");
    EXPECT_EQ(store().scrollPositionToRestore(), 0.9);
}

TEST_F(PresenterTest, AScrollAnswerAfterTheSwitchOnlyUpdatesTheMemory)
{
    open("/docs/a.md");
    presenter->saveScrollPositionBeforeTransition(); // the page has not answered yet
    doc.show("/docs/b.md");
    presenter->beginPresentingDocument("/docs/b.md");
    // A mark for b's own position. If the late 0.7 were taken for the current file, it would
    // replace this 0.25.
    store().setScrollPositionToRestore(0.25);
    ASSERT_EQ(web->pendingScrollAnswers.size(), 1u);
    web->pendingScrollAnswers[0](0.7);
    EXPECT_EQ(store().scrollPositionToRestore(), 0.25) << "b keeps its position";
    // The answer still counts for a.md, under the side that was shown when the question was asked.
    EXPECT_EQ(presenter->presentationMemory().scrollPosition("/docs/a.md", ViewerBridge::ViewMode::rendered), 0.7);
}

TEST_F(PresenterTest, ChangingTheComparisonTargetInADiffMarksItPendingOnce)
{
    open("/docs/a.md");
    presenter->setDisplayMode(M::diff);
    store().setDiffContent(ViewerDiffContent::diff("@@ patch"));
    // The patch on screen compares with the old target, so it turns pending at once, and the git
    // statuses are asked for again.
    presenter->setComparisonTarget(GitComparisonTarget::head);
    EXPECT_TRUE(store().diffContent().isPending());
    EXPECT_EQ(gitRefreshes, 1);
    // Plays the arrival of the new diff, since refreshDiff() only counts here. Setting the same
    // target again must leave it alone.
    store().setDiffContent(ViewerDiffContent::diff("@@ new"));
    presenter->setComparisonTarget(GitComparisonTarget::head);
    EXPECT_TRUE(store().diffContent().isDiff()) << "the same target again changes nothing";
    EXPECT_EQ(gitRefreshes, 1);

    presenter->setDisplayMode(M::source);
    EXPECT_TRUE(store().diffContent().isUnavailable()) << "leaving the diff modes drops the diff";
}

TEST_F(PresenterTest, OpenOptionsRevealALineWithARisingIdentifier)
{
    open("/docs/a.md");
    CLIDisplayOverrides overrides;
    overrides.line = 12;
    presenter->applyCLIDisplay(overrides);
    ASSERT_TRUE(store().revealLineRequest());
    EXPECT_EQ(store().revealLineRequest()->identifier, 1);
    // The identifier goes from 1 to 2 while the line goes from 12 to 3: it counts the requests and
    // does not follow the line.
    EXPECT_EQ(store().revealLineRequest()->line, 12);
    EXPECT_EQ(store().displayMode(), M::rendered) << "no mode given: the mode stays";
    // Earlier steps may have asked for diffs already, so only the difference from here on is
    // checked.
    const int refreshesBefore = diffRefreshes;
    overrides.displayMode = M::diff;
    overrides.line = 3;
    presenter->applyCLIDisplay(overrides);
    EXPECT_EQ(store().revealLineRequest()->identifier, 2);
    EXPECT_EQ(store().displayMode(), M::diff);
    // A diff mode given on opening also switches the window to showing diffs for the files that
    // follow.
    EXPECT_TRUE(presenter->presentationMemory().showsDiff);
    EXPECT_EQ(diffRefreshes, refreshesBefore + 1)
        << "the file on screen is not loaded again: the new mode's diff is asked for";
    presenter->applyCLIDisplay(overrides);
    EXPECT_EQ(diffRefreshes, refreshesBefore + 1) << "the same mode again asks nothing";
}

TEST_F(PresenterTest, TheSourceToggleReturnsToTheModeTheUserLeft)
{
    open("/docs/a.md");
    // The source side of a rendered diff is the plain diff. With that one forbidden, the toggle
    // has to fall back to plain source.
    unselectable = {M::diff};
    presenter->setDisplayMode(M::renderedDiff);
    presenter->toggleSourceView();
    EXPECT_EQ(store().displayMode(), M::source) << "diff may not be shown";
    presenter->toggleSourceView();
    EXPECT_EQ(store().displayMode(), M::renderedDiff) << "back to where the user was, not rendered";

    // The memory is for one file only.
    presenter->toggleSourceView();
    switchTo("/docs/b.md");
    // a.md was left in source with "rendered diff" as the mode to return to. If that carried over
    // to b.md, this toggle would not end in rendered.
    presenter->setDisplayMode(M::source);
    presenter->toggleSourceView();
    EXPECT_EQ(store().displayMode(), M::rendered);
}

TEST_F(PresenterTest, AMovedFileKeepsItsZoomScrollSideAndRotation)
{
    open("/docs/a.md");
    // Four values are set for the old path, each in its own place: the zoom store, the scroll
    // positions, the sides and the rotations. One migrate() call has to carry all of them over.
    presenter->recordZoomChange(1.5, "/docs/a.md");
    presenter->applySavedScrollPositionToLiveValue(0.3, "/docs/a.md", ViewerBridge::ViewMode::source);
    presenter->presentationMemory().sourceSides.setValue(true, "/docs/a.md");
    presenter->presentationMemory().rotations.setValue(180, "/docs/a.md");
    presenter->migrate("/docs/a.md", "/docs/moved.md");
    EXPECT_EQ(zoomStore.zoom("/docs/moved.md"), 1.5);
    // Scroll positions are kept for each file and side, so the side has to be named here as well.
    EXPECT_EQ(presenter->presentationMemory().scrollPosition("/docs/moved.md", ViewerBridge::ViewMode::source), 0.3);
    EXPECT_EQ(presenter->presentationMemory().displayMode("/docs/moved.md"), M::source);
    EXPECT_EQ(presenter->presentationMemory().rotations.value("/docs/moved.md"), 180);
}

} // namespace
