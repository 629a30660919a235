// Markdown as real documents write it, in the real page: line separators
// and carriage returns, link lists after an HTML comment, bare file names,
// code in list items near the top of a long file, anchors written
// self-closed. A long document is drawn in pieces, a short one whole; both
// show what the text says.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Page/ViewerBridge.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// `count` sections of filler text, numbered from `from`.
QString sections(int from, int count)
{
    QString text;
    for (int i = from; i < from + count; ++i)
        text += QStringLiteral("## Section %1\n\n%2\n\n").arg(i).arg(QStringLiteral("Filler words. ").repeated(150));
    return text;
}

QString json(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

PageDocument markdown(const QString &text)
{
    PageDocument document;
    document.type = QStringLiteral("md");
    document.content = text;
    return document;
}

const char *pieceCount = "document.querySelectorAll('.tandro-md-piece').length";

} // namespace

// A line separator before a definition, or lone carriage returns for line
// ends, once left the page blank: the document shows, its link resolved,
// short or long, drawn at once or streamed in two chunks cut inside a CR LF.
TEST(ViewerPageWrittenMarkdown, LineSeparatorsAndCarriageReturnsShowTheDocument)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const QString ending =
        QStringLiteral("See [the site].\r\r## Line\u2028separated\r\n[the site]: https://example.org/site"
                       "\r\r## Last heading\n");
    for (const QString &text : {ending, sections(0, 40) + ending}) {
        // Its line as the parser counts it: a carriage return ends a line, and CR LF is one line end.
        const QString lastLine = QString::number(text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) -
                                                 text.count(QStringLiteral("\r\n")));
        const qsizetype cut = text.indexOf(QStringLiteral("\r\n")) + 1;
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(
                QStringLiteral("%1 characters%2").arg(text.size()).arg(streamed ? ", streamed" : "").toStdString());
            ASSERT_TRUE(page.show(markdown(streamed ? text.left(cut) : text)));
            if (streamed) {
                ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(text.mid(cut), "md")));
                ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
            }
            EXPECT_EQ(
                page.read("document.querySelector('a[href=\"https://example.org/site\"]')?.textContent").toString(),
                "the site");
            EXPECT_EQ(
                page.read("[...document.querySelectorAll('.markdown-body h2')].pop().dataset.sourceLine").toString(),
                lastLine);
            EXPECT_EQ(page.read("[...document.querySelectorAll('.markdown-body h2')].pop().textContent").toString(),
                      "Last heading");
        }
    }
}

// A NEWS file refers to advisories all through and defines them in one list
// at its end, after an HTML comment: every reference is a link, drawn at
// once in pieces or streamed in chunks with the list in the last.
TEST(ViewerPageWrittenMarkdown, LinkListsAfterAnHtmlCommentResolveInALongDocument)
{
    QString text;
    QString links = QStringLiteral("<!-- Links -->\n");
    for (int i = 0; i < 185; ++i) {
        text += QStringLiteral("## Release %1\n\n- Fixes [CVE-2024-%1] in the parser; %2\n\n")
                    .arg(1000 + i)
                    .arg(QStringLiteral("more words about it. ").repeated(20));
        links += QStringLiteral("[CVE-2024-%1]: https://example.org/cve/%1\n").arg(1000 + i);
    }
    text += links;
    ASSERT_GT(text.size(), 64 * 1024);
    const char *linked = "document.querySelectorAll('.markdown-body a[href^=\"https://example.org/cve/\"]').length";
    const char *bracketed = "document.querySelector('.markdown-body').textContent.includes('[CVE-')";

    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.show(markdown(text)));
    EXPECT_GT(page.read(pieceCount).toInt(), 1);
    EXPECT_EQ(page.read(linked).toInt(), 185);
    EXPECT_FALSE(page.read(bracketed).toBool());

    const qsizetype cut = text.indexOf(QStringLiteral("<!-- Links -->"));
    ASSERT_TRUE(page.show(markdown(text.left(cut))));
    EXPECT_EQ(page.read(linked).toInt(), 0);
    ASSERT_TRUE(page.send(*ViewerBridge::appendChunkScript(text.mid(cut), "md")));
    ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
    EXPECT_EQ(page.read(linked).toInt(), 185);
    EXPECT_FALSE(page.read(bracketed).toBool());
}

// A file's name is text, not a web link a click would send to the browser.
TEST(ViewerPageWrittenMarkdown, BareFileNamesAreNoLinks)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const QString line = QStringLiteral("Read CONTRIBUTING.md, run setup.py or install.sh, see www.example.org and "
                                        "https://example.net/a, or write to me@example.com.\n\n");
    for (const QString &text : {line, sections(0, 40) + line}) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(page.show(markdown(text)));
        EXPECT_EQ(page.read("[...document.querySelectorAll('.markdown-body a')].map((a) => a.getAttribute('href'))"),
                  QJsonArray({"http://www.example.org", "https://example.net/a", "mailto:me@example.com"}));
        EXPECT_EQ(page.read("[...document.querySelectorAll('.markdown-body p')].pop().textContent").toString(),
                  line.trimmed());
    }
}

// Code with a type parameter in a list item near the top of a long file
// kept the whole file in one piece, drawn before its first screen showed.
TEST(ViewerPageWrittenMarkdown, CodeInAListItemNearTheTopLeavesTheRestInPieces)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const QString text = sections(0, 2) +
                         QStringLiteral("1. Declare the type:\n\n    ```ts\n    type Name<S extends string> = S;\n"
                                        "    ```\n\n2. Use it.\n\n") +
                         sections(2, 200);
    // The frame after the render shows only the first screen's blocks.
    const QJsonValue early = page.read(QStringLiteral("await (async () => {"
                                                      " window.__done = window.tandroViewer.render(%1, 'md', null);"
                                                      " await new Promise((r) => requestAnimationFrame(r));"
                                                      " return document.querySelectorAll('#tandro-document h2').length;"
                                                      " })()")
                                           .arg(json(text)));
    ASSERT_FALSE(page.run(QStringLiteral("await window.__done;")));
    EXPECT_LT(early.toInt(), 50);
    EXPECT_GT(page.read(pieceCount).toInt(), 10);
    EXPECT_EQ(page.read("document.querySelectorAll('#tandro-document h2').length").toInt(), 202);
    EXPECT_EQ(page.read("document.querySelector('.markdown-body ol pre code').textContent").toString(),
              "type Name<S extends string> = S;\n");
}

// `<a name="install" />` is an empty anchor: the browser would keep it open
// and hold every later block inside it in a short document, while a long
// one's pieces close it. Either way the blocks are the document's own.
TEST(ViewerPageWrittenMarkdown, SelfClosedAnchorsHoldNothing)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    const QString anchored = QStringLiteral("<a name=\"install\" />\n\n## Install\n\nRun it <a id=\"here\"/> now.\n\n");
    for (const QString &text : {anchored + sections(0, 3), sections(0, 5) + anchored + sections(5, 40)}) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(page.show(markdown(text)));
        EXPECT_EQ(page.read("[...document.querySelectorAll('.markdown-body a[name], .markdown-body a[id]')]"
                            ".map((a) => a.childNodes.length).join()")
                      .toString(),
                  "0,0");
        EXPECT_EQ(page.read("document.querySelectorAll('.markdown-body a h2, .markdown-body a p').length").toInt(), 0);
        EXPECT_EQ(page.read("document.querySelector('h2[data-source-line]').parentElement.matches("
                            "'.markdown-body, .tandro-md-piece')")
                      .toBool(),
                  true);
    }
}
