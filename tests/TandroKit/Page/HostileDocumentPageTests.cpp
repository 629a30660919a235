// Hostile, broken and extreme documents in the real page: each shows what
// can be shown, and says why the rest is not.
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Page/ViewerBridge.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ViewerPageHarness.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tandro;
using tandro::test::ViewerPageHarness;

// Mermaid checks click targets with an API this engine lacks; such diagrams
// must still draw, with the clicks inert.
TEST(HostileDocumentPage, mermaidDiagramsWithClickLinesDraw)
{
    const QStringList sources{
        QStringLiteral("flowchart LR\n  A[Start] --> B[End]\n  click A \"https://example.com\" \"tip\"\n"),
        QStringLiteral("flowchart TD\n  A --> B\n  click B href \"javascript:alert(1)\"\n  click A callback\n"),
    };
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true)});
    ASSERT_TRUE(page.load());
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(source, QStringLiteral("mmd"), std::nullopt)));
        ASSERT_TRUE(page.waitFor("!!document.querySelector('.tandro-mermaid-file img.tandro-mermaid-image') || "
                                 "!!document.querySelector('.tandro-mermaid-error')"));
        EXPECT_TRUE(page.evaluate("!!document.querySelector('.tandro-mermaid-file img.tandro-mermaid-image')").toBool())
            << page.evaluate("document.querySelector('.tandro-mermaid-error')?.textContent ?? ''")
                   .toString()
                   .toStdString();
    }
    EXPECT_FALSE(QJsonDocument(page.postedMessages()).toJson().contains("example.com"));
    EXPECT_TRUE(page.remoteRequests().isEmpty());
}

// Past the parser's nesting limit the rest of a document used to vanish:
// 10,000 nested quotes drew a blank page. The text is shown, with a note.
TEST(HostileDocumentPage, markdownTooDeepShowsItsTextAndSaysWhy)
{
    struct Case {
        const char *name;
        QString text;
    };
    const QList<Case> cases{
        {"nested quotes", QString(10000, QLatin1Char('>')) + QStringLiteral(" deep words\n\nafter the quote\n")},
        {"nested lists", QStringLiteral("- ").repeated(2000) + QStringLiteral("deep words\n\nafter the list\n")},
    };
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true), ViewerBridge::stringsScript()});
    ASSERT_TRUE(page.load());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            page.runAwaited(*ViewerBridge::awaitRenderScript(c.text, QStringLiteral("md"), QStringLiteral("md"))));
        const QString shown = page.evaluate("document.querySelector('.markdown-body').textContent").toString();
        EXPECT_TRUE(shown.contains(QStringLiteral("deep words")));
        EXPECT_TRUE(shown.contains(QStringLiteral("after the")));
        EXPECT_EQ(page.evaluate("document.querySelector('.markdown-body .tandro-render-note')?.textContent").toString(),
                  localized("viewer.ui.markdownTooDeep"));
    }
    // An ordinary nesting depth renders as Markdown, without the note.
    ASSERT_TRUE(page.runAwaited(
        *ViewerBridge::awaitRenderScript(QStringLiteral("> > quoted\n"), QStringLiteral("md"), QStringLiteral("md"))));
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.markdown-body blockquote').length").toInt(), 2);
    EXPECT_FALSE(page.evaluate("!!document.querySelector('.tandro-render-note')").toBool());
}

// A CSV of 100,000 columns drew every one (45 s, 1.4 GB); now the first
// batch is drawn at once and the rest is a click away.
TEST(HostileDocumentPage, csvColumnsAreDrawnInBatches)
{
    QStringList header;
    QStringList values;
    for (int i = 0; i < 100000; ++i) {
        header << QStringLiteral("c%1").arg(i);
        values << QString::number(i);
    }
    const QString csv =
        header.join(QLatin1Char(',')) + QLatin1Char('\n') + values.join(QLatin1Char(',')) + QStringLiteral("\n1,2\n");
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true), ViewerBridge::stringsScript()});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(csv, QStringLiteral("csv"), QStringLiteral("csv"))));
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-csv thead th').length").toInt(), 1000);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-csv tbody tr')[0].cells.length").toInt(), 1000);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-csv tbody tr')[1].cells.length").toInt(), 2);
    EXPECT_EQ(page.evaluate("document.querySelector('.tandro-csv-columns span').textContent").toString(),
              QStringLiteral("Showing the first 1,000 of 100,000 columns."));
    ASSERT_TRUE(page.click(QStringLiteral(".tandro-csv-columns button")));
    ASSERT_TRUE(page.waitFor("document.querySelectorAll('.tandro-csv thead th').length === 2000"));
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.tandro-csv thead th')[1999].textContent").toString(),
              QStringLiteral("c1999"));
    EXPECT_TRUE(
        page.evaluate("document.querySelector('.tandro-csv-columns span').textContent.includes('2,000')").toBool());

    // A narrow table shows no note.
    ASSERT_TRUE(page.runAwaited(
        *ViewerBridge::awaitRenderScript(QStringLiteral("a,b\n1,2\n"), QStringLiteral("csv"), QStringLiteral("csv"))));
    EXPECT_FALSE(page.evaluate("!!document.querySelector('#tandro-document .tandro-csv-columns')").toBool());
}

// A password-protected PDF is not a damaged one: the message says which.
TEST(HostileDocumentPage, lockedPdfSaysItIsLocked)
{
    QFile locked(test::fixturePath(QStringLiteral("pdf/locked.pdf")));
    ASSERT_TRUE(locked.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(locked.readAll().toBase64());
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true), ViewerBridge::stringsScript()});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(content, QStringLiteral("pdf"), std::nullopt)));
    ASSERT_TRUE(page.waitFor("!!document.querySelector('.tandro-pdf .tandro-media-failure')"));
    EXPECT_EQ(page.evaluate("document.querySelector('.tandro-pdf .tandro-media-failure').textContent").toString(),
              localized("viewer.image.pdfLocked"));
}

// An image the page does not show says why, truly: an in-folder image used to
// be called one "from outside the document's folder" whatever kept it out.
TEST(HostileDocumentPage, blockedImagesSayWhyTheyAreNotShown)
{
    ViewerPageHarness page({ViewerBridge::hostFeaturesScript(true, true, true), ViewerBridge::stringsScript()});
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.run(ViewerBridge::renderDocPathScript(QStringLiteral("/docs/notes/a.md"))));
    struct Case {
        const char *source;
        const char *markdownKey; // a Markdown document's (readable in-folder images arrive embedded)
        const char *htmlKey;     // a whole HTML document's (it reads no file it names)
    };
    const Case cases[] = {
        {"missing.png", "viewer.image.notEmbedded", "viewer.image.notLoadedInHtml"},
        {"./pics/../pics/not-an-image.png", "viewer.image.notEmbedded", "viewer.image.notLoadedInHtml"},
        {"/docs/notes/pics/huge.png", "viewer.image.notEmbedded", "viewer.image.notLoadedInHtml"},
        {"../secret.png", "viewer.image.blocked", "viewer.image.blocked"},
        {"pics/../../secret.png", "viewer.image.blocked", "viewer.image.blocked"},
        {"/etc/secret.png", "viewer.image.blocked", "viewer.image.blocked"},
        {"/docs/notes-other/pic.png", "viewer.image.blocked", "viewer.image.blocked"},
        {"https://example.com/pic.png", "viewer.image.blockedRemote", "viewer.image.blockedRemote"},
        {"//example.com/pic.png", "viewer.image.blockedRemote", "viewer.image.blockedRemote"},
        {"data:text/plain,x", "viewer.image.failed", "viewer.image.failed"},
    };
    // One document of each kind holds every case, one image per paragraph.
    QString images;
    for (const Case &c : cases)
        images += QStringLiteral("<p><img src=\"%1\" alt=\"x\"></p>\n\n").arg(QString::fromLatin1(c.source));
    const auto titles = [&](const QString &documentExpression) {
        return page
            .evaluate(QStringLiteral("Array.from(%1.querySelectorAll('img')).map(i => "
                                     "i.classList.contains('tandro-blocked-image') ? i.title : 'shown')")
                          .arg(documentExpression))
            .toStringList();
    };
    ASSERT_TRUE(page.runAwaited(*ViewerBridge::awaitRenderScript(QStringLiteral("before\n\n") + images,
                                                                 QStringLiteral("md"), QStringLiteral("md"))));
    const QStringList markdown = titles(QStringLiteral("document.querySelector('.markdown-body')"));
    ASSERT_TRUE(page.runAwaited(
        *ViewerBridge::awaitRenderScript(QStringLiteral("<html><body>") + images + QStringLiteral("</body></html>"),
                                         QStringLiteral("html"), std::nullopt)));
    ASSERT_TRUE(page.waitFor("!!document.querySelector('.tandro-html iframe')?.contentDocument?.querySelector('img')"));
    const QStringList html = titles(QStringLiteral("document.querySelector('.tandro-html iframe').contentDocument"));
    ASSERT_EQ(markdown.size(), std::size(cases));
    ASSERT_EQ(html.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].source);
        EXPECT_EQ(markdown[int(i)], localized(cases[i].markdownKey));
        EXPECT_EQ(html[int(i)], localized(cases[i].htmlKey));
    }
    EXPECT_TRUE(page.remoteRequests().isEmpty());
}
