// A long Markdown file comes to the page in chunks: the first is rendered,
// the others appended as they are read. Once all are in, the page must show
// what the whole text renders to: one footnote list at the end, numbered over
// the whole document, and every reference linked to its definition, whichever
// chunk either is in.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// Sections of filler text, `body(i)` after each; `from` numbers the first.
QString sections(int from, int count, const std::function<QString(int)> &body)
{
    QString text;
    for (int i = from; i < from + count; ++i)
        text += QStringLiteral("## Section %1\n\n%2\n\n%3\n\n")
                    .arg(i)
                    .arg(QStringLiteral("Filler words for a paragraph of the section. ").repeated(12))
                    .arg(body(i));
    return text;
}

// The document's HTML with the boxes of a long document's pieces taken away:
// a whole render and a streamed one cut the text at other places. Code is
// taken as plain text: a long document colours its code when it comes near
// the view, appended text at once.
const char *shownHtml = "(() => { const article = document.querySelector('.markdown-body').cloneNode(true);"
                        " for (const box of article.querySelectorAll('.tandro-md-piece'))"
                        " box.replaceWith(...box.childNodes);"
                        " for (const pre of article.querySelectorAll('pre.tandro-fence')) {"
                        "   pre.classList.remove('tandro-highlight-pending'); pre.removeAttribute('data-tandro-lang');"
                        "   const code = pre.querySelector('code'); code.textContent = code.textContent; }"
                        " return article.innerHTML; })()";

// Where two texts part, with some text around it.
std::string firstDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 120);
    return QStringLiteral("at %1:\n  %2\nvs\n  %3").arg(i).arg(a.mid(from, 240), b.mid(from, 240)).toStdString();
}

PageDocument markdown(const QString &text)
{
    PageDocument document;
    document.type = QStringLiteral("md");
    document.content = text;
    return document;
}

// What the page shows for Markdown `text` given whole; empty where it failed.
QString wholeHtml(const QString &text)
{
    ViewerPageFixture whole;
    if (!whole.load() || !whole.show(markdown(text)))
        return {};
    return whole.read(shownHtml).toString();
}

const char *headingCount = "document.querySelectorAll('#tandro-document h2').length";

// `text` in chunks as the load pipeline reads it: a first of about `first`
// characters, then of about `size`, each ending after a line feed.
QStringList chunksOf(const QString &text, qsizetype first, qsizetype size)
{
    QStringList chunks;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end =
            text.indexOf(QLatin1Char('\n'), std::min(start + (chunks.isEmpty() ? first : size), text.size() - 1)) + 1;
        chunks << text.mid(start, (end > 0 ? end : text.size()) - start);
        start = end > 0 ? end : text.size();
    }
    return chunks;
}

// Counts in `window.__redrawn` the articles taken away: a document drawn
// again whole.
const char *countRedraws = "window.__redrawn = 0; new MutationObserver((records) => { for (const r of records)"
                           " for (const n of r.removedNodes) if (n.nodeType === 1 && (n.tagName === 'ARTICLE'"
                           " || n.querySelector('article'))) window.__redrawn++; })"
                           ".observe(document.body, { childList: true, subtree: true });";

// Chunks that come while more is to come, of which the page keeps some back.
struct HeldCase {
    const char *name;
    QStringList chunks;
    bool lastSaysComplete; // else the host stops saying more is to come
    int redrawn;           // articles taken away: whole text drawn again
};

// The chunks of `heldCase` between its first and last, back to back, each
// after word that more is to come.
QString middleChunks(const HeldCase &heldCase)
{
    QString sent;
    for (qsizetype i = 1; i + 1 < heldCase.chunks.size(); ++i)
        sent += ViewerBridge::truncatedScript(true, 100, false) +
                *ViewerBridge::appendChunkScript(heldCase.chunks[i], "md");
    return sent;
}

// Sends the last chunk of `heldCase` and checks that the page, once settled,
// shows what the whole text shows, drawn again as often as the case says.
void sendLastAndExpectWhole(ViewerPageFixture &streamed, const HeldCase &heldCase)
{
    ASSERT_TRUE(streamed.send(ViewerBridge::truncatedScript(!heldCase.lastSaysComplete, 100, false) +
                              *ViewerBridge::appendChunkScript(heldCase.chunks.last(), "md")));
    ASSERT_FALSE(streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
    streamed.settle(50);
    EXPECT_EQ(streamed.read("window.__redrawn").toInt(), heldCase.redrawn);
    // Drawn whole on a page of its own once this one is settled.
    const QString expected = wholeHtml(heldCase.chunks.join(QString()));
    ASSERT_FALSE(expected.isEmpty());
    const QString shown = streamed.read(shownHtml).toString();
    EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
}

// Clears the search (its marks are no part of the text) and checks that
// the page shows what `text` shows whole.
void expectWholeOnceSearchIsCleared(ViewerPageFixture &page, const QString &text)
{
    ASSERT_FALSE(page.run(QStringLiteral("const input = document.querySelector('.tfind-input');"
                                         " input.value = ''; input.dispatchEvent(new Event('input'));")));
    page.settle(50);
    const QString expected = wholeHtml(text);
    ASSERT_FALSE(expected.isEmpty());
    const QString shown = page.read(shownHtml).toString();
    EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
}

QString json(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

struct StreamCase {
    const char *name;
    QStringList chunks;
};

// `text` in chunks that end after each of `after`, in order, and the rest.
QStringList cut(const QString &text, const QStringList &after)
{
    QStringList chunks;
    qsizetype start = 0;
    for (const QString &marker : after) {
        const qsizetype end = text.indexOf(marker, start) + marker.size();
        chunks << text.mid(start, end - start);
        start = end;
    }
    chunks << text.mid(start);
    return chunks;
}

} // namespace

TEST(ViewerPageStreamedMarkdown, AppendedChunksShowWhatTheWholeTextShows)
{
    const auto note = [](int i) { return QStringLiteral("A note[^n%1] and one inline^[Inline *%1*.]").arg(i); };
    const auto definition = [](int i) { return QStringLiteral("[^n%1]: Note **%1**.").arg(i); };
    const std::vector<StreamCase> cases = {
        // Each note defined beside its reference; later chunks refer to
        // notes and a link reference of the first as well as to their own.
        {"notes defined beside their references",
         {QStringLiteral("# Streamed\n\nSee [home] and the first note[^n0].\n\n[home]: https://example.org/home\n\n") +
              sections(0, 400, [&](int i) { return note(i) + QStringLiteral("\n\n") + definition(i); }),
          sections(400, 20,
                   [&](int i) {
                       return note(i) + QStringLiteral(", again [^n%1], [home].\n\n").arg(i - 100) + definition(i);
                   }),
          sections(420, 20, [&](int i) { return note(i) + QStringLiteral(" [^n3]\n\n") + definition(i); })}},
        // Definitions in the last chunk for references all through the
        // text, as converters write them.
        {"notes and references defined in the last chunk",
         {QStringLiteral("# Streamed\n\nSee [far], [Far away][far] and [The  Other\nPlace].\n\n") +
              sections(0, 400, [&](int i) { return note(i); }),
          sections(400, 20, [&](int i) { return note(i); }),
          sections(420, 5, [&](int i) { return note(i); }) + definition(0) + QStringLiteral("\n") +
              [&] {
                  QString all;
                  for (int i = 1; i < 425; ++i)
                      all += definition(i) + QStringLiteral("\n");
                  return all;
              }() +
              QStringLiteral("\n[far]: https://example.org/far \"Far\"\n[the other place]: https://example.org/o\n")}},
        // A first chunk short enough to be rendered whole.
        {"a short first chunk",
         {QStringLiteral("# Short\n\nA note[^a] and [link].\n\n[^a]: First.\n\n[link]: https://example.org/l\n\n"),
          QStringLiteral("## More\n\nAgain[^a], a new one[^b], [link].\n\n[^b]: Second.\n\n"),
          QStringLiteral("## Last\n\nA third[^c] and inline^[Fourth.]\n\n[^c]: Third.\n")}},
    };
    for (const StreamCase &streamCase : cases) {
        SCOPED_TRACE(streamCase.name);
        const QString expected = wholeHtml(streamCase.chunks.join(QString()));
        ASSERT_FALSE(expected.isEmpty());
        PageDocument document;
        document.type = QStringLiteral("md");

        // The worker writes the later pieces of a long first chunk, which the
        // page then never parsed: the page's slices wait for its first pieces
        // (their next task is held back until then), so it does whatever the
        // machine's load.
        ViewerPageFixture streamed;
        ASSERT_TRUE(streamed.load());
        ASSERT_FALSE(streamed.run(QStringLiteral(
            "window.__pieces = 0; window.__held = [];"
            " const post = MessagePort.prototype.postMessage;"
            " MessagePort.prototype.postMessage = function (...args) {"
            "   if (!window.__worker || window.__pieces >= 3) return post.apply(this, args);"
            "   window.__held.push(() => post.apply(this, args)); };"
            " const Real = window.Worker;"
            " window.Worker = class extends Real { constructor(url, options) {"
            "   super(url, options); window.__worker = true;"
            "   this.addEventListener('message', () => {"
            "     if (++window.__pieces >= 3) for (const send of window.__held.splice(0)) send(); }); } };")));
        document.content = streamCase.chunks.first();
        ASSERT_TRUE(streamed.show(document));
        if (document.content.size() > 64 * 1024) {
            EXPECT_GT(streamed.read("window.__pieces").toInt(), 2);
        }
        int scrolled = 0;
        for (qsizetype i = 1; i < streamCase.chunks.size(); ++i) {
            // The reader is part way down when the next chunk comes, and stays there.
            // Every frame until the chunk is in shows the text before it at
            // least, where the reader was.
            scrolled = streamed.read("(scrollTo(0, 1500), Math.round(scrollY))").toInt();
            const int headings = streamed.read(headingCount).toInt();
            ASSERT_FALSE(
                streamed.run(QStringLiteral("window.__least = { headings: Infinity, top: Infinity, bottom: -Infinity };"
                                            " window.__sampling = true;"
                                            " (function sample() { const least = window.__least;"
                                            " least.headings = Math.min(least.headings, %1);"
                                            " least.top = Math.min(least.top, Math.round(scrollY));"
                                            " least.bottom = Math.max(least.bottom, Math.round(scrollY));"
                                            " if (window.__sampling) requestAnimationFrame(sample); })();")
                                 .arg(QLatin1String(headingCount))));
            ASSERT_TRUE(streamed.send(*ViewerBridge::appendChunkScript(streamCase.chunks[i], "md")));
            ASSERT_FALSE(streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
            streamed.settle(50);
            const QJsonValue least = streamed.read("(window.__sampling = false, window.__least)");
            EXPECT_GE(least[QStringLiteral("headings")].toInt(), headings);
            EXPECT_EQ(least[QStringLiteral("top")].toInt(), scrolled);
            EXPECT_EQ(least[QStringLiteral("bottom")].toInt(), scrolled);
        }
        const QString shown = streamed.read(shownHtml).toString();
        EXPECT_EQ(shown.count(QStringLiteral("<section class=\"footnotes\">")), 1);
        EXPECT_GT(shown.indexOf(QStringLiteral("<section class=\"footnotes\">")),
                  shown.lastIndexOf(QStringLiteral("<h2")));
        EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
        EXPECT_EQ(streamed.read("Math.round(scrollY)").toInt(), scrolled);
        if (const QString shots = qEnvironmentVariable("TANDRO_PAGE_SHOTS"); !shots.isEmpty()) {
            ASSERT_FALSE(streamed.run(
                QStringLiteral("document.querySelector('.footnotes').scrollIntoView(); scrollBy(0, -150);")));
            streamed.settle(150);
            streamed.grab().save(shots +
                                 QStringLiteral("/markdown-streamed-notes-%1.png").arg(&streamCase - cases.data()));
        }
    }
}

// The load pipeline cuts a long file at any line: inside fenced code (blank
// lines and all), a paragraph, a list, a table, or in the middle of a line
// too long to follow. Each chunk goes on with the block the text before it
// ended in, and the page shows what the whole text shows.
TEST(ViewerPageStreamedMarkdown, ChunksCutInsideABlockShowWhatTheWholeTextShows)
{
    const QString filler = sections(0, 150, [](int i) { return QStringLiteral("- item %1\n- item %1 again").arg(i); });
    const QString blocks =
        QStringLiteral("## Blocks\n\nA paragraph that runs\nover three lines of\nsource text.\n\n"
                       "```cpp\nint a = 1;\n\nint b = 2;\n```\n\nText after the code.\n\n"
                       "- one\n- two\n- three\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n"
                       "## Heading before a cut\n\nA line too long to follow that the reader cuts in its middle.\n\n"
                       "~~~\nfenced with tildes\n~~~\n\n> a quote\n> going on\n\nThe end.\n");
    // Cut after the text that each marker ends.
    const QStringList cutsAfter = {QStringLiteral("A paragraph that runs\nover"),
                                   QStringLiteral("int a = 1;\n"),
                                   QStringLiteral("int a = 1;\n\n"),
                                   QStringLiteral("- two\n"),
                                   QStringLiteral("| 1 | 2 |\n"),
                                   QStringLiteral("## Heading before a cut\n"),
                                   QStringLiteral("too long to follow"),
                                   QStringLiteral("fenced with tildes\n"),
                                   QStringLiteral("> a quote\n")};
    // Blocks too long to draw again are continued: the chunk's rows, items
    // or lines join the block shown.
    QString longBlocks = QStringLiteral("# Long\n\n| id | name | amount |\n|:--|---|--:|\n");
    for (int i = 0; i < 4000; ++i)
        longBlocks += QStringLiteral("| %1 | name %1 | %2 |\n").arg(i).arg(i * 7);
    longBlocks += QStringLiteral("\n");
    for (int i = 0; i < 4000; ++i)
        longBlocks += QStringLiteral("%1. item %1 with *some* text\n").arg(i + 1);
    longBlocks += QStringLiteral("\n```cpp\n");
    for (int i = 0; i < 4000; ++i)
        longBlocks += QStringLiteral("int line%1 = %1; // a line of code\n").arg(i);
    longBlocks += QStringLiteral("```\n\nThe end.\n");
    const std::vector<StreamCase> cases = {
        {"a short first chunk", cut(blocks, cutsAfter)},
        {"long blocks cut in their middle",
         cut(longBlocks,
             {QStringLiteral("| 2999 | name 2999 | 20993 |\n"), QStringLiteral("3000. item 3000 with *some* text\n"),
              QStringLiteral("int line2999 = 2999; // a line of code\n")})},
        {"a long first chunk", cut(filler + blocks, cutsAfter)},
        // Raw HTML or a footnote in the block drawn again: the whole text is
        // drawn again.
        {"raw HTML at the cut",
         cut(QStringLiteral("# Raw\n\n<div>\nraw\nmore\n</div>\n\nText.\n"), {QStringLiteral("<div>\nraw\n")})},
        {"a footnote at the cut",
         cut(QStringLiteral("# Notes\n\n[^a]: The note.\n\nA note[^a] in a paragraph\nthat goes on.\n"),
             {QStringLiteral("in a paragraph\n")})},
    };
    for (const StreamCase &streamCase : cases) {
        SCOPED_TRACE(streamCase.name);
        const QString expected = wholeHtml(streamCase.chunks.join(QString()));
        ASSERT_FALSE(expected.isEmpty());
        PageDocument document;
        document.type = QStringLiteral("md");

        ViewerPageFixture streamed;
        ASSERT_TRUE(streamed.load());
        document.content = streamCase.chunks.first();
        ASSERT_TRUE(streamed.show(document));
        for (qsizetype i = 1; i < streamCase.chunks.size(); ++i) {
            ASSERT_TRUE(streamed.send(*ViewerBridge::appendChunkScript(streamCase.chunks[i], "md")));
            ASSERT_FALSE(streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        }
        const QString shown = streamed.read(shownHtml).toString();
        EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
    }
}

// Many READMEs joined into one long document, streamed in chunks: badges
// and links by reference with labels the parts share, raw HTML, code that
// holds brackets, link texts that name labels a later part defines. A chunk
// has the whole text drawn again only where text before it has a reference
// that the chunk's definitions resolve (the fourth part's guide, defined by
// the 151st); every other chunk is drawn on its own, and the whole shows
// what the whole text shows.
TEST(ViewerPageStreamedMarkdown, JoinedReadmesAreRedrawnWholeOnlyWhereAChunkResolvesEarlierText)
{
    const QStringList words = {"contributing", "license", "changelog", "options", "api", "docs", "examples", "faq"};
    QString text;
    for (int i = 0; i < 300; ++i) {
        const QString word = words.at(i % words.size());
        text += QStringLiteral(
                    "# package-%1\n\n"
                    "[![npm version][npm-image]][npm-url] [![build][ci-image]][ci-url] "
                    "[![Downloads][downloads-image]][downloads-url]\n\n"
                    "<p align=\"center\">\n  <img src=\"logo-%1.png\" width=\"200\">\n</p>\n\n"
                    "A package that does thing %1, with a [link](https://example.org/%1) and `code`.\n\n"
                    "## Installation\n\n```sh\nnpm install package-%1\n```\n\n"
                    "## Usage\n\n```js\nconst p = require('package-%1');\np.run(list[0], { [key]: value });\n```\n\n"
                    "Read the [Options](#options), [API](api.md), [Docs](docs/), [FAQ](faq.md), [Examples](examples/) "
                    "and [Changelog](CHANGELOG.md), the [Contributing](CONTRIBUTING.md) guide and the "
                    "[License](LICENSE).\n\n"
                    "## Options\n\n- `option` [boolean]: does a thing.\n- `other` [string]: names it.\n\n"
                    "| Option | Default |\n|---|---|\n| a | 1 |\n| b | 2 |\n\n")
                    .arg(i);
        if (i == 3)
            text += QStringLiteral("See [the guide][guide] for more.\n\n");
        if (i == 150)
            text += QStringLiteral("[guide]: https://example.org/guide\n\n");
        // Each word is a label from a part of its own on, the first named by
        // link texts long before.
        if (i >= 100 + 20 * words.indexOf(word))
            text += QStringLiteral("More in the [%1] pages.\n\n[%1]: https://example.org/%2/%1\n\n").arg(word).arg(i);
        text += QStringLiteral("## License\n\nMIT\n\n"
                               "[npm-image]: https://img.shields.io/npm/v/package-%1.svg\n"
                               "[npm-url]: https://npmjs.org/package/package-%1\n"
                               "[ci-image]: https://ci.example.org/%1.svg\n[ci-url]: https://ci.example.org/%1\n"
                               "[downloads-image]: https://img.shields.io/npm/dm/package-%1.svg\n"
                               "[downloads-url]: https://npmjs.org/package/package-%1\n\n")
                    .arg(i);
    }
    // A first chunk of about 64 KB (drawn in pieces), then chunks of about 16 KB.
    const QStringList chunks = chunksOf(text, 64 * 1024, 16 * 1024);
    ASSERT_GT(chunks.size(), 8);
    const QString expected = wholeHtml(text);
    ASSERT_FALSE(expected.isEmpty());

    ViewerPageFixture streamed;
    ASSERT_TRUE(streamed.load());
    const PageDocument document = markdown(chunks.first());
    ASSERT_TRUE(streamed.show(document));
    std::vector<qsizetype> redrawn;
    for (qsizetype i = 1; i < chunks.size(); ++i) {
        ASSERT_FALSE(streamed.run(QStringLiteral("document.querySelector('.markdown-body').__kept = true;")));
        ASSERT_TRUE(streamed.send(*ViewerBridge::appendChunkScript(chunks[i], "md")));
        ASSERT_FALSE(streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        if (!streamed.read("!!document.querySelector('.markdown-body').__kept").toBool())
            redrawn.push_back(i);
    }
    const auto guide = std::find_if(chunks.begin(), chunks.end(),
                                    [](const QString &chunk) { return chunk.contains(QStringLiteral("[guide]:")); });
    EXPECT_EQ(redrawn, std::vector<qsizetype>{guide - chunks.begin()}) << "of " << chunks.size() - 1 << " appends";
    const QString shown = streamed.read(shownHtml).toString();
    EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
}

// Release notes of three projects joined, each defining its links in a list
// at its end, streamed back to back: three chunks resolve earlier text, and
// the whole text is drawn again once, after the last of them, not once for
// each. Until then the chunks wait, and the end shows what the whole shows.
TEST(ViewerPageStreamedMarkdown, ChunksResolvingEarlierTextOneAfterAnotherHaveItDrawnAgainOnce)
{
    QString text;
    for (int project = 1; project <= 3; ++project) {
        QString links;
        text += QStringLiteral("# Project %1\n\n").arg(project);
        for (int release = 1; release <= 120; ++release) {
            text += QStringLiteral("## [%1.%2.0]\n\n- Fixes [#%1%2] and [CVE-%1-%2], with words enough to fill "
                                   "a line of the list.\n- Adds `value<T>` to the *parser*.\n\n")
                        .arg(project)
                        .arg(release);
            links += QStringLiteral("[%1.%2.0]: https://example.org/p%1/%2\n[#%1%2]: https://example.org/p%1/i%2\n"
                                    "[CVE-%1-%2]: https://example.org/cve/%1-%2\n")
                         .arg(project)
                         .arg(release);
        }
        text += QStringLiteral("<!-- Links -->\n") + links + QStringLiteral("\n");
    }
    const QStringList chunks = chunksOf(text, 24 * 1024, 8 * 1024);
    ASSERT_GT(chunks.size(), 6);
    const QString expected = wholeHtml(text);
    ASSERT_FALSE(expected.isEmpty());

    ViewerPageFixture streamed;
    ASSERT_TRUE(streamed.load());
    const PageDocument document = markdown(chunks.first());
    // A document drawn again takes the shown article away, in place or with
    // the root that holds it; appends take away blocks, not articles.
    ASSERT_FALSE(streamed.run(QLatin1String(countRedraws)));
    // Read at the top, the document is drawn again as a new one (its first
    // screen at once); read further down, in place where the reader is.
    for (const int scrolled : {0, 2000}) {
        SCOPED_TRACE(scrolled);
        ASSERT_TRUE(streamed.show(document));
        // The document shown before leaves the page two frames after.
        ASSERT_FALSE(streamed.run(QStringLiteral("await new Promise((r) => requestAnimationFrame(() =>"
                                                 " requestAnimationFrame(() => setTimeout(r, 0))));"
                                                 " document.scrollingElement.scrollTop = %1;"
                                                 " window.__redrawn = 0;")
                                      .arg(scrolled)));
        for (qsizetype i = 1; i < chunks.size(); ++i)
            ASSERT_TRUE(streamed.send(*ViewerBridge::appendChunkScript(chunks[i], "md")));
        ASSERT_FALSE(
            streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();"
                                        " await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)));")));
        EXPECT_EQ(streamed.read("window.__redrawn").toInt(), 1);
        EXPECT_EQ(streamed.read("document.scrollingElement.scrollTop").toInt(), scrolled);
        const QString shown = streamed.read(shownHtml).toString();
        EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
    }
}

// The host says with each chunk whether more is to come. A chunk that comes
// while more is to come, its place far below the reader, is drawn with the
// chunks after it once the host says the text is complete (or no chunk has
// come for a moment): what it refers to may be defined later, and nobody
// sees it meanwhile. A reader near the end has each chunk drawn as it comes.
TEST(ViewerPageStreamedMarkdown, ChunksFarBelowTheReaderAreDrawnOnceTheTextIsComplete)
{
    const auto filler = [](int from, int count) {
        return sections(from, count, [](int i) { return QStringLiteral("- item %1\n- item %1 again").arg(i); });
    };
    const std::vector<HeldCase> cases = {
        // Nothing earlier text misses: the chunks kept back are appended in one step.
        {"chunks defining nothing earlier text missed",
         {QStringLiteral("# Notes\n\nSee [home].\n\n[home]: https://example.org/home\n\n") + filler(0, 300),
          filler(300, 10) + QStringLiteral("A [home] link in a paragraph\nthat"),
          QStringLiteral(" goes on.\n\n") + filler(310, 10), filler(320, 10)},
         true,
         0},
        // A definition in the last chunk for a reference in the first, drawn,
        // and in the second, kept back: the whole text is drawn again, once.
        {"a definition in the third chunk for links in the first and second",
         {QStringLiteral("# Notes\n\nSee [later].\n\n") + filler(0, 300),
          filler(300, 10) + QStringLiteral("Also [later] and [Later][later].\n\n"),
          filler(310, 10) + QStringLiteral("[later]: https://example.org/later\n")},
         true,
         1},
        // A definition in the last chunk for a link only in the second,
        // which was kept back: drawn with it, nothing drawn again.
        {"a definition in the third chunk for a link in the second",
         {QStringLiteral("# Notes\n\n") + filler(0, 300), filler(300, 10) + QStringLiteral("Also [later].\n\n"),
          filler(310, 10) + QStringLiteral("[later]: https://example.org/later\n")},
         true,
         0},
        // Blocks that go on from one chunk into the next: the text kept back
        // is drawn as one chunk after what is shown, its lines counted on.
        {"a fence opened in a chunk kept back and closed in the last",
         {QStringLiteral("# Notes\n\n") + filler(0, 300),
          filler(300, 10) + QStringLiteral("```js\nconst a = '[later]';\n"),
          QStringLiteral("const b = 2;\n```\n\n") + filler(310, 10)},
         true,
         0},
        {"a fence opened in the chunk shown and closed in one kept back",
         {QStringLiteral("# Notes\n\n") + filler(0, 300) + QStringLiteral("~~~\nfirst line\n"),
          QStringLiteral("second line\n~~~\n\n") + filler(300, 10), filler(310, 10)},
         true,
         0},
        {"a list shown going on in a chunk kept back",
         {QStringLiteral("# Notes\n\n") + filler(0, 300) + QStringLiteral("- one\n- two\n"),
          QStringLiteral("- three\n\n  still three\n- four\n\n") + filler(300, 10), filler(310, 10)},
         true,
         0},
        // More kept back than is appended in one step: the whole text is
        // drawn, the runs of definitions in it read ahead while it came.
        {"more kept back than one step, its definitions read ahead",
         {QStringLiteral("# Notes\n\nSee [later], [Other] and [last].\n\n") + filler(0, 300),
          filler(300, 1000) + QStringLiteral("[later]: https://example.org/later\n[other]: https://example.org/o\n\n"),
          filler(1300, 1000) + QStringLiteral("[later]: https://example.org/not-first\n\n") + filler(2300, 100),
          filler(2400, 100) + QStringLiteral("[last]: https://example.org/last\n")},
         true,
         1},
        // The host's last word was that more is to come: drawn once it is quiet.
        {"no word that the text is complete",
         {QStringLiteral("# Notes\n\n") + filler(0, 300), filler(300, 10), filler(310, 10)},
         false,
         0},
    };
    for (const HeldCase &streamCase : cases) {
        SCOPED_TRACE(streamCase.name);
        ViewerPageFixture streamed;
        ASSERT_TRUE(streamed.load());
        PageDocument document = markdown(streamCase.chunks.first());
        document.truncated = true;
        document.lineCount = 100;
        ASSERT_TRUE(streamed.show(document));
        ASSERT_FALSE(streamed.run(QLatin1String(countRedraws)));
        const int headings = streamed.read(headingCount).toInt();
        // The chunks before the last come back to back, as the host sends
        // what it read ahead (a pause would have them drawn).
        ASSERT_TRUE(streamed.send(middleChunks(streamCase)));
        EXPECT_EQ(streamed.read(headingCount).toInt(), headings) << "drawn as they came";
        // A moment before the last, as a reader delivers it: the page reads
        // ahead meanwhile.
        streamed.settle(150);
        sendLastAndExpectWhole(streamed, streamCase);
    }

    // Read at the end, each chunk is drawn as it comes. The first text is
    // drawn down to its end once the reader comes near where it stops.
    ViewerPageFixture streamed;
    ASSERT_TRUE(streamed.load());
    PageDocument document = markdown(QStringLiteral("# Notes\n\n") + filler(0, 300));
    document.truncated = true;
    document.lineCount = 100;
    ASSERT_TRUE(streamed.show(document));
    const int drawn = streamed.read(headingCount).toInt();
    EXPECT_LT(drawn, 300);
    // Drawing starts with the scroll, without waiting for the host to be
    // quiet; it goes on in slices.
    ASSERT_FALSE(
        streamed.run(QStringLiteral("document.scrollingElement.scrollTop = 1e9;"
                                    " await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));")));
    EXPECT_GT(streamed.read(headingCount).toInt(), drawn);
    ASSERT_FALSE(streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();"
                                             " document.scrollingElement.scrollTop = 1e9;")));
    const int headings = streamed.read(headingCount).toInt();
    EXPECT_EQ(headings, 300);
    ASSERT_TRUE(streamed.send(ViewerBridge::truncatedScript(true, 100, false) +
                              *ViewerBridge::appendChunkScript(filler(300, 10), "md")));
    EXPECT_EQ(streamed.read(headingCount).toInt(), headings + 10);
}

// The host sends its chunks right after the render, without waiting for it:
// they come while the first text still fills in. They are kept back with
// what it keeps back and drawn after it; once more is kept back than is
// appended in one step, the whole text is drawn.
TEST(ViewerPageStreamedMarkdown, ChunksThatComeWhileTheFirstTextFillsInAreDrawnAfterIt)
{
    const auto filler = [](int from, int count) {
        return sections(from, count, [](int i) { return QStringLiteral("- item %1 ([#%1])").arg(i); });
    };
    const std::vector<HeldCase> cases = {
        {"a little more, then word that the text is complete",
         {QStringLiteral("# Notes\n\n[#1]: https://example.org/1\n\n") + filler(0, 300), filler(300, 10),
          filler(310, 10) + QStringLiteral("A list going on\n- in the last chunk\n")},
         true,
         0},
        {"a little more, then no word",
         {QStringLiteral("# Notes\n\n") + filler(0, 300), filler(300, 10) + QStringLiteral("```\nopen [#301]\n"),
          QStringLiteral("```\n\n") + filler(310, 10)},
         false,
         0},
        // Definitions in the last chunk for links in the first.
        {"more than one step, its definitions at the end",
         {QStringLiteral("# Notes\n\n") + filler(0, 300), filler(300, 1000), filler(1300, 1000),
          QStringLiteral("[#5]: https://example.org/5\n[#1500]: https://example.org/1500\n")},
         true,
         1},
    };
    for (const HeldCase &streamCase : cases) {
        SCOPED_TRACE(streamCase.name);
        ViewerPageFixture streamed;
        ASSERT_TRUE(streamed.load());
        ASSERT_FALSE(streamed.run(QLatin1String(countRedraws)));
        ASSERT_TRUE(streamed.send(ViewerBridge::truncatedScript(true, 100, false) +
                                  *ViewerBridge::renderScript(streamCase.chunks.first(), "md", std::nullopt, 1) +
                                  middleChunks(streamCase)));
        // The last a moment later: time enough for the first text to fill in
        // had it gone on.
        streamed.settle(300);
        sendLastAndExpectWhole(streamed, streamCase);
    }
}

// Before the whole text is drawn again the page may wait for the worker's
// reading of its definitions; a chunk that comes in that wait is drawn with
// the text, not dropped by the render that follows.
TEST(ViewerPageStreamedMarkdown, AChunkThatComesWhileTheWholeTextWaitsToBeDrawnIsKept)
{
    const auto filler = [](int from, int count) {
        return sections(from, count, [](int i) { return QStringLiteral("- item %1\n- item %1 again").arg(i); });
    };
    const QStringList chunks = {
        QStringLiteral("# Notes\n\nSee [later], [Other] and [last].\n\n") + filler(0, 300),
        filler(300, 1000) + QStringLiteral("[later]: https://example.org/later\n[other]: https://example.org/o\n\n"),
        filler(1300, 1000) + QStringLiteral("Late line\n\n") + filler(2300, 100),
        filler(2400, 100) + QStringLiteral("[last]: https://example.org/last\n"),
    };
    ViewerPageFixture streamed;
    ASSERT_TRUE(streamed.load());
    PageDocument document = markdown(chunks.first());
    document.truncated = true;
    document.lineCount = 100;
    ASSERT_TRUE(streamed.show(document));
    // The worker never answers its reading ahead, so the page waits its
    // longest before drawing the whole text; the last chunk comes then.
    const QString last =
        ViewerBridge::truncatedScript(false, 100, false) + *ViewerBridge::appendChunkScript(chunks.last(), "md");
    ASSERT_FALSE(streamed.run(QStringLiteral("const post = Worker.prototype.postMessage;"
                                             " Worker.prototype.postMessage = function (message, ...more) {"
                                             "   if (message && message.prepare !== undefined) return;"
                                             "   return post.call(this, message, ...more); };"
                                             " const later = window.setTimeout;"
                                             " window.setTimeout = function (callback, ms, ...more) {"
                                             "   if (ms === 300 && !window.__lastSent) {"
                                             "     window.__lastSent = true; later(() => { %1 }, 0); }"
                                             "   return later.call(this, callback, ms, ...more); };")
                                  .arg(last)));
    ASSERT_TRUE(streamed.send(
        ViewerBridge::truncatedScript(true, 100, false) + *ViewerBridge::appendChunkScript(chunks[1], "md") +
        ViewerBridge::truncatedScript(true, 100, false) + *ViewerBridge::appendChunkScript(chunks[2], "md")));
    // Quiet: the page draws what it kept back, the whole text.
    streamed.settle(1500);
    ASSERT_TRUE(streamed.read("window.__lastSent === true").toBool());
    ASSERT_FALSE(streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
    streamed.settle(50);
    const QString expected = wholeHtml(chunks.join(QString()));
    ASSERT_FALSE(expected.isEmpty());
    const QString shown = streamed.read(shownHtml).toString();
    EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
}

// Printing just after a long text came, while the page still holds its rest
// back, prints the whole text all the same: the print waits for it as a
// search does.
TEST(ViewerPageStreamedMarkdown, PrintingWhileTheRestIsHeldBackPrintsTheWholeText)
{
    const int count = 300;
    const QString text = QStringLiteral("# Notes\n\n") +
                         sections(0, count, [](int i) { return QStringLiteral("- item %1\n- item %1 again").arg(i); });
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.send(ViewerBridge::truncatedScript(true, 100, false)));
    const QJsonValue shown =
        page.read(QStringLiteral("(async () => { await window.tandroViewer.render(%1, 'md', null); return %2; })()")
                      .arg(json(text), QLatin1String(headingCount)));
    ASSERT_LT(shown.toInt(), count / 2) << "the rest is held back";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    std::optional<bool> printed;
    page.surface().printToPdf(pdf, [&](bool ok) { printed = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed.has_value(); }, 60000));
    ASSERT_TRUE(*printed);
    EXPECT_EQ(page.read(headingCount).toInt(), count) << "drawn whole before it was printed";
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every section is a heading and two items: about 18 to a page.
    const qsizetype pages =
        QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)")));
    EXPECT_GT(pages, count / 40) << pages << " pages";
}

// A long first text while the host says more is to come is drawn a few
// screens down; the rest waits for the chunks after it. What asks for the
// whole text meanwhile still sees it: a search, a line reveal and the
// heading bar asked for before the rest is drawn reach the last section, and
// without a further chunk the page ends as the whole text renders.
TEST(ViewerPageStreamedMarkdown, ALongFirstTextWhileMoreIsToComeIsDrawnAFewScreensDown)
{
    const int count = 300;
    const QString text =
        QStringLiteral("# Notes\n\nSee [last].\n\n") +
        sections(0, count, [](int i) { return QStringLiteral("- item %1\n- item %1 again").arg(i); }) +
        QStringLiteral("## Final section\n\nUniqueTailWord here.\n\n[last]: https://example.org/last\n");
    const int tailLine = int(text.left(text.indexOf(QStringLiteral("UniqueTailWord"))).count(QLatin1Char('\n'))) + 1;
    const QString renderAndAsk =
        QStringLiteral("await (async () => { await window.tandroViewer.render(%1, 'md', null);"
                       " await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));"
                       " const shown = %2;"
                       " %3 return shown; })()")
            .arg(json(text), QLatin1String(headingCount));

    {
        SCOPED_TRACE("search and line reveal");
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search")) +
                              ViewerBridge::truncatedScript(true, 100, false)));
        const QJsonValue shown = page.read(
            renderAndAsk.arg(QStringLiteral("const input = document.querySelector('.tfind-input');"
                                            " input.value = 'UniqueTailWord'; input.dispatchEvent(new Event('input'));"
                                            " window.tandroViewer.revealLine('r1', %1);")
                                 .arg(tailLine)));
        // The render is done with only the first screens drawn.
        EXPECT_GT(shown.toInt(), 0);
        EXPECT_LT(shown.toInt(), count / 2);
        ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        page.settle(100);
        EXPECT_EQ(page.read(headingCount).toInt(), count + 1);
        EXPECT_EQ(page.read("document.querySelector('.tfind-status').textContent").toString(), "1 of 1");
        EXPECT_TRUE(page.read("(() => { const r = document.querySelector('mark.tfind-match').getBoundingClientRect();"
                              " return r.top >= 0 && r.bottom <= innerHeight; })()")
                        .toBool());
        // The reference defined at the end links.
        EXPECT_EQ(page.read("document.querySelector('a[href=\"https://example.org/last\"]')?.textContent").toString(),
                  "last");
    }
    {
        SCOPED_TRACE("heading bar, then the page as the whole text renders");
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_FALSE(page.run(QLatin1String(countRedraws)));
        ASSERT_TRUE(page.send(ViewerJumpBridge::jumpAvailabilityScript({QStringLiteral("heading")}) +
                              ViewerBridge::truncatedScript(true, 100, false)));
        const QJsonValue listed = page.read(renderAndAsk.arg(QStringLiteral(
            "window.tandroViewer.toggleBarMode('heading');"
            " if (![...document.querySelectorAll('.tjump-item')].some((e) => e.textContent.includes('Final section')))"
            " return -1;")));
        EXPECT_GT(listed.toInt(), 0) << "the heading bar lists the last heading";
        EXPECT_LT(listed.toInt(), count / 2);
        // Chosen before it is drawn: the jump goes there once it is.
        ASSERT_FALSE(page.run(QStringLiteral(
            "[...document.querySelectorAll('.tjump-item')].find((e) => e.textContent.includes('Final section'))"
            ".click();")));
        ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        page.settle(50);
        EXPECT_TRUE(
            page.read("(() => { const h = [...document.querySelectorAll('h2')].find((e) =>"
                      " e.textContent === 'Final section'); if (!h) return false;"
                      " const r = h.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()")
                .toBool())
            << "at " << page.read("scrollY").toDouble();
        // The heading's brief highlight is no part of the text drawn.
        ASSERT_FALSE(page.run(QStringLiteral(
            "document.querySelectorAll('.tandro-revealed').forEach((e) => {"
            " e.classList.remove('tandro-revealed'); if (!e.classList.length) e.removeAttribute('class'); });")));
        // The rest is appended: the first screens stay.
        EXPECT_EQ(page.read("window.__redrawn").toInt(), 0);
        const QString expected = wholeHtml(text);
        ASSERT_FALSE(expected.isEmpty());
        const QString shown = page.read(shownHtml).toString();
        EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
    }
    {
        SCOPED_TRACE("a place further down to go back to");
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.send(ViewerBridge::restoreScrollPositionScript(20000) +
                              ViewerBridge::truncatedScript(true, 100, false)));
        const QJsonValue top =
            page.read(renderAndAsk.arg(QStringLiteral("return document.scrollingElement.scrollTop;")));
        EXPECT_NEAR(top.toDouble(), 20000, 1);
    }
}

// The text a long first text keeps back is drawn a slice at a time, a task
// each, so no frame waits for all of it: cut inside a long fence and a long
// list, it still ends as the whole text renders. A search typed and a chunk
// that comes between two slices wait for the last; a slice that defines a
// label text drawn before it used has the whole text drawn again.
TEST(ViewerPageStreamedMarkdown, TextKeptBackIsDrawnInSlicesThatEndAsTheWholeText)
{
    const auto filler = [](int from, int count) {
        return sections(from, count, [](int i) { return QStringLiteral("- item %1 ([#%1])").arg(i); });
    };
    QString fence = QStringLiteral("```js\n");
    QString list;
    for (int i = 0; i < 3000; ++i) {
        fence += QStringLiteral("const line%1 = '[#%1]';\n").arg(i);
        list += QStringLiteral("- entry %1 of the long list\n").arg(i);
    }
    fence += QStringLiteral("```\n\n");
    const QString first = QStringLiteral("# Notes\n\n[#7]: https://example.org/7\n\n") + filler(0, 60) + fence + list +
                          QStringLiteral("\n") + filler(60, 60) +
                          QStringLiteral("## Final section\n\nUniqueTailWord here, see [tail].\n\n"
                                         "[tail]: https://example.org/tail\n");
    const QString more = filler(120, 10);
    // Counts the tasks in which the article's text grew; the first of them
    // types a search and brings a further chunk.
    const QString countSteps =
        QStringLiteral("window.__steps = 0; let shown = document.querySelector('.markdown-body').textContent.length;"
                       " new MutationObserver(() => { const length = document.querySelector('.markdown-body')"
                       " .textContent.length; if (length === shown) return; shown = length;"
                       " if (++window.__steps > 1) return;"
                       " const input = document.querySelector('.tfind-input');"
                       " input.value = 'UniqueTailWord'; input.dispatchEvent(new Event('input'));"
                       " %1 %2 }).observe(document.getElementById('tandro-document'),"
                       " { childList: true, subtree: true, characterData: true });")
            .arg(ViewerBridge::truncatedScript(true, 100, false), *ViewerBridge::appendChunkScript(more, "md"));
    {
        SCOPED_TRACE("kept back by the first text");
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_FALSE(page.run(QLatin1String(countRedraws)));
        ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
        PageDocument document = markdown(first);
        document.truncated = true;
        document.lineCount = 100;
        ASSERT_TRUE(page.show(document));
        EXPECT_LT(page.read(headingCount).toInt(), 60);
        ASSERT_FALSE(page.run(countSteps));
        ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        page.settle(50);
        // A slice is a few tens of kilobytes: the held text takes several;
        // the chunk that came meanwhile one more.
        EXPECT_GE(page.read("window.__steps").toInt(), 5);
        EXPECT_EQ(page.read("window.__redrawn").toInt(), 0);
        EXPECT_EQ(page.read("document.querySelector('.tfind-status').textContent").toString(), "1 of 1");
        expectWholeOnceSearchIsCleared(page, first + more);
    }
    {
        SCOPED_TRACE("a chunk kept back that defines what it used slices before");
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
        PageDocument document = markdown(QStringLiteral("# Notes\n\n") + filler(0, 20));
        document.truncated = true;
        document.lineCount = 100;
        ASSERT_TRUE(page.show(document));
        ASSERT_FALSE(page.run(QLatin1String(countRedraws)));
        const QString kept = QStringLiteral("See [late] here.\n\n") + filler(20, 200) + fence +
                             QStringLiteral("[late]: https://example.org/late\n");
        const QString last = filler(220, 10) + QStringLiteral("UniqueTailWord\n");
        ASSERT_TRUE(
            page.send(ViewerBridge::truncatedScript(true, 100, false) + *ViewerBridge::appendChunkScript(kept, "md")));
        ASSERT_FALSE(page.run(countSteps));
        ASSERT_TRUE(
            page.send(ViewerBridge::truncatedScript(false, 100, false) + *ViewerBridge::appendChunkScript(last, "md")));
        ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        page.settle(50);
        // Drawn again once; the chunk that came meanwhile after it.
        EXPECT_EQ(page.read("window.__redrawn").toInt(), 1);
        EXPECT_EQ(page.read("document.querySelector('.tfind-status').textContent").toString(), "1 of 1");
        expectWholeOnceSearchIsCleared(page, document.content + kept + last + more);
        EXPECT_EQ(page.read("document.querySelector('a[href=\"https://example.org/late\"]')?.textContent").toString(),
                  "late");
    }
}

// Blocks longer than the page draws again with a chunk, cut inside: each
// ends as the whole text renders, whether its chunks are streamed or its
// text is kept back and drawn in slices. A chunk goes on with the block it
// starts in, whatever the block holds: raw HTML, items with paragraphs,
// code and nested lists, a list that turns loose, lazy lines, a quote, a
// paragraph a late underline makes a heading, a table it ends.
TEST(ViewerPageStreamedMarkdown, ChunksInsideLongBlocksOfEveryKindShowWhatTheWholeTextShows)
{
    // A block of `count` parts, `part(i)` each.
    const auto block = [](int count, const std::function<QString(int)> &part) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += part(i);
        return text;
    };
    struct LongCase {
        const char *name;
        QString text;
        QStringList cutsAfter; // the chunks end after these, in order
    };
    const std::vector<LongCase> cases = {
        {"an HTML block",
         QStringLiteral("<pre>\n") +
             block(5000, [](int i) { return QStringLiteral("line <b>%1</b> &amp;\n\n").arg(i); }) +
             QStringLiteral("</pre>\n\n- after\n"),
         {QStringLiteral("line <b>3500</b> &amp;\n"), QStringLiteral("line <b>4500</b> &am")}},
        {"list items with paragraphs, indented code and nested lists",
         block(1200,
               [](int i) {
                   return QStringLiteral("- item %1\n\n  going on %1\n\n      indented code %1\n\n  - nested %1\n"
                                         "  - nested again %1\n\n")
                       .arg(i);
               }) +
             QStringLiteral("After.\n"),
         {QStringLiteral("- item 900\n\n"), QStringLiteral("indented co"), QStringLiteral("  - nested 1100\n")}},
        {"a fence inside a list item",
         block(2000,
               [](int i) { return QStringLiteral("- item %1\n  ```js\n  code(%1);\n  more(%1);\n  ```\n").arg(i); }) +
             QStringLiteral("\nAfter.\n"),
         {QStringLiteral("  code(1500);\n"), QStringLiteral("  more(1700);\n  ``"),
          QStringLiteral("  ```\n- item 1900\n")}},
        {"a tight list made loose",
         block(6000, [](int i) { return QStringLiteral("- tight item %1\n").arg(i); }) +
             QStringLiteral("\n- loose now\n- and after\n"),
         {QStringLiteral("- tight item 5000\n"), QStringLiteral("- tight item 5999\n\n")}},
        {"a loose list going on",
         block(5000, [](int i) { return QStringLiteral("- loose item %1\n\n").arg(i); }) +
             QStringLiteral("- tight after\n- and after\n"),
         {QStringLiteral("- loose item 4000\n"), QStringLiteral("- loose item 4999\n\n- tight")}},
        {"an ordered list with lazy lines",
         block(3500, [](int i) { return QStringLiteral("%1. item %1\nlazy line %1\n").arg(i + 1); }),
         {QStringLiteral("2888. item 2888\n"), QStringLiteral("3000. item 3000\nlazy li")}},
        {"a quote holding a list",
         block(5000, [](int i) { return QStringLiteral("> - quoted item %1\n").arg(i); }) +
             QStringLiteral("\nAfter.\n"),
         {QStringLiteral("> - quoted item 4000\n"), QStringLiteral("> - quoted item 4500\n>")}},
        {"a setext underline after a long paragraph",
         block(3000, [](int i) { return QStringLiteral("words of a long paragraph %1\n").arg(i); }) +
             QStringLiteral("===\n\nAfter.\n"),
         {QStringLiteral("paragraph 2999\n")}},
        {"a table, cut in a row and after its closing blank line",
         QStringLiteral("| id | name |\n|---|:--|\n") +
             block(6000, [](int i) { return QStringLiteral("| %1 | name %1 |\n").arg(i); }) +
             QStringLiteral("\n- after the table\n- more\n"),
         {QStringLiteral("| 5000 | na"), QStringLiteral("| 5999 | name 5999 |\n\n")}},
        {"fenced code, cut where a line may close it",
         QStringLiteral("```\n") + block(7000, [](int i) { return QStringLiteral("code line %1\n").arg(i); }) +
             QStringLiteral("```\nAfter.\n"),
         {QStringLiteral("code line 5000\nco"), QStringLiteral("code line 6999\n``")}},
    };
    const QString intro = QStringLiteral("# Long blocks\n\nA paragraph first.\n\n");
    for (const LongCase &longCase : cases) {
        SCOPED_TRACE(longCase.name);
        {
            SCOPED_TRACE("streamed");
            const QString text = intro + longCase.text;
            const QStringList chunks = cut(text, longCase.cutsAfter);
            ASSERT_EQ(chunks.size(), longCase.cutsAfter.size() + 1);
            for (qsizetype i = 1; i < chunks.size(); ++i)
                ASSERT_GT(text.indexOf(chunks[i]) - text.indexOf(longCase.text), 64 * 1024) << "a cut inside the block";
            const QString expected = wholeHtml(text);
            ASSERT_FALSE(expected.isEmpty());
            ViewerPageFixture streamed;
            ASSERT_TRUE(streamed.load());
            ASSERT_TRUE(streamed.show(markdown(chunks.first())));
            for (qsizetype i = 1; i < chunks.size(); ++i) {
                ASSERT_TRUE(streamed.send(*ViewerBridge::appendChunkScript(chunks[i], "md")));
                ASSERT_FALSE(streamed.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
            }
            streamed.settle(50);
            const QString shown = streamed.read(shownHtml).toString();
            EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
        }
        {
            // Sections first, so the text kept back starts before the block
            // and its slices cut the block where their lengths end.
            SCOPED_TRACE("kept back and drawn in slices");
            const QString text =
                intro + sections(0, 60, [](int i) { return QStringLiteral("Text %1.").arg(i); }) + longCase.text;
            const QString expected = wholeHtml(text);
            ASSERT_FALSE(expected.isEmpty());
            ViewerPageFixture page;
            ASSERT_TRUE(page.load());
            PageDocument document = markdown(text);
            document.truncated = true;
            document.lineCount = 100;
            ASSERT_TRUE(page.show(document));
            ASSERT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
            page.settle(50);
            const QString shown = page.read(shownHtml).toString();
            EXPECT_TRUE(shown == expected) << firstDifference(shown, expected);
        }
    }
}
