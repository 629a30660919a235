// What a page keeps of the documents it showed before: after renders that
// replace a long document (diagrams drawn and waiting, code waiting for its
// colours, a search marked in it), a full collection leaves nothing of the
// earlier documents alive. Memory that only grows until the engine collects
// is measured by bench_render_pipeline; this catches what is held for good.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandro;
using namespace tandro::test;

namespace {

// Long enough to be rendered in pieces, with a diagram in its first screen
// (drawn) and one far below (still waiting to come near the view).
QString longMarkdown(int revision)
{
    QString text =
        QStringLiteral("# Revision %1\n\n```mermaid\ngraph LR\n  A[Start] --> B[Done]\n```\n\n").arg(revision);
    for (int i = 1; i <= 400; ++i) {
        text += QStringLiteral("## Section %1\n\nA paragraph with *emphasis*, `code` and a word to find.\n\n"
                               "| a | b |\n|---|---|\n| %1 | two |\n\n```cpp\nint f%1() { return %1; }\n```\n\n")
                    .arg(i);
        if (i == 300)
            text += QStringLiteral("```mermaid\ngraph TD\n  C --> D\n```\n\n");
    }
    return text;
}

PageDocument markdown(const QString &text)
{
    PageDocument document;
    document.content = text;
    document.type = QStringLiteral("md");
    document.path = QStringLiteral("/work/notes.md");
    return document;
}

// Remembers the elements `selectors` match, weakly, under `group`. Each gets
// a property of its own, so the engine cannot drop its script object while
// the element itself lives on.
QString probe(const QString &group, const QStringList &selectors)
{
    QString script = QStringLiteral("window.__probes = window.__probes || {};"
                                    " const list = (window.__probes['%1'] = window.__probes['%1'] || []);")
                         .arg(group);
    for (const QString &selector : selectors) {
        script += QStringLiteral("for (const el of [document.querySelector(\"%1\")].filter(Boolean)) {"
                                 " el.tandroProbe = true; list.push([\"%1\", new WeakRef(el)]); }")
                      .arg(selector);
    }
    return script;
}

// The selectors of the elements of `group` still alive.
std::vector<std::string> alive(ViewerPageFixture &page, const QString &group)
{
    std::vector<std::string> names;
    const QJsonArray array =
        page.read(QStringLiteral("(window.__probes['%1'] || []).filter(([, ref]) => ref.deref()).map(([name]) => name)")
                      .arg(group))
            .toArray();
    for (const QJsonValue &name : array)
        names.push_back(name.toString().toStdString());
    return names;
}

} // namespace

TEST(ViewerPageRetention, RepeatedRendersLetGoOfEveryEarlierDocument)
{
    ViewerPageFixture page;
    ASSERT_TRUE(page.load());
    ASSERT_TRUE(page.read("typeof gc === 'function'").toBool()) << "the engine runs without --expose-gc";

    ASSERT_TRUE(page.show(markdown(QStringLiteral("# Chart\n\n```mermaid\ngraph LR\n  X --> Y\n```\n"))));
    ASSERT_TRUE(page.read("!!document.querySelector('.tandro-mermaid-drawn img')").toBool());
    ASSERT_FALSE(page.run(
        probe(QStringLiteral("old"), {QStringLiteral(".tandro-mermaid"), QStringLiteral(".tandro-mermaid-image")})));

    ASSERT_TRUE(page.show(markdown(longMarkdown(1))));
    const QStringList parts{
        QStringLiteral("article.markdown-body"),
        QStringLiteral("h2"),
        QStringLiteral(".tandro-table-scroll table"),
        QStringLiteral(".tandro-mermaid.tandro-mermaid-drawn"),
        QStringLiteral(".tandro-mermaid-image"),
        QStringLiteral(".tandro-mermaid:not(.tandro-mermaid-drawn)"),
        QStringLiteral(".tandro-md-piece"),
        QStringLiteral(".tandro-md-piece:last-child"),
        QStringLiteral("pre.tandro-highlight-pending"),
    };
    ASSERT_EQ(page.read(QStringLiteral("[%1].filter((s) => !document.querySelector(s))")
                            .arg(QStringLiteral("\"") + parts.join(QStringLiteral("\", \"")) + QStringLiteral("\"")))
                  .toArray(),
              QJsonArray{});
    // A search marks matches in the document the next render replaces.
    ASSERT_TRUE(page.send(ViewerJumpBridge::toggleBarModeScript(QStringLiteral("search"))));
    ASSERT_FALSE(page.run(QStringLiteral("const input = document.querySelector('.tbar-search .tfind-input');"
                                         " input.value = 'word'; input.dispatchEvent(new Event('input'));")));
    ASSERT_TRUE(page.read("!!document.querySelector('#tandro-document mark.tfind-match')").toBool());
    ASSERT_FALSE(page.run(probe(QStringLiteral("old"), parts + QStringList{QStringLiteral("mark.tfind-match")})));

    for (int revision = 2; revision <= 3; ++revision)
        ASSERT_TRUE(page.show(markdown(longMarkdown(revision))));
    // The document on screen stays, which shows the probes hold nothing themselves.
    ASSERT_FALSE(page.run(probe(QStringLiteral("current"), parts)));

    // Weak references are cleared after the task that made or read them ends.
    ASSERT_FALSE(page.run(QStringLiteral("gc();")));
    page.settle(50);
    ASSERT_FALSE(page.run(QStringLiteral("gc();")));
    EXPECT_EQ(alive(page, QStringLiteral("old")), std::vector<std::string>{});
    EXPECT_EQ(alive(page, QStringLiteral("current")).size(), size_t(parts.size()));
}

// A long document replaced by a new text (the file reloaded as it is edited)
// is out of the page, and can be collected, by the time the new one is whole:
// the new one's build then collects it. Let go only after that build, it
// stayed uncollected with nothing left to allocate, and a page reloaded again
// and again held two documents. Rendered and source views alike.
TEST(ViewerPageRetention, ADocumentReplacedByANewTextIsLetGoBeforeTheNewOneIsWhole)
{
    for (const bool source : {false, true}) {
        SCOPED_TRACE(source ? "source view" : "rendered view");
        ViewerPageFixture page;
        ASSERT_TRUE(page.load());
        ASSERT_TRUE(page.read("typeof gc === 'function'").toBool()) << "the engine runs without --expose-gc";
        // Past the length below which an old document is simply removed.
        const QString tail = QStringLiteral("A paragraph of the long tail, with words to lay out.\n\n").repeated(6000);
        PageDocument first = markdown(longMarkdown(1) + tail);
        first.source = source;
        ASSERT_GT(first.content.size(), 256 * 1024) << "long enough to leave rather than be removed at once";
        ASSERT_TRUE(page.show(first));
        ASSERT_FALSE(
            page.run(QStringLiteral("window.__old = new WeakRef(document.getElementById('tandro-document'));")));

        PageDocument next = markdown(longMarkdown(2) + tail);
        next.source = source;
        // Looked at on the frame the new document is whole and painted.
        ASSERT_FALSE(page.run(
            *ViewerBridge::renderScript(next.content, QStringLiteral("md"),
                                        source ? std::optional<QString>(QStringLiteral("markdown")) : std::nullopt) +
            QStringLiteral(" while (window.tandroViewer.lastRenderTimings().painted === null)"
                           "   await new Promise((r) => requestAnimationFrame(r));"
                           " window.__leaving = document.querySelectorAll('.tandro-leaving').length;")));
        EXPECT_EQ(page.read(QStringLiteral("window.__leaving")).toInt(), 0) << "the old document left the page";
        // Nothing holds it once the page is idle. (A slice of the old build
        // still queued on a busy machine may hold it until that slice runs,
        // so this is not asked on the frame above.) The weak reference is not
        // read in the task of the collection that may clear it.
        EXPECT_FALSE(page.run(QStringLiteral("await window.tandroViewer.whenSettled();")));
        EXPECT_TRUE(page.read(QStringLiteral("document.body.textContent.includes('Revision 2')")).toBool());
        ASSERT_FALSE(page.run(QStringLiteral("gc();")));
        page.settle(50);
        ASSERT_FALSE(page.run(QStringLiteral("gc(); window.__oldAlive = !!window.__old.deref();")));
        EXPECT_FALSE(page.read(QStringLiteral("window.__oldAlive")).toBool()) << "and nothing holds it";
    }
}
