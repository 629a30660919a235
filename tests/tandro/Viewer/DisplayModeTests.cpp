/*
 * Checks the rules for what a viewer shows: the display modes, the kinds of jump, the diff content
 * and the intent that holds the current target. The mode tests are tables run through free
 * functions, which need no viewer. The intent tests count targetChanged signals while targets are
 * presented in a fixed order, so a step's expected count builds on the steps before it.
 */
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Viewer/DocumentJumpKind.h"
#include "tandro/Viewer/PresentationIntent.h"
#include "tandro/Viewer/ViewerDiffContent.h"
#include "tandro/Viewer/ViewerDisplayMode.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace tandro;
using M = ViewerDisplayMode;

namespace {

// The four modes share two segments: rendered and renderedDiff sit at index 0, source and diff at
// index 1. An index alone therefore does not tell whether a diff is shown.
TEST(ViewerDisplayModeTest, RawValuesSidesAndSegments)
{
    struct Row {
        M mode;
        const char *raw;
        bool showsDiff;
        bool isSource;
        int segment;
    };
    const Row rows[] = {
        {M::rendered, "rendered", false, false, 0},
        {M::source, "source", false, true, 1},
        {M::diff, "diff", true, true, 1},
        {M::renderedDiff, "renderedDiff", true, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(row.mode), QString::fromLatin1(row.raw));
        EXPECT_EQ(showsDiff(row.mode), row.showsDiff);
        EXPECT_EQ(isSourceMode(row.mode), row.isSource);
        EXPECT_EQ(ModeSegments::index(row.mode), row.segment);
    }
}

// Toggling prefers the partner on the same side and falls back to the other side. From source with
// all modes selectable the result is diff; with renderedDiff alone it is renderedDiff; with just
// rendered and source there is no diff to go to, so the result is empty.
TEST(ViewerDisplayModeTest, DiffToggleTakesTheFirstSelectableCandidate)
{
    struct Row {
        M from;
        std::set<M> selectable;
        std::optional<M> expected;
    };
    const std::set<M> all{M::rendered, M::source, M::diff, M::renderedDiff};
    const Row rows[] = {
        {M::diff, all, M::source},
        {M::diff, {M::rendered}, M::rendered},
        {M::renderedDiff, all, M::rendered},
        {M::renderedDiff, {M::source}, M::source},
        {M::rendered, all, M::renderedDiff},
        {M::rendered, {M::diff}, M::diff}, // rendered diff ruled out, source diff allowed
        {M::source, all, M::diff},
        {M::source, {M::renderedDiff}, M::renderedDiff},
        {M::source, {M::rendered, M::source}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(rawValue(row.from).toStdString());
        EXPECT_EQ(togglingDiff(row.from, [&](M m) { return row.selectable.count(m) > 0; }), row.expected);
    }
}

TEST(DocumentJumpKindTest, RawValuesAreDistinct)
{
    QSet<QString> raw;
    // The set drops duplicates, so its size matches the list only if no two kinds share a raw
    // value.
    for (const DocumentJumpKind kind : allDocumentJumpKinds)
        raw.insert(rawValue(kind));
    EXPECT_EQ(raw.size(), qsizetype(std::size(allDocumentJumpKinds)));
    EXPECT_EQ(rawValue(DocumentJumpKind::changeBlock), "changeBlock");
}

TEST(ViewerDiffContentTest, EqualityByCaseAndText)
{
    EXPECT_EQ(ViewerDiffContent::diff("a"), ViewerDiffContent::diff("a"));
    EXPECT_NE(ViewerDiffContent::diff("a"), ViewerDiffContent::diff("b"));
    // An empty diff is a result of its own and must not be taken for a missing one.
    EXPECT_NE(ViewerDiffContent::diff(""), ViewerDiffContent::unavailable());
    EXPECT_NE(ViewerDiffContent::pending(), ViewerDiffContent::unavailable());
    EXPECT_EQ(ViewerDiffContent::pending(), ViewerDiffContent::pending());
}

TEST(PresentationIntentTest, PresentNotifiesOnlyOnRealChange)
{
    QTemporaryDir dir;
    PresentationIntent intent(std::make_shared<DefaultFileReader>());
    int notifications = 0;
    QObject::connect(&intent, &PresentationIntent::targetChanged, [&] { ++notifications; });

    // A fresh intent already has the file as its target, so presenting it is no change and stays
    // silent.
    intent.present(PreviewTarget::file());
    EXPECT_EQ(notifications, 0);
    intent.present(PreviewTarget::folder(dir.path()));
    // The second call names the same folder and adds no signal, so the count is 1 and not 2.
    intent.present(PreviewTarget::folder(dir.path()));
    EXPECT_EQ(notifications, 1);
    intent.present(PreviewTarget::file());
    EXPECT_EQ(notifications, 2);
}

TEST(PresentationIntentTest, PresentExistingTurnsAVanishedFolderIntoTheFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/listed";
    ASSERT_TRUE(QDir().mkdir(folder));
    PresentationIntent intent(std::make_shared<DefaultFileReader>());
    int changes = 0;
    QObject::connect(&intent, &PresentationIntent::targetChanged, [&] { ++changes; });

    intent.presentExisting(PreviewTarget::folder(folder));
    EXPECT_EQ(intent.target(), PreviewTarget::folder(folder));
    // The folder goes away between two identical calls, so the differing targets come from the
    // check on disk. Both calls change the target, folder first and file second, hence two
    // signals.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    intent.presentExisting(PreviewTarget::folder(folder));
    EXPECT_EQ(intent.target(), PreviewTarget::file());
    EXPECT_EQ(changes, 2);
}

} // namespace

namespace {

// An unsupported mode is replaced by one the kind of file does offer. For a .py file source
// becomes rendered, for .csv diff becomes renderedDiff, and for images and PDFs every mode ends as
// rendered. The kind is told from the path, as the test creates none of these files.
TEST(ViewerDisplayModeTest, SupportedModeByKind)
{
    struct Row {
        const char *path;
        M source, diff, renderedDiff;
    };
    const Row rows[] = {
        {"/d/data.csv", M::source, M::renderedDiff, M::renderedDiff},
        {"/d/photo.png", M::rendered, M::rendered, M::rendered},
        {"/d/main.py", M::rendered, M::diff, M::diff},
        {"/d/paper.pdf", M::rendered, M::rendered, M::rendered},
        {"/d/notes.md", M::source, M::diff, M::renderedDiff},
        {"/d/flow.mmd", M::source, M::diff, M::diff},
        {"/d/page.html", M::source, M::diff, M::diff},
        {"/d/icon.svg", M::source, M::diff, M::diff},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(supportedDisplayMode(M::rendered, row.path), M::rendered);
        EXPECT_EQ(supportedDisplayMode(M::source, row.path), row.source);
        EXPECT_EQ(supportedDisplayMode(M::diff, row.path), row.diff);
        EXPECT_EQ(supportedDisplayMode(M::renderedDiff, row.path), row.renderedDiff);
    }
}

} // namespace
