/*
 * Checks which plan comes out for a content update, given what the page already shows, whether it
 * shows an HTML file directly, and an append that may be waiting. Most tests build an update with
 * input(), turn it into the mirror of a finished render with renderedFrom(), change a few fields
 * and pass both to plan(). The plan is a variant, so a test asserts the alternative it holds
 * before it reads the request or path inside. No page takes part: the mirror alone stands for what
 * was drawn.
 */
#include "TandroRenderKit/Planning/ContentUpdatePlanner.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::UpdatePlans;

namespace {

ContentUpdate input(const QString &path = QStringLiteral("/docs/a.md"), qint64 revision = 1)
{
    ContentUpdate in;
    in.content = QStringLiteral("# hi");
    in.contentRevision = revision;
    // The type is taken from the path once, here. A test that changes filePath afterwards keeps
    // the old type, so the path is then the only difference.
    in.fileType = FileType(path);
    in.filePath = path;
    in.generation = 1;
    return in;
}

// The mirror after the input was rendered in full.
RenderedStateMirror renderedFrom(const ContentUpdate &in)
{
    return ContentUpdatePlanner::candidateMirror(in);
}

// Takes the pending append by value, so a caller doesn't see when the planner clears it. A test
// that checks the clearing has to call the planner itself with its own variable.
UpdatePlan plan(const ContentUpdate &in, const RenderedStateMirror &rendered, bool directActive = false,
                bool directAllowed = true, std::optional<PendingAppend> pending = std::nullopt)
{
    return ContentUpdatePlanner::plan(in, pending, rendered, directActive, directAllowed);
}

// Both kinds of render carry the flag. For other plans the failure is recorded and false returned,
// so a case that expects false can't pass on a plan that draws nothing.
bool restores(const UpdatePlan &p)
{
    if (const auto *r = std::get_if<Render>(&p))
        return r->restoreFromPersistedPosition;
    if (const auto *e = std::get_if<ExitDirectThenRender>(&p))
        return e->restoreFromPersistedPosition;
    ADD_FAILURE() << "not a render";
    return false;
}

} // namespace

TEST(ContentUpdatePlanner, RendersSkipsAndRestoresByWhatChanged)
{
    const ContentUpdate first = input();
    // Empty mirror: the view mode is absent, so the first render is a switch.
    EXPECT_TRUE(std::holds_alternative<Render>(plan(first, {})));
    EXPECT_TRUE(restores(plan(first, {})));
    const RenderedStateMirror shown = renderedFrom(first);
    EXPECT_TRUE(std::holds_alternative<Skip>(plan(first, shown)));

    struct Case {
        const char *name;
        std::function<void(ContentUpdate &)> change;
        bool restore;
    };
    // The flag follows the view mode and the file. Going from revision 1 to 2 with the same path
    // and mode draws again without a restore; switching to source or to /docs/b.md at revision 1
    // asks for one.
    const Case cases[] = {
        {"line numbers", [](ContentUpdate &in) { in.showLineNumbers = true; }, false},
        {"new text", [](ContentUpdate &in) { in.contentRevision = 2; }, false},
        {"truncation", [](ContentUpdate &in) { in.truncation = TruncationState(true, 10, false); }, false},
        {"source view", [](ContentUpdate &in) { in.isSourceMode = true; }, true},
        {"another file", [](ContentUpdate &in) { in.filePath = QStringLiteral("/docs/b.md"); }, true},
        {"no file", [](ContentUpdate &in) { in.filePath.reset(); }, true},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that its one change is all that differs from the mirror.
        ContentUpdate changed = first;
        c.change(changed);
        const UpdatePlan p = plan(changed, shown);
        // Has to stop the test: std::get below throws when the plan holds another alternative.
        ASSERT_TRUE(std::holds_alternative<Render>(p)) << c.name;
        EXPECT_EQ(restores(p), c.restore) << c.name;
        EXPECT_EQ(std::get<Render>(p).request, RenderRequest::from(changed)) << c.name;
    }
}

// The diff coming, going or changing its layout over the document the page
// shows leaves the document as it is; with anything else of the document
// changing, or on a page that shows nothing yet, the document is drawn.
TEST(ContentUpdatePlanner, ADiffAloneLeavesTheDocumentItIsShownOver)
{
    using L = ViewerDiffBridge::Layout;
    const DiffState patch(QStringLiteral("@@ -1 +1 @@\n-a\n+b\n"), L::inlineLayout);
    // Shares its text with the patch above, so going from one to the other changes the layout and
    // nothing else.
    const DiffState sideBySide(patch.text, L::sideBySide);
    const DiffState other(QStringLiteral("@@ -1 +1 @@\n-a\n+c\n"), L::inlineLayout);
    struct Case {
        const char *name;
        DiffState shown;
        DiffState next;
        std::function<void(ContentUpdate &)> alsoChange;
        bool drawsDocument;
    };
    const auto nothing = [](ContentUpdate &) {};
    const Case cases[] = {
        {"the diff comes", DiffState::none(), patch, nothing, false},
        {"the diff goes", patch, DiffState::none(), nothing, false},
        {"another layout", patch, sideBySide, nothing, false},
        {"another patch", patch, other, nothing, false},
        {"a notice instead", patch, DiffState::withNotice(QStringLiteral("too large")), nothing, false},
        {"and new text", DiffState::none(), patch, [](ContentUpdate &in) { in.contentRevision = 2; }, true},
        {"and the other view", patch, DiffState::none(), [](ContentUpdate &in) { in.isSourceMode = true; }, true},
        {"and another file", DiffState::none(), patch,
         [](ContentUpdate &in) { in.filePath = QStringLiteral("/docs/b.md"); }, true},
    };
    for (const Case &c : cases) {
        ContentUpdate before = input();
        // Set before the mirror is made, so the old diff counts as shown. The next update is
        // copied from this one and differs only by its diff and by what alsoChange does.
        before.diffState = c.shown;
        ContentUpdate next = before;
        next.diffState = c.next;
        c.alsoChange(next);
        const UpdatePlan p = plan(next, renderedFrom(before));
        // Both alternatives are checked, since a Skip would otherwise pass for a case that only
        // has to avoid a Render.
        EXPECT_EQ(std::holds_alternative<Render>(p), c.drawsDocument) << c.name;
        EXPECT_EQ(std::holds_alternative<Diff>(p), !c.drawsDocument) << c.name;
    }
    ContentUpdate first = input();
    first.diffState = patch;
    EXPECT_TRUE(std::holds_alternative<Render>(plan(first, {}))) << "nothing shown yet";
}

TEST(ContentUpdatePlanner, PendingDiffHoldsWhatIsShownButNotTheFirstRender)
{
    ContentUpdate in = input();
    in.diffState = DiffState::pending();
    // Carries revision 1, the same as the update, so it isn't a mismatch of revisions that gets it
    // dropped. The planner is called directly because it clears this variable even though the plan
    // is a Skip.
    std::optional<PendingAppend> pending = PendingAppend{QStringLiteral("more"), 1};
    const UpdatePlan held = ContentUpdatePlanner::plan(in, pending, renderedFrom(input()), false, true);
    EXPECT_TRUE(std::holds_alternative<Skip>(held));
    EXPECT_FALSE(pending.has_value()) << "the pending append is lost";
    EXPECT_TRUE(std::holds_alternative<Render>(plan(in, {})));
}

TEST(ContentUpdatePlanner, DirectHTMLIsPlannedEveryTimeAndLeftForOtherContent)
{
    ContentUpdate html = input(QStringLiteral("/site/index.html"));
    const UpdatePlan direct = plan(html, {});
    ASSERT_TRUE(std::holds_alternative<DirectHTMLLoad>(direct));
    EXPECT_EQ(std::get<DirectHTMLLoad>(direct).filePath, QStringLiteral("/site/index.html"));
    // Also when nothing changed and the mode is already active.
    RenderedStateMirror shown = renderedFrom(html);
    EXPECT_TRUE(std::holds_alternative<DirectHTMLLoad>(plan(html, shown, true)));
    // Switched off, without a path, or as source: the page renders it.
    EXPECT_TRUE(std::holds_alternative<Render>(plan(html, {}, false, false)));
    // Still typed as HTML, because the type was set from the path before the path was removed. The
    // missing path alone rules out the direct load.
    ContentUpdate noPath = html;
    noPath.filePath.reset();
    EXPECT_TRUE(std::holds_alternative<Render>(plan(noPath, {})));

    ContentUpdate source = html;
    source.isSourceMode = true;
    // Filled by hand with the update's own revision, type and path. Of the fields set here only
    // the view mode differs, false against the update's true.
    RenderedStateMirror directMirror;
    directMirror.contentRevision = 1;
    directMirror.fileType = html.fileType;
    directMirror.filePath = html.filePath;
    directMirror.isSourceMode = false;
    const UpdatePlan leave = plan(source, directMirror, true);
    ASSERT_TRUE(std::holds_alternative<ExitDirectThenRender>(leave));
    EXPECT_TRUE(restores(leave));
}

TEST(ContentUpdatePlanner, ARefusedDocumentIsNeverLoadedDirectly)
{
    // HTML over the size limit shows its "too large" message; loading the
    // file directly behind it took gigabytes.
    ContentUpdate refused = input(QStringLiteral("/site/huge.html"));
    // input() puts text in, so it is emptied here; the last check of this test relies on the
    // request carrying no content.
    refused.content.clear();
    refused.isRejected = true;
    EXPECT_TRUE(std::holds_alternative<Render>(plan(refused, {})));
    // The page had loaded another HTML file directly: it leaves that mode.
    RenderedStateMirror directMirror;
    directMirror.contentRevision = 1;
    directMirror.fileType = refused.fileType;
    directMirror.filePath = QStringLiteral("/site/small.html");
    directMirror.isSourceMode = false;
    const UpdatePlan leave = plan(refused, directMirror, true);
    ASSERT_TRUE(std::holds_alternative<ExitDirectThenRender>(leave));
    EXPECT_TRUE(std::get<ExitDirectThenRender>(leave).request.content.isEmpty());
}

TEST(ContentUpdatePlanner, AppendNeedsTheSameViewAndTheMatchingRevision)
{
    ContentUpdate shownInput = input(QStringLiteral("/logs/big.log"), 1);
    shownInput.truncation = TruncationState(true, 100, false);
    const RenderedStateMirror shown = renderedFrom(shownInput);

    // The log grows from revision 1 to 2 and its truncation from 100 to 200 lines. A changed
    // truncation alone leads to a full render, but together with an append for revision 2 it
    // travels in the append request.
    ContentUpdate next = shownInput;
    next.contentRevision = 2;
    next.truncation = TruncationState(true, 200, false);
    next.generation = 7;
    const UpdatePlan appended = plan(next, shown, false, true, PendingAppend{QStringLiteral("l101\n"), 2});
    ASSERT_TRUE(std::holds_alternative<Append>(appended));
    // The text comes from the pending append and the rest matches the new update: generation 7,
    // not the 1 the mirror was made from, and the 200 line truncation.
    const AppendRequest expected{QStringLiteral("l101\n"), 2, next.fileType, next.filePath, false, next.truncation, 7};
    EXPECT_EQ(std::get<Append>(appended).request, expected);

    // Another revision: decided as if nothing were pending.
    EXPECT_TRUE(std::holds_alternative<Render>(plan(next, shown, false, true, PendingAppend{QStringLiteral("x"), 3})));
    // Matching revision, but the view changed at the same time.
    ContentUpdate withDiff = next;
    // Revision 2 matches the append, so the added diff is what turns the plan into a full render.
    withDiff.diffState = DiffState(QStringLiteral("@@"), ViewerDiffBridge::Layout::inlineLayout);
    EXPECT_TRUE(
        std::holds_alternative<Render>(plan(withDiff, shown, false, true, PendingAppend{QStringLiteral("x"), 2})));
    ContentUpdate asSource = next;
    asSource.isSourceMode = true;
    EXPECT_TRUE(
        std::holds_alternative<Render>(plan(asSource, shown, false, true, PendingAppend{QStringLiteral("x"), 2})));
}

// A count given without truncation is dropped, so 120 becomes 0. A default DiffState equals
// none(), and a pending one already has the inline layout.
TEST(RenderValues, TruncationKeepsTheLineCountOnlyWhileTruncated)
{
    EXPECT_EQ(TruncationState(false, 120, false).lineCount, 0);
    EXPECT_EQ(TruncationState(true, 120, false).lineCount, 120);
    EXPECT_EQ(DiffState::none(), DiffState());
    EXPECT_TRUE(DiffState::pending().isPending);
    EXPECT_EQ(DiffState::pending().layout, ViewerDiffBridge::Layout::inlineLayout);
}
