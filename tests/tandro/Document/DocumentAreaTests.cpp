// The document area end to end: a real store, page and git diff.
// TANDRO_DOCUMENT_SHOTS=<folder> saves screenshots for a person to look at.
#include "tandro/Document/DocumentArea.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/StatusViews.h"
#include "tandro/Document/ViewerContentView.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Git/GitCommandFileIndex.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/PDF/PDFLayer.h"
#include "tandro/Viewer/CommandTable.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/PresentationIntent.h"
#include "tandro/Viewer/ZoomStore.h"

#include "tests/support/InMemoryServices.h"
#include "tests/support/TestSupport.h"
#include "tests/tandro/Document/DocumentFakes.h"
#include "tests/tandro/Git/GitTestRepository.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;
using M = ViewerDisplayMode;

namespace {

void shoot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TANDRO_DOCUMENT_SHOTS");
    // Leaves before the wait below, so that a run without screenshots does not spend a second at
    // each call.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QTest::qWait(1000);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// What the script returns in the window's page, as text; empty when the
// page did not answer.
QString pageScript(DocumentArea &window, const QString &script)
{
    const QPointer<QWebEngineView> view = window.documentCommands().surfaces().web().webView();
    auto *page = view ? qobject_cast<ViewerWebPage *>(view->page()) : nullptr;
    if (!page)
        return {};
    // The optional tells "no answer yet" from an answer that is an empty string.
    std::optional<QString> text;
    page->callScript(script, [&](const ScriptCallResult &result) { text = result.value.toString(); });
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return text.has_value(); }, 5000);
    // A timeout ends as an empty string too. Callers that poll for a given text see a mismatch and
    // ask again until their own time is up.
    return text.value_or(QString());
}

QString pageText(DocumentArea &window)
{
    // innerText leaves out text that is not rendered, so a match means that the words are laid out
    // in the page, not merely present in its markup.
    return pageScript(window, QStringLiteral("return document.body.innerText"));
}

// GoogleTest builds a new fixture for each test, with services, zoomStore and diffPreference taken
// from the base class. The windows are locals of the test body, so they are gone before the
// services they use.
class DocumentAreaTest : public ::testing::Test, protected test::InMemoryServices {
protected:
    std::unique_ptr<DocumentArea> open(const QString &path)
    {
        auto window = std::make_unique<DocumentArea>(path, services);
        // The unique_ptr owns the window. If closing it deleted it as well, it would be destroyed
        // twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1100, 760);
        window->show();
        return window;
    }
};

TEST_F(DocumentAreaTest, ShowsTheGitDiffOfItsFileInBothDiffModes)
{
    GitScratch scratch;
    scratch.makeRepository("repo", {{"notes.md", "# Notes\n\nThe first paragraph.\n\nA paragraph that goes.\n\n"
                                                 "An old line.\n\nThe end.\n"}});
    // Written over the repository's copy, this drops one paragraph and rewords another, which
    // gives the diff both removed and added lines.
    scratch.write("repo/notes.md", "# Notes\n\nThe first paragraph.\n\nA new line of text.\n\nThe end.\n");
    auto window = open(scratch.path("repo/notes.md"));
    // A revision above 0 means that the first read has arrived; the display mode is changed after
    // that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->store().contentState().contentRevision() > 0; }, 10000));

    window->presenter().setDisplayMode(M::renderedDiff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->store().diffContent().isDiff(); }, 10000));
    // The leading plus sign matters: it shows that the line is in the patch as an addition and not
    // as unchanged context.
    EXPECT_TRUE(window->store().diffContent().patch().contains("+A new line of text."));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The script returns a boolean, which pageScript turns into the text "true".
            return pageScript(*window, "return document.querySelectorAll('.tdiff-changed-block').length > 0") == "true";
        },
        10000))
        << "the rendered diff marks the changed paragraph";
    shoot(*window, "rendered-diff");

    window->presenter().setDisplayMode(M::diff);
    window->diffPresenter().toggleLayout();
    // Read from the fixture's preference, not from the window, so the toggle has to reach the
    // shared setting.
    EXPECT_EQ(diffPreference.layout(), ViewerDiffBridge::Layout::sideBySide);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageText(*window).contains("A new line of text."); }, 10000));
    shoot(*window, "side-by-side-diff");

    window->presenter().setDisplayMode(M::rendered);
    // Checked without waiting: the store has to drop its diff within the call that leaves the diff
    // modes.
    EXPECT_TRUE(window->store().diffContent().isUnavailable());
}

// A switch back to the diff shows the patch the page kept; once the file
// changed, the diff shows the new patch, never the kept one.
TEST_F(DocumentAreaTest, AFileChangedAfterASwitchBackToItsDiffShowsTheNewPatch)
{
    GitScratch scratch;
    scratch.makeRepository("repo", {{"notes.md", "# Notes\n\nAn old line.\n\nThe end.\n"}});
    scratch.write("repo/notes.md", "# Notes\n\nA new line.\n\nThe end.\n");
    auto window = open(scratch.path("repo/notes.md"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->store().contentState().contentRevision() > 0; }, 10000));
    // Polls until the diff view exists and holds the text. The "!!view &&" keeps the script from
    // failing while there is no such view. The text is put between single quotes in the script, so
    // it must contain neither a quote nor a backslash.
    const auto diffShows = [&](const char *text) {
        return QTest::qWaitFor(
            [&] {
                return pageScript(*window, QStringLiteral("const view = document.querySelector('.tdiff');"
                                                          "return !!view && view.textContent.includes('%1');")
                                               .arg(QLatin1String(text))) == "true";
            },
            20000);
    };

    window->presenter().setDisplayMode(M::diff);
    ASSERT_TRUE(diffShows("A new line."));
    window->presenter().setDisplayMode(M::source);
    // Waits until the diff view is gone. Otherwise the next check for the same patch could be met
    // by the first view, without any switch back having taken place.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pageScript(*window, "return !document.querySelector('.tdiff')") == "true"; }, 20000));
    EXPECT_TRUE(pageText(*window).contains("A new line.")) << "the source view is back";
    shoot(*window, "source-after-diff");
    window->presenter().setDisplayMode(M::diff);
    ASSERT_TRUE(diffShows("A new line."));

    // Nothing is called on the window here, so it must notice the change itself. "A newer line."
    // does not occur in the earlier patch, so a match below cannot come from the kept one.
    scratch.write("repo/notes.md", "# Notes\n\nA newer line.\n\nThe end.\n");
    EXPECT_TRUE(diffShows("A newer line."));
    EXPECT_TRUE(window->store().diffContent().patch().contains("+A newer line."));
    shoot(*window, "diff-after-change");
}

TEST_F(DocumentAreaTest, AnUnreadableFileShowsWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("binary.md");
    {
        // The inner block closes the file, and so writes out its buffer, before the area opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because a plain C string would end at the NUL: 4 + 1 + 4 = 9 bytes,
        // instead of just "text".
        file.write(QByteArray("text\0more", 9));
    }
    auto window = open(path);
    DocumentSurfaceStack &stack = window->contentView().surfaceStack();
    // isVisibleTo asks whether the view would show together with the window, so the result does
    // not depend on the window really being on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack.unsupportedView().isVisibleTo(window.get()); }, 10000));
    EXPECT_EQ(stack.unsupportedView().messageText(), localizedMessage(RejectReason::containsNulBytes));
    shoot(*window, "unsupported");
}

TEST_F(DocumentAreaTest, APDFIsShownByThePDFViewWithoutAPageAndRotates)
{
    auto window = open(fixturePath("pdf/text-pages.pdf"));
    DocumentSurfaceStack &stack = window->contentView().surfaceStack();
    // A spy counts only signals sent after it is connected, so it is made before the wait runs the
    // event loop.
    QSignalSpy applied(stack.pdfLayer(), &PDFLayer::documentApplied);
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 10000));
    EXPECT_TRUE(stack.pdfLayer()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->documentCommands().surfaces().web().webView()) << "no page for a PDF";
    ASSERT_TRUE(window->capabilities().canRotate);
    window->presenter().rotate(90);
    EXPECT_EQ(window->store().pdfRotation(), 90);
    window->documentCommands().changeZoom(ZoomChange::zoomIn);
    EXPECT_EQ(window->store().zoom(), 1.25) << "the PDF view computes its zoom; it is recorded";
    // The zoom is also expected under the file's path in the shared store, not just in this
    // window's own state.
    EXPECT_EQ(zoomStore.zoom(fixturePath("pdf/text-pages.pdf")), 1.25);
    shoot(*window, "pdf");
}

// The document area answers the key of its own command, which has no menu
// item: every key its row in the command table lists turns a PDF right.
TEST_F(DocumentAreaTest, TheRotateKeysOfTheCommandTableTurnAPDF)
{
    auto window = open(fixturePath("pdf/text-pages.pdf"));
    QSignalSpy applied(window->contentView().surfaceStack().pdfLayer(), &PDFLayer::documentApplied);
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 10000));
    window->activateWindow();
    // Qt delivers shortcuts to the active window, so keys sent before this point could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QList<QKeySequence> keys = CommandTable::allKeys(Command::rotateClockwise);
    // With an empty list the loop below would pass without testing anything.
    ASSERT_FALSE(keys.isEmpty());
    int rotation = window->store().pdfRotation();
    for (const QKeySequence &key : keys) {
        QTest::keySequence(window.get(), key);
        // Rotation adds up from key to key and wraps at a full turn: starting at 0, four keys give
        // 90, 180, 270 and 0.
        rotation = (rotation + 90) % 360;
        EXPECT_EQ(window->store().pdfRotation(), rotation) << key.toString().toStdString();
    }
}

// The window around the area, as a test sees it: what was asked of it.
class RecordingHost final : public DocumentAreaHost {
public:
    void openElsewhere(const QString &path, OpenDisposition, const QString &) override { opened.append(path); }
    void closeWindow() override { ++closes; }
    void stepHistory(int offset) override { steps.append(offset); }
    DocumentDisplaySettings displaySettings() const override
    {
        ++settingsReads;
        return {};
    }
    std::optional<QString> relativePathForCopy(const QString &) const override { return std::nullopt; }
    QWidget *historyGestureWindow() const override { return nullptr; }
    GitDiffAvailability gitDiffAvailability(const QString &) const override { return GitDiffAvailability::unknown; }
    QWidget *makeFolderListing(const QString &folder, const ViewerContentState &document) override
    {
        // A document without a path is recorded with an empty string, so the entry still shows
        // that a listing was asked for.
        listed.append({folder, document.filePath().value_or(QString())});
        return new QWidget;
    }

    QStringList opened;
    int closes = 0;
    QList<int> steps;
    // Mutable because displaySettings() is const and still has to count its calls.
    mutable int settingsReads = 0;
    QList<QPair<QString, QString>> listed;
};

TEST_F(DocumentAreaTest, TheWindowAroundTheAreaClosesOnAGoneFileStepsItsHistoryAndListsItsFolders)
{
    QTemporaryDir dir;
    const QString path = pathKey(dir.filePath("notes.md"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Notes\n");
    }
    // Declared before the area, which holds a pointer to it, so the host is destroyed after the
    // area.
    RecordingHost host;
    DocumentArea area(path, services, &host);
    area.setAttribute(Qt::WA_DeleteOnClose, false);
    area.show();
    EXPECT_EQ(host.settingsReads, 1) << "read once, when the area is built";
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.store().contentState().contentRevision() > 0; }, 10000));

    area.navigateHistory(-1);
    EXPECT_EQ(host.steps, QList<int>{-1}) << "the window keeps the places";

    area.presentFolder(dir.path());
    ASSERT_EQ(host.listed.size(), 1);
    EXPECT_EQ(host.listed[0].first, dir.path());
    // Both sides go through pathKey, so two spellings of the same file compare as equal.
    EXPECT_EQ(pathKey(host.listed[0].second), path);
    // Goes back from the folder to the file, so that the removal below concerns the document on
    // show.
    area.switchFile(path);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.closes == 1; }, 10000));
    // The host merely counts closeWindow(), so an area that is hidden here would have closed
    // itself.
    EXPECT_TRUE(area.isVisible()) << "the window closes, not the area by itself";
}

TEST(DocumentShots, LoadingIndicator)
{
    if (qEnvironmentVariableIsEmpty("TANDRO_DOCUMENT_SHOTS"))
        GTEST_SKIP() << "screenshots only";
    FakeDocumentStore doc;
    DocumentSurfaces surfaces;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    DiffDisplayPreference preference(*defaults);
    PresentationIntent intent(std::make_shared<const DefaultFileReader>());
    DocumentSurfaceStack::Inputs inputs;
    inputs.store = doc.store.get();
    inputs.openingFileType = FileType(QStringLiteral("/docs/big.md"));
    inputs.surfaces = &surfaces;
    inputs.diffDisplayPreference = &preference;
    ViewerContentView view(inputs, intent);
    view.resize(900, 600);
    view.show();
    doc.store->openFile("/docs/big.md"); // never completes
    // Nothing completes the read, so the loading state cannot pass by unseen and a fixed pause is
    // enough.
    QTest::qWait(500);
    EXPECT_EQ(view.surfaceStack().layers().status, SurfaceLayers::Status::loading);
    shoot(view, "loading");
}

// A real repository's source file, changed, side by side.
TEST_F(DocumentAreaTest, ShotOfARealRepositoryFileSideBySide)
{
    if (qEnvironmentVariableIsEmpty("TANDRO_DOCUMENT_SHOTS"))
        GTEST_SKIP() << "screenshots only";
    GitScratch scratch;
    const QString source = QDir(QStringLiteral(TANDRO_TEST_FIXTURES "/../..")).canonicalPath();
    scratch.git(scratch.path(), {"clone", "-q", "--depth", "1", "file://" + source, "clone"});
    const QString file = scratch.path("clone/tandro/FileWatching/Debouncer.cpp");
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    in.close();
    // One added line and, below, one reworded line. Both depend on the exact text in the file:
    // replace() does nothing when it finds no match, and without any change there would be no diff
    // to wait for.
    text.replace("void Debouncer::cancel()", "// Cancels the pending run.\nvoid Debouncer::cancel()");
    text.replace("m_workItem.reset();", "m_workItem = nullptr;");
    scratch.write("clone/tandro/FileWatching/Debouncer.cpp", text);
    // Set before the window is opened, so no toggle is needed and the result does not depend on
    // the layout set before.
    diffPreference.setLayout(ViewerDiffBridge::Layout::sideBySide);
    auto window = open(file);
    // The edit is not committed, so a comparison with HEAD shows it, and the single commit of the
    // shallow clone is enough.
    window->store().setComparisonTarget(GitComparisonTarget::head);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->store().contentState().contentRevision() > 0; }, 10000));
    window->presenter().setDisplayMode(M::diff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->store().diffContent().isDiff(); }, 10000));
    // isDiff() speaks for the store alone; the page still needs time to draw the patch.
    QTest::qWait(1500);
    shoot(*window, "real-repository-side-by-side");
}

} // namespace
