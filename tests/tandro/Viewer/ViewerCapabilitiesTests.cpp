/*
 * Checks which viewer actions ViewerCapabilitiesFactory::make turns on for a file kind, display
 * mode and Git availability. The fixture drives a ViewerStore whose loads are answered by hand, so
 * a case first brings content into the store and then asks the factory about it. The path and
 * availability are passed to the factory separately and can run ahead of the loaded content, which
 * one test uses on purpose. Expected sets are strings with one letter for each flag.
 */
#include "tandro/Viewer/ViewerCapabilities.h"

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Viewer/ViewerStore.h"

#include "tests/tandro/Viewer/ViewerFakes.h"

#include <gtest/gtest.h>

using namespace tandro;
using P = ViewerLoadPipeline;
using M = ViewerDisplayMode;
using A = GitDiffAvailability;

namespace {

// The flags as a string of 16 letters, '.' for false, in field order, so a
// table row shows the whole set at a glance.
QString flags(const ViewerCapabilities &c)
{
    // Entry i pairs with letter i below, and the loop bound 16 matches both. A new flag needs all
    // three changed, plus a column in the expected strings.
    const bool values[] = {c.canPrint,
                           c.canFind,
                           c.canJump,
                           c.canJumpToFunctionDefinition,
                           c.canJumpToChangeBlock,
                           c.canJumpToHeading,
                           c.canZoom,
                           c.canToggleSourceMode,
                           c.canSelectPreviewMode,
                           c.canSelectSourceMode,
                           c.canToggleLineNumbers,
                           c.canBookmark,
                           c.canSelectDiffMode,
                           c.canSelectRenderedDiffMode,
                           c.canToggleDiffLayout,
                           c.canRotate};
    const char *letters = "PFJfchZtpsLBdrlR";
    QString out;
    for (int i = 0; i < 16; ++i)
        out += values[i] ? QLatin1Char(letters[i]) : QLatin1Char('.');
    return out;
}

// Members are destroyed in reverse order, so the store goes first, while the loader and watcher
// factory behind its functions still exist.
class CapabilitiesTest : public ::testing::Test {
protected:
    CapabilitiesTest()
    {
        ViewerStore::Environment environment;
        environment.loadStarter = loader.starter();
        environment.watcherFactory = watchers.factory();
        store = std::make_unique<ViewerStore>(*defaults, environment);
    }

    // Opens the path and answers its load before the mode is set, so the store holds settled
    // content on return. PDF and image files get BinaryData, other kinds WholeText.
    void show(const QString &path, M mode, std::optional<RejectReason> reject = std::nullopt)
    {
        store->openFile(path);
        const FileType type(path);
        if (type.kind() == FileType::Kind::pdf || type.kind() == FileType::Kind::image)
            loader.completeLast(P::BinaryData{reject, "bytes", ++hash});
        else
            loader.completeLast(P::WholeText{reject, "text", ++hash, nullptr, std::nullopt});
        store->setDisplayMode(mode);
    }

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    test::FakeLoader loader;
    test::FakeWatcherFactory watchers;
    std::unique_ptr<ViewerStore> store;
    quint64 hash = 0; // each shown file new content, so it is always applied
};

// Neighbouring rows differ in little, so a failure points at one rule. For main.py, going from
// rendered to diff drops f and adds c and l. For a.md, going from rendered to source adds only L,
// and an unchanged file loses d and r.
TEST_F(CapabilitiesTest, RulesByKindModeAndSurface)
{
    struct Case {
        const char *path;
        M mode;
        bool direct;
        A availability;
        const char *expected;
    };
    //                                                                 PFJfchZtpsLBdrlR
    const Case cases[] = {
        {"/src/main.py", M::rendered, false, A::unknown, /*        */ "PFJf..Z..sLBd..."},
        {"/src/main.py", M::diff, false, A::changed, /*            */ "PFJ.c.Z..sLBd.l."},
        {"/docs/a.md", M::rendered, false, A::unknown, /*          */ "PFJ..hZtps.Bdr.."},
        {"/docs/a.md", M::source, false, A::unknown, /*            */ "PFJ..hZtpsLBdr.."},
        {"/docs/a.md", M::diff, false, A::changed, /*              */ "PFJ.c.ZtpsLBdrl."},
        {"/docs/a.md", M::renderedDiff, false, A::changed, /*      */ "PFJ.c.Ztps.Bdr.."},
        {"/docs/a.md", M::rendered, false, A::unchanged, /*        */ "PFJ..hZtps.B...."},
        {"/docs/a.md", M::rendered, false, A::notInRepository, /*  */ "PFJ..hZtps.B...."},
        {"/docs/page.html", M::rendered, true, A::unknown, /*      */ "P.....Ztps.Bd..."},
        {"/docs/data.csv", M::rendered, false, A::changed, /*      */ "PFJ...Ztps.B.r.."},
        {"/docs/paper.pdf", M::rendered, false, A::unknown, /*     */ "PF....Z.p..B...R"},
        {"/docs/photo.png", M::rendered, false, A::unknown, /*     */ "P.....Z.p..B...."},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(each.path, rawValue(each.mode)).toStdString());
        show(each.path, each.mode);
        const ViewerCapabilities caps =
            ViewerCapabilitiesFactory::make(*store, true, each.path, each.availability, each.direct);
        EXPECT_EQ(flags(caps), QString::fromLatin1(each.expected));
        // The letters f, c and h exclude one another in the table, so no row offers two kinds of
        // jump.
        EXPECT_LE(caps.availableJumpKinds().size(), 1);
    }
}

TEST_F(CapabilitiesTest, FolderListingAndRejectedContent)
{
    show("/docs/a.md", M::rendered);
    EXPECT_EQ(flags(ViewerCapabilitiesFactory::make(*store, false, "/docs/a.md", A::changed, false)),
              "................");
    // Rejection outweighs mode and availability: even for a changed file only index 11,
    // canBookmark, stays on.
    for (const M mode : {M::rendered, M::source}) {
        show("/docs/a.md", mode, RejectReason::tooLarge);
        EXPECT_EQ(flags(ViewerCapabilitiesFactory::make(*store, true, "/docs/a.md", A::changed, false)),
                  "...........B....");
    }
}

TEST_F(CapabilitiesTest, WhileAnotherFileLoadsContentFlagsFollowTheShownContent)
{
    show("/docs/a.md", M::rendered);
    store->openFile("/docs/paper.pdf"); // not loaded yet
    // The path argument already names the PDF while the store still holds the Markdown, so flags
    // that follow the content and flags that follow the path part ways here.
    const ViewerCapabilities caps = ViewerCapabilitiesFactory::make(*store, true, "/docs/paper.pdf", A::unknown, false);
    EXPECT_TRUE(caps.canToggleSourceMode) << "still the Markdown content";
    EXPECT_FALSE(caps.canRotate);
    EXPECT_FALSE(caps.canSelectDiffMode) << "already the PDF's URL";
    EXPECT_FALSE(caps.canSelectRenderedDiffMode);
    EXPECT_FALSE(caps.canJumpToHeading);
}

// Two jump flags are set by hand, which no row of the table above yields, because the order of the
// list shows only with more than one entry.
TEST(ViewerCapabilitiesTest, JumpKindsInOrder)
{
    ViewerCapabilities caps;
    caps.canJumpToFunctionDefinition = true;
    caps.canJumpToHeading = true;
    EXPECT_EQ(caps.availableJumpKinds(),
              (QList<DocumentJumpKind>{DocumentJumpKind::heading, DocumentJumpKind::functionDefinition}));
}

} // namespace
