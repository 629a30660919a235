// Light and dark pages in the real engine: the appearance the host tells wins
// over the desktop's preference, live, for the page's own colours, the
// Markdown and code colours and the diagrams; a view that follows the
// application's palette is told on every change.
#include "tests/TandroKit/Page/ViewerPageFixture.h"
#include "tests/support/TestSupport.h"

#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;
using ViewerBridge::Appearance;

namespace {

const char *bodyBackground = "getComputedStyle(document.body).backgroundColor";

// What the page looks like, colour by colour, in one line.
const char *colours = "[getComputedStyle(document.body).backgroundColor,"
                      " getComputedStyle(document.querySelector('.markdown-body pre')).backgroundColor,"
                      " getComputedStyle(document.querySelector('.hljs-keyword')).color,"
                      " getComputedStyle(document.querySelector('.markdown-body table tr')).backgroundColor,"
                      " getComputedStyle(document.documentElement).colorScheme].join(' | ')";

PageDocument markdown(const QString &text)
{
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    return document;
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    return dark;
}

} // namespace

TEST(ViewerPageAppearance, TheToldAppearanceColoursThePageMarkdownAndCodeAndCanChangeBack)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(markdown(QStringLiteral("# Title\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                                                  "```js\nconst a = 1;\n```\n"))));
    // Untold, the desktop's preference decides (light here: no dark flag).
    const QString light =
        QStringLiteral("rgb(255, 255, 255) | rgb(246, 248, 250) | rgb(215, 58, 73) | rgb(255, 255, 255) | light dark");
    EXPECT_EQ(page.read(colours).toString(), light);

    // The dark background is the window's canvas grey; the rest follows.
    const QString dark =
        QStringLiteral("rgb(30, 30, 30) | rgb(40, 40, 40) | rgb(255, 123, 114) | rgb(30, 30, 30) | dark");
    const struct {
        Appearance told;
        QString expected;
    } steps[] = {
        {Appearance::dark, dark},
        {Appearance::light, light.chopped(QStringLiteral("light dark").size()) + QStringLiteral("light")},
        {Appearance::dark, dark},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(page.send(ViewerBridge::appearanceScript(step.told)));
        EXPECT_EQ(page.read(colours).toString(), step.expected) << int(step.told);
    }
}

// An HTML document owns its canvas: white around its frame in the dark
// appearance too, while the page's other documents turn dark.
TEST(ViewerPageAppearance, AnHtmlDocumentKeepsItsWhiteCanvasWhenDark)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.send(ViewerBridge::appearanceScript(Appearance::dark)));
    PageDocument html;
    html.content = QStringLiteral("<html><body><h1>Page</h1><p>Text.</p></body></html>");
    html.type = QStringLiteral("html");
    html.lang = QStringLiteral("xml");
    ASSERT_TRUE(page.show(html));
    EXPECT_EQ(page.read(bodyBackground).toString(), "rgb(255, 255, 255)");
    ASSERT_TRUE(page.show(markdown(QStringLiteral("# Notes\n"))));
    EXPECT_EQ(page.read(bodyBackground).toString(), "rgb(30, 30, 30)");
}

// A page told its appearance at start-up shows it from its first frame, not
// only once its script runs: a new tab after the desktop turned dark must not
// flash white. Measured as soon as the page's style sheet has loaded, which
// may be a frame before the page's own script runs.
TEST(ViewerPageAppearance, APageToldAtStartUpIsInItsAppearanceBeforeItsScriptRuns)
{
    const QString probe =
        QStringLiteral("document.addEventListener('load', (event) => { if (event.target.localName !== 'link') return;"
                       " window.tandroEarly = [getComputedStyle(document.documentElement).backgroundColor,"
                       " getComputedStyle(document.documentElement).colorScheme, !!(window.tandroViewer &&"
                       " window.tandroViewer.isReady)].join(' | '); }, true);");
    for (const Appearance told : {Appearance::dark, Appearance::light}) {
        ViewerPageFixture page({ViewerBridge::appearanceScript(told), probe});
        ASSERT_TRUE(page.load());
        EXPECT_EQ(page.read("window.tandroEarly").toString().toStdString(),
                  told == Appearance::dark ? "rgb(30, 30, 30) | dark | false" : "rgb(255, 255, 255) | light | false");
    }
}

TEST(ViewerPageAppearance, DiagramsAreDrawnAgainForTheNewAppearance)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(markdown(QStringLiteral("# Flow\n\n```mermaid\ngraph TD\n  A[Start] --> B[End]\n```\n"))));
    // The light theme fills nodes with its pale violet; the dark one does not.
    const QString drawing = QStringLiteral(
        "(() => { const box = document.querySelector('.tandro-mermaid');"
        " const img = box && box.querySelector('img.tandro-mermaid-image');"
        " if (!img || !box.classList.contains('tandro-mermaid-drawn')) return 'pending';"
        " return decodeURIComponent(img.src).toLowerCase().includes('#ececff') ? 'light' : 'dark'; })()");
    ASSERT_TRUE(waitUntil([&] { return page.read(drawing).toString() != QStringLiteral("pending"); }));
    EXPECT_EQ(page.read(drawing).toString(), "light");
    for (const Appearance told : {Appearance::dark, Appearance::light}) {
        const QString wanted = told == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        ASSERT_TRUE(page.send(ViewerBridge::appearanceScript(told)));
        EXPECT_TRUE(waitUntil([&] { return page.read(drawing).toString() == wanted; })) << wanted.toStdString();
        // Still the one diagram, with its source kept for the next change.
        EXPECT_EQ(page.read("document.querySelectorAll('.tandro-mermaid img').length").toInt(), 1);
    }
}

TEST(ViewerPageAppearance, APageFollowingThePaletteTurnsDarkAndBackWhileShownAndLoadsInTheCurrentOne)
{
    ViewerPageFixture page;
    // Inside a window, as in the application: a child view hears nothing of
    // the palette itself when its own palette does not change.
    QWidget window;
    page.surface().webView()->setParent(&window);
    window.resize(800, 600);
    window.show();
    page.surface().followApplicationPalette();
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(markdown(QStringLiteral("# Notes\n\nSome text.\n"))));
    EXPECT_EQ(page.read(bodyBackground).toString(), "rgb(255, 255, 255)");

    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkPalette());
    EXPECT_TRUE(waitUntil([&] { return page.read(bodyBackground).toString() == "rgb(30, 30, 30)"; }))
        << page.read(bodyBackground).toString().toStdString();

    // A page loaded while dark (a reload, a return from a direct document)
    // starts dark.
    ASSERT_FALSE(page.run(QStringLiteral("window.tandroOldPage = true;")));
    page.surface().loadLocalFile(TandroKitResources::viewerPagePath(), TandroKitResources::viewerDirectory());
    ASSERT_TRUE(waitUntil([&] {
        return page.read("!window.tandroOldPage && !!(window.tandroViewer && window.tandroViewer.isReady)").toBool();
    }));
    EXPECT_EQ(page.read(bodyBackground).toString(), "rgb(30, 30, 30)");
    EXPECT_EQ(page.read("document.documentElement.getAttribute('data-tandro-appearance')").toString(), "dark");

    QApplication::setPalette(light);
    EXPECT_TRUE(waitUntil([&] { return page.read(bodyBackground).toString() == "rgb(255, 255, 255)"; }))
        << page.read(bodyBackground).toString().toStdString();
}

// Pictures for looking at, taken only when TANDRO_PAGE_SHOTS names a folder:
// each kind of page light, dark, and light again after the switch.
TEST(ViewerPageAppearance, ShotsLightDarkAndBack)
{
    const QString folder = qEnvironmentVariable("TANDRO_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "screenshots only";
    const auto read = [](const QString &path) {
        QFile file(fixturePath(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    };
    QString csv = QStringLiteral("id,name,amount,note\n");
    for (int i = 1; i <= 300; ++i)
        csv += QStringLiteral("%1,name %1,%2,note %1\n").arg(i).arg(i * -13);
    struct Shot {
        const char *name;
        PageDocument document;
        const char *after; // script run once shown (scrolling)
    };
    PageDocument md = markdown(read(QStringLiteral("viewer-page/document.md")));
    PageDocument table;
    table.content = csv;
    table.type = QStringLiteral("csv");
    PageDocument code;
    code.content = read(QStringLiteral("viewer-diff/calc.c"));
    code.lang = QStringLiteral("c");
    code.source = true;
    PageDocument diff = code;
    diff.diffText = read(QStringLiteral("viewer-diff/calc.c.patch"));
    diff.path = QStringLiteral("/work/repo/calc.c");
    PageDocument sideBySide = diff;
    sideBySide.sideBySide = true;
    PageDocument html;
    html.content = read(QStringLiteral("viewer-page/page.html"));
    html.type = QStringLiteral("html");
    html.lang = QStringLiteral("xml");
    PageDocument svg;
    svg.content = read(QStringLiteral("viewer-page/picture.svg"));
    svg.type = QStringLiteral("svg");
    svg.lang = QStringLiteral("xml");
    const Shot shots[] = {
        {"markdown", md, ""},
        {"csv", table, "document.querySelector('tr[data-source-line=\"120\"]').scrollIntoView();"},
        {"code", code,
         "window.tandroViewer.toggleBarMode('search'); const field = document.querySelector('.tfind-input');"
         " field.value = 'int'; field.dispatchEvent(new Event('input'));"},
        {"headings", md,
         "window.tandroViewer.setJumpAvailability(['heading']); window.tandroViewer.toggleBarMode('heading');"},
        {"diff-inline", diff, ""},
        {"change-blocks", diff,
         "window.tandroViewer.setJumpAvailability(['changeBlock']); window.tandroViewer.toggleBarMode('changeBlock');"},
        {"diff-side-by-side", sideBySide, ""},
        {"html", html, ""},
        {"svg", svg, ""},
    };
    for (const Shot &shot : shots) {
        ViewerPageFixture page({}, QSize(1000, 700));
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.show(shot.document));
        ASSERT_FALSE(page.run(QString::fromLatin1(shot.after) +
                              "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"));
        const struct {
            Appearance told;
            const char *suffix;
        } steps[] = {{Appearance::light, "light"}, {Appearance::dark, "dark"}, {Appearance::light, "light-again"}};
        for (const auto &step : steps) {
            ASSERT_TRUE(page.send(ViewerBridge::appearanceScript(step.told)));
            page.settle(1200); // diagrams drawn again
            page.grab().save(QStringLiteral("%1/appearance-%2-%3.png").arg(folder, shot.name, step.suffix));
        }
    }
}
