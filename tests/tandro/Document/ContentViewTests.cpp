/*
 * Checks what a document window shows for each kind of content: the web page, the PDF layer, a
 * notice that explains a refusal, or a folder listing from the host. The first tests take the
 * rules alone, mapping content state to visible layers and display mode to diff state. The fixture
 * then builds a real view over a fake store and loader. A test opens a file, finishes its load
 * with a chosen result, lets the event loop run, and reads the surfaces back. The last tests
 * switch the application palette, which is shared by the process and so is restored at the end.
 */
#include "tandro/Document/ViewerContentView.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/StatusViews.h"
#include "tandro/Document/SurfaceLayers.h"
#include "tandro/PDF/PDFLayer.h"
#include "tandro/PDF/PDFSurfaceView.h"
#include "tandro/PDF/PDFViewProxy.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/PresentationIntent.h"

#include "tests/tandro/Document/DocumentFakes.h"
#include "tests/tandro/PDF/PDFTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace tandro;
using namespace tandro::test;
using M = ViewerDisplayMode;
using Layout = ViewerDiffBridge::Layout;
using Status = SurfaceLayers::Status;

namespace {

// The least palette that reads as dark: a dark window with light text.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    return dark;
}

TEST(SurfaceLayersTest, VisibilityByContentState)
{
    struct Case {
        bool rejected, pdf, loading;
        SurfaceLayers expected;
    };
    // Rejection outranks the rest: in the last two rows neither a PDF nor a running load keeps a
    // layer or the loading status.
    const Case cases[] = {
        {false, false, true, {true, false, false, Status::loading}},
        {false, false, false, {true, false, false, Status::none}},
        {false, true, false, {false, true, true, Status::none}},
        {true, true, false, {false, false, false, Status::unsupported}},
        {true, false, true, {false, false, false, Status::unsupported}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SurfaceLayers::make(c.rejected, c.pdf, c.loading), c.expected) << c.rejected << c.pdf << c.loading;
}

TEST(SurfaceLayersTest, RendererDiffStateByModeFileAndDiffContent)
{
    FakeDocumentStore doc;
    ViewerStore &store = *doc.store;
    doc.show("/docs/a.md");
    const QString patch = QStringLiteral("@@ -1 +1 @@");
    struct Case {
        M mode;
        ViewerDiffContent content;
        Layout preferred;
        DiffState expected;
    };
    // The preferred layout counts in the plain diff mode alone. A rendered diff asked for side by
    // side still comes out inline, and the source mode ignores even a pending diff.
    const Case cases[] = {
        {M::rendered, ViewerDiffContent::diff(patch), Layout::sideBySide, DiffState::none()},
        {M::source, ViewerDiffContent::pending(), Layout::inlineLayout, DiffState::none()},
        {M::diff, ViewerDiffContent::diff(patch), Layout::sideBySide, DiffState(patch, Layout::sideBySide)},
        {M::renderedDiff, ViewerDiffContent::diff(patch), Layout::sideBySide, DiffState(patch, Layout::inlineLayout)},
        {M::diff, ViewerDiffContent::pending(), Layout::inlineLayout, DiffState::pending()},
        {M::diff, ViewerDiffContent::unavailable(), Layout::inlineLayout, DiffState::none()},
    };
    for (const Case &c : cases) {
        store.setDisplayMode(c.mode);
        store.setDiffContent(c.content);
        EXPECT_EQ(rendererDiffState(store, c.preferred), c.expected) << rawValue(c.mode).toStdString();
    }
    // A diff mode whose patch passed the size limit says so over the document,
    // with the patch's size and the limit; the other modes say nothing.
    const Case tooLarge[] = {
        {M::diff, ViewerDiffContent::tooLarge(1572864), Layout::sideBySide, DiffState::none()},
        {M::renderedDiff, ViewerDiffContent::tooLarge(1572864), Layout::inlineLayout, DiffState::none()},
        {M::source, ViewerDiffContent::tooLarge(1572864), Layout::inlineLayout, DiffState::none()},
    };
    for (const Case &c : tooLarge) {
        store.setDisplayMode(c.mode);
        store.setDiffContent(c.content);
        const DiffState state = rendererDiffState(store, c.preferred);
        EXPECT_FALSE(state.text) << rawValue(c.mode).toStdString();
        EXPECT_FALSE(state.isPending) << rawValue(c.mode).toStdString();
        if (!showsDiff(c.mode)) {
            EXPECT_EQ(state, DiffState::none());
            continue;
        }
        ASSERT_TRUE(state.notice) << rawValue(c.mode).toStdString();
        EXPECT_TRUE(state.notice->contains(QLatin1String("1.5 MB"))) << state.notice->toStdString();
        EXPECT_TRUE(state.notice->contains(QLatin1String("1 MB"))) << state.notice->toStdString();
        // A percent sign left over would be a placeholder that was never filled in.
        EXPECT_FALSE(state.notice->contains(QLatin1String("%"))) << state.notice->toStdString();
    }

    // Changes that are not text, and a repository without commits, say so in
    // the diff modes; nothing else does.
    const std::pair<ViewerDiffContent, const char *> said[] = {
        {ViewerDiffContent::notText(), "viewer.diff.notText"},
        {ViewerDiffContent::noCommits(), "viewer.diff.noCommits"}};
    for (const auto &[content, key] : said) {
        // An empty text would still equal itself in the comparison below, so it is ruled out
        // first.
        EXPECT_FALSE(localized(key).isEmpty()) << key;
        for (const M mode : {M::diff, M::renderedDiff, M::source}) {
            store.setDisplayMode(mode);
            store.setDiffContent(content);
            EXPECT_EQ(rendererDiffState(store, Layout::inlineLayout),
                      showsDiff(mode) ? DiffState::withNotice(localized(key)) : DiffState::none())
                << key << " " << rawValue(mode).toStdString();
        }
    }

    // The store names a new file while the old content is still shown.
    store.openFile("/docs/b.md");
    store.setDisplayMode(M::diff);
    store.setDiffContent(ViewerDiffContent::diff(patch));
    // The patch is ready, yet the answer is pending: it must not be drawn against the content of
    // a.md.
    EXPECT_EQ(rendererDiffState(store, Layout::inlineLayout), DiffState::pending());
}

// A window that lists folders with what the test gives.
struct FolderListingMaker final : ViewerContentViewHost {
    // Has to be set before a folder is presented, as calling an empty std::function throws.
    std::function<QWidget *(const QString &folder)> make;
    QWidget *makeFolderListing(const QString &folder, const ViewerContentState &) override { return make(folder); }
};

// Owns what a view refers to. Views are made inside the tests, so they are gone before these
// members are destroyed. The order of the members matters too: the preference is built from the
// defaults, which therefore come first and go last.
class ContentViewTest : public ::testing::Test {
protected:
    // The path only tells the view which file type to prepare for. Nothing is opened here: a test
    // does that through the store afterwards. The host may stay null where no folder is listed.
    std::unique_ptr<ViewerContentView> makeView(const QString &openingPath, ViewerContentViewHost *host = nullptr)
    {
        DocumentSurfaceStack::Inputs inputs;
        inputs.store = doc.store.get();
        inputs.openingFileType = FileType(openingPath);
        inputs.surfaces = &surfaces;
        inputs.diffDisplayPreference = &preference;
        inputs.findOptions = &findOptions;
        auto view = std::make_unique<ViewerContentView>(inputs, intent, host);
        view->resize(600, 400);
        view->show();
        return view;
    }
    // Runs the event loop for a moment so that queued updates are applied. Work that takes longer,
    // such as a page or a PDF being loaded, needs qWaitFor with a condition.
    void settle() { QTest::qWait(20); }

    FakeDocumentStore doc;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    DiffDisplayPreference preference{*defaults};
    FindOptionsPreference findOptions;
    DocumentSurfaces surfaces;
    PresentationIntent intent{std::make_shared<const DefaultFileReader>()};
};

TEST_F(ContentViewTest, APDFWindowMakesNoPageUntilItShowsSomethingElseThenKeepsIt)
{
    auto view = makeView("/docs/a.pdf");
    // Opened without finishing the load, so the check below covers a PDF still on its way, where a
    // text file would show the loading indicator.
    doc.store->openFile("/docs/a.pdf");
    settle();
    EXPECT_FALSE(surfaces.web().webView()) << "no page for a PDF";
    EXPECT_EQ(view->surfaceStack().layers().status, Status::none) << "no loading indicator over a PDF";

    doc.show("/docs/notes.md");
    settle();
    ASSERT_TRUE(surfaces.web().webView());
    EXPECT_TRUE(surfaces.web().webView()->isVisibleTo(view.get()));

    doc.show("/docs/b.pdf");
    settle();
    ASSERT_TRUE(surfaces.web().webView()) << "the page stays";
    // Hidden but not destroyed: going back to a text file can use the same page again.
    EXPECT_FALSE(surfaces.web().webView()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->surfaceStack().pdfLayer()->isVisibleTo(view.get()));
}

// The PDF layer starts a drawing thread: a window makes it for its first
// PDF only, above the page, and keeps it.
TEST_F(ContentViewTest, ATextWindowMakesNoPDFLayerUntilItShowsAPDFThenKeepsIt)
{
    auto view = makeView("/docs/notes.md");
    DocumentSurfaceStack &stack = view->surfaceStack();
    doc.show("/docs/notes.md");
    settle();
    EXPECT_FALSE(stack.pdfLayer());
    EXPECT_FALSE(surfaces.pdf().pdfView());

    doc.show("/docs/b.pdf");
    settle();
    ASSERT_TRUE(stack.pdfLayer());
    // The shared surfaces and the layer must name the same view, or whatever goes through the
    // proxy would miss the one on screen.
    EXPECT_EQ(surfaces.pdf().pdfView(), stack.pdfLayer()->view());
    EXPECT_TRUE(stack.pdfLayer()->isVisibleTo(view.get()));
    // Sibling widgets are painted in the order of their parent's child list, later ones on top, so
    // a position in this list stands for the height in the stack. The PDF layer is made late and
    // still has to end up between the page and the notices.
    const QWidgetList order = stack.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    EXPECT_LT(order.indexOf(surfaces.web().webView()), order.indexOf(stack.pdfLayer())) << "drawn over the page";
    EXPECT_LT(order.indexOf(stack.pdfLayer()), order.indexOf(&stack.unsupportedView())) << "drawn under the notices";

    doc.show("/docs/notes.md");
    settle();
    ASSERT_TRUE(stack.pdfLayer());
    EXPECT_FALSE(stack.pdfLayer()->isVisibleTo(view.get()));
}

TEST_F(ContentViewTest, ARejectedFileShowsWhyAndNoSurface)
{
    auto view = makeView("/docs/a.pdf");
    doc.store->openFile("/docs/a.pdf");
    // A load that ends in a reason instead of data: the byte array is empty and the rejection
    // alone decides what is shown.
    doc.loader.completeLast(ViewerLoadPipeline::BinaryData{RejectReason::damaged, {}, 1});
    settle();
    DocumentSurfaceStack &stack = view->surfaceStack();
    EXPECT_EQ(stack.layers(), (SurfaceLayers{false, false, false, Status::unsupported}));
    EXPECT_TRUE(stack.unsupportedView().isVisibleTo(view.get()));
    EXPECT_EQ(stack.unsupportedView().nameText(), "a.pdf");
    EXPECT_EQ(stack.unsupportedView().messageText(), localizedMessage(RejectReason::damaged));
    // A window opened for a PDF has its layer already, so it is there and has to be hidden.
    EXPECT_FALSE(stack.pdfLayer()->isVisibleTo(view.get()));

    // The same reason with a detail from the load (a file the user may not
    // read): the message says that, not "damaged".
    doc.store->openFile("/docs/notes.md");
    // The reason is the same as before and only the detail differs, so a change of message can
    // come from nothing else.
    doc.loader.completeLast(ViewerLoadPipeline::WholeText{
        RejectReason::damaged, {}, std::nullopt, nullptr, std::nullopt, RejectDetail::notPermitted});
    settle();
    EXPECT_EQ(stack.unsupportedView().nameText(), "notes.md");
    EXPECT_EQ(stack.unsupportedView().messageText(), QStringLiteral("You do not have permission to read this file."));
}

// A file's name may look like markup: the placard shows it as it is.
TEST(UnsupportedFileViewTest, ANameThatLooksLikeMarkupIsShownAsItIs)
{
    // Backslashes take the place of the slashes in the address, because a slash would end the
    // folder part of the path and cut the name short.
    const QString name = QStringLiteral("<h1>Heading <a href=\"https:\\\\example.com\">link.bin");
    UnsupportedFileView view;
    view.resize(600, 400);
    view.show(QStringLiteral("/docs/") + name, RejectReason::damaged);
    EXPECT_EQ(view.nameText(), name);
    int shown = 0;
    // The label is looked at directly, since nameText() cannot tell how the text is drawn. By
    // default a QLabel guesses the format from the text and would render this name as a heading.
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (!label->text().contains("Heading"))
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), name);
    }
    // Exactly one label may hold the name, and it also keeps the loop from passing without having
    // checked anything.
    EXPECT_EQ(shown, 1);
}

// Every document that cannot be shown looks the same: icon, name and reason
// on the canvas. A locked PDF or one without pages said so in one grey
// sentence on the PDF view's grey instead.
TEST_F(ContentViewTest, APDFThatShowsNoPagesSaysWhyAsARejectedFileDoes)
{
    auto view = makeView("/docs/a.pdf");
    DocumentSurfaceStack &stack = view->surfaceStack();
    struct Case {
        const char *fixture;
        const char *messageKey;
    };
    // Goes up before each load, giving 2, 3 and 4, so that no two of the files arrive with the
    // same hash.
    quint64 hash = 1;
    // The good file comes last on purpose: it shows that the message of the file before it goes
    // away again.
    for (const Case &c : {Case{"locked.pdf", "viewer.pdf.locked"}, Case{"zero-pages.pdf", "viewer.pdf.noPages"},
                          Case{"one-page.pdf", nullptr}}) {
        const QString path = QStringLiteral("/docs/") + QString::fromLatin1(c.fixture);
        doc.store->openFile(path);
        doc.loader.completeLast(ViewerLoadPipeline::BinaryData{std::nullopt, readFixture(c.fixture), ++hash, {}});
        // The layer takes in a document some time after the load is finished. Without waiting for
        // its revision to match the store's, the checks could read the state left by the previous
        // fixture.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stack.pdfLayer()->appliedRevision() == int(doc.store->contentState().contentRevision()); },
            10000))
            << c.fixture;
        settle();
        if (!c.messageKey) {
            EXPECT_FALSE(stack.unsupportedView().isVisibleTo(view.get())) << c.fixture;
            continue;
        }
        // The notice may follow the applied revision a little later, so it gets a wait of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stack.unsupportedView().isVisibleTo(view.get()); }, 5000))
            << c.fixture;
        EXPECT_EQ(stack.unsupportedView().nameText(), QString::fromLatin1(c.fixture));
        EXPECT_EQ(stack.unsupportedView().messageText(), localized(c.messageKey));
    }
}

TEST_F(ContentViewTest, ARefusedHTMLFileIsNotLoadedBehindItsMessage)
{
    // HTML over the size limit: the page was told to load the file itself
    // behind the "too large" message, gigabytes for a large one.
    auto view = makeView("/docs/huge.html");
    doc.store->openFile("/docs/huge.html");
    // Refused for its size and without any text, so the path is all that the page could load from.
    doc.loader.completeLast(
        ViewerLoadPipeline::WholeText{RejectReason::tooLarge, {}, std::nullopt, nullptr, std::nullopt, std::nullopt});
    settle();
    DocumentSurfaceStack &stack = view->surfaceStack();
    EXPECT_EQ(stack.layers().status, Status::unsupported);
    EXPECT_TRUE(stack.contentUpdate().isRejected);
    ASSERT_TRUE(surfaces.web().renderer());
    const qint64 revision = doc.store->contentState().contentRevision();
    // The check after this proves something only once the page has dealt with the refused update.
    // Before that, direct mode would be off anyway. The renderer is fetched anew at each try, and
    // the long limit leaves room for the web engine to start.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return surfaces.web().renderer() && surfaces.web().renderer()->rendered().contentRevision == revision; },
        30000))
        << "the update reached the page";
    EXPECT_FALSE(surfaces.web().isDirectHTMLMode());
}

TEST_F(ContentViewTest, AListedFolderHidesTheDocumentAndComesFromTheHost)
{
    QTemporaryDir dir;
    QStringList asked;
    FolderListingMaker host;
    // Notes the folder as well as making the widget, so the list shows that the host was asked
    // once and for this path.
    host.make = [&](const QString &folder) {
        asked << folder;
        return new QLabel(folder);
    };
    auto view = makeView("/docs/a.pdf", &host);
    doc.show("/docs/a.pdf");
    settle();
    // The folder goes through the intent and not through the store, which keeps a.pdf open
    // underneath.
    intent.present(PreviewTarget::folder(dir.path()));
    // Nothing waits between presenting and checking: the switch has to be complete when present()
    // returns, here and on the way back to the file.
    EXPECT_EQ(asked, QStringList{dir.path()});
    ASSERT_TRUE(view->folderListing());
    EXPECT_TRUE(view->folderListing()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->surfaceStack().isVisibleTo(view.get()));
    EXPECT_FALSE(view->surfaceStack().isDocumentVisible());

    intent.present(PreviewTarget::file());
    EXPECT_FALSE(view->folderListing());
    EXPECT_TRUE(view->surfaceStack().isVisibleTo(view.get()));
    EXPECT_TRUE(view->surfaceStack().pdfLayer()->isVisibleTo(view.get())) << "the document's state is intact";
}

// A desktop switching between light and dark while a window is open: the
// canvas and the page on it follow, there and back.
TEST_F(ContentViewTest, TheCanvasAndThePageFollowThePaletteWhileOpen)
{
    auto view = makeView("/docs/notes.md");
    doc.show("/docs/notes.md");
    settle();
    ASSERT_TRUE(surfaces.web().webView());
    QWebEnginePage *page = surfaces.web().webView()->page();
    // Asks the page itself for the colour it computed. The answer comes asynchronously, so this
    // runs the event loop for up to five seconds and returns an empty string if none arrives,
    // which matches no expected colour.
    const auto pageBackground = [page] {
        // Shared: an answer arriving after the wait gave up writes nowhere stale.
        auto answer = std::make_shared<std::optional<QString>>();
        page->runJavaScript(QStringLiteral("document.body ? getComputedStyle(document.body).backgroundColor : ''"),
                            [answer](const QVariant &value) { *answer = value.toString(); });
        return QTest::qWaitFor([&] { return answer->has_value(); }, 5000) ? **answer : QString();
    };
    // The application's palette at the start serves as the light one, so the test counts on
    // starting in light.
    const QPalette light = QApplication::palette();
    const QPalette dark = darkPalette();
    const struct {
        QPalette palette;
        QColor canvas;
        // Written the way getComputedStyle reports a colour, spaces included, as the two are
        // compared as strings.
        QString page;
    } steps[] = {
        {light, QColor(Qt::white), QStringLiteral("rgb(255, 255, 255)")},
        {dark, QColor(30, 30, 30), QStringLiteral("rgb(30, 30, 30)")},
        {light, QColor(Qt::white), QStringLiteral("rgb(255, 255, 255)")},
    };
    for (const auto &step : steps) {
        QApplication::setPalette(step.palette);
        // The page follows later than the widget, so it is asked again until it agrees. The canvas
        // is read after that.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageBackground() == step.page; }, 10000))
            << pageBackground().toStdString();
        // The dark canvas is 30, not the 40 of the palette that was set: the view puts its own
        // canvas colour in the Window role.
        EXPECT_EQ(view->palette().color(QPalette::Window), step.canvas);
    }
    QApplication::setPalette(light);
}

// Inside a window, as in the application, the canvas follows as well: only
// top-level widgets hear of a new application palette.
TEST_F(ContentViewTest, TheCanvasFollowsThePaletteInsideAWindow)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Given up by the unique_ptr because the layout makes the window its parent, and the window
    // then deletes it. Keeping both owners would delete the view twice. The window is local to the
    // test, so the view still goes before the fixture's members.
    ViewerContentView *view = makeView("/docs/a.pdf").release();
    layout->addWidget(view);
    window.resize(600, 400);
    window.show();
    const QPalette light = QApplication::palette();
    const QPalette dark = darkPalette();
    const struct {
        QPalette palette;
        QColor canvas;
    } steps[] = {{dark, QColor(30, 30, 30)}, {light, QColor(Qt::white)}, {dark, QColor(30, 30, 30)}};
    for (const auto &step : steps) {
        QApplication::setPalette(step.palette);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->palette().color(QPalette::Window) == step.canvas; }, 5000))
            << view->palette().color(QPalette::Window).name().toStdString();
    }
    QApplication::setPalette(light);
}

TEST(ViewerThemeTest, CanvasIsWhiteInLightAndDarkGreyInDark)
{
    // Only the Window colour is set in either palette. The canvas copies neither: a light grey of
    // 239 gives pure white, and a dark 40 gives 30.
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    EXPECT_EQ(ViewerTheme::canvas(light), QColor(Qt::white));
    EXPECT_EQ(ViewerTheme::canvas(dark), QColor(30, 30, 30));
}

} // namespace
