// Links and history in the document area: the page's link targets are
// resolved, a click opens the file (found among the tracked files when it is
// not where the link points), a missing target raises the alert, and the
// history steps back.
#include "tandro/Document/DocumentArea.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/WebViewProxy.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaceStack.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/ViewerContentView.h"

#include "tests/support/InMemoryServices.h"
#include "tests/tandro/Git/GitTestRepository.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using tandro::test::GitScratch;

namespace {

QString pageScript(DocumentArea &window, const QString &script)
{
    const QPointer<QWebEngineView> view = window.documentCommands().surfaces().web().webView();
    auto *page = view ? qobject_cast<ViewerWebPage *>(view->page()) : nullptr;
    if (!page)
        return {};
    std::optional<QString> text;
    page->callScript(script, [&](const ScriptCallResult &result) { text = result.value.toString(); });
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return text.has_value(); }, 5000);
    return text.value_or(QString());
}

// A window of its own, kept by the test.
void present(DocumentArea &window)
{
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(900, 600);
    window.show();
}

} // namespace

TEST(DocumentAreaLinks, LinksResolveOpenAndGoBack)
{
    GitScratch scratch;
    scratch.makeRepository("repo", {{"README.md", "# Read me\n\n[guide](guide.md) and [gone](gone.md) and "
                                                  "[web](https://example.com)\n"},
                                    {"docs/guide.md", "# Guide\n"}});
    const test::InMemoryServices shared;

    const QString readme = pathKey(scratch.path("repo/README.md"));
    const QString guide = pathKey(scratch.path("repo/docs/guide.md"));
    DocumentArea window(readme, shared.services);
    present(window);

    // The page asks for its local link targets and marks what was found.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return pageScript(window, "const a = document.querySelectorAll('a'); return a.length === 3 && "
                                      "a[0].classList.contains('tandro-resolved') && "
                                      "a[1].classList.contains('tandro-unresolved') ? a[0].title : ''") == guide;
        },
        15000));

    // A right click on the web link in the page: its menu, with the two
    // items that need a file on disk disabled.
    const QStringList box = pageScript(window, "const r = document.querySelectorAll('a')[2].getBoundingClientRect(); "
                                               "return Math.round(r.x + 4) + ',' + Math.round(r.y + r.height / 2)")
                                .split(',');
    ASSERT_EQ(box.size(), 2);
    QWidget *pageWidget = window.documentCommands().surfaces().web().webView()->focusProxy();
    ASSERT_NE(pageWidget, nullptr);
    const QPoint linkPoint(box[0].toInt(), box[1].toInt());
    QTest::mouseMove(pageWidget, linkPoint);
    QTest::mouseClick(pageWidget, Qt::RightButton, Qt::NoModifier, linkPoint);
    QMenu *menu = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000));
    QStringList disabled;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && !action->isEnabled())
            disabled << action->text();
    }
    EXPECT_EQ(disabled, QStringList({"Show in File Manager", "Copy Relative Path"}));
    const QString shots = qEnvironmentVariable("TANDRO_DOCUMENT_SHOTS");
    if (!shots.isEmpty()) {
        QTest::qWait(500);
        QDir().mkpath(shots);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/link-menu.png"));
    }
    menu->close();

    ViewerRenderer &renderer = window.contentView().surfaceStack().webView().renderer();
    emit renderer.referenceActivated("guide.md", OpenDisposition::currentTab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.store().pendingPath() == guide; }, 5000));
    EXPECT_EQ(window.history().entries().size(), 2);

    window.navigateHistory(-1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.store().pendingPath() == readme; }, 5000));
    window.navigateHistory(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.store().pendingPath() == guide; }, 5000));
    window.navigateHistory(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.store().pendingPath() == readme; }, 5000));

    emit renderer.referenceActivated("gone.md", OpenDisposition::currentTab);
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = window.findChild<QMessageBox *>()) != nullptr; }, 5000));
    EXPECT_EQ(alert->informativeText(), pathKey(scratch.path("repo/gone.md")));
    alert->close();
    EXPECT_EQ(window.store().pendingPath(), readme);
}

// A link to a heading of another file opens the file at that heading, as a
// link inside one document scrolls to it; Back returns to the link's file.
TEST(DocumentAreaLinks, ALinkWithAFragmentOpensAtItsHeading)
{
    QString readmeText = QStringLiteral("# Read me\n\n");
    QString guideText = QStringLiteral("# Guide\n\n");
    for (int i = 0; i < 60; ++i) {
        readmeText += QStringLiteral("Paragraph %1.\n\n").arg(i);
        guideText += QStringLiteral("Guide paragraph %1.\n\n").arg(i);
    }
    readmeText += QStringLiteral("[usage](guide.md#usage)\n\n");
    for (int i = 0; i < 30; ++i)
        readmeText += QStringLiteral("More %1.\n\n").arg(i);
    guideText += QStringLiteral("## Usage\n\nHow to use it.\n\n");
    for (int i = 0; i < 60; ++i)
        guideText += QStringLiteral("Usage paragraph %1.\n\n").arg(i);
    GitScratch scratch;
    scratch.makeRepository("repo", {{"README.md", readmeText.toUtf8()}, {"docs/guide.md", guideText.toUtf8()}});
    const test::InMemoryServices shared;
    const QString readme = pathKey(scratch.path("repo/README.md"));
    const QString guide = pathKey(scratch.path("repo/docs/guide.md"));
    DocumentArea window(readme, shared.services);
    present(window);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pageScript(window, "return String(document.querySelectorAll('a.tandro-resolved').length)") == "1";
        },
        15000));
    // Scrolled down to the link, as the reader was when clicking it.
    const QString linkAtTop = "const a = document.querySelector('a'); a.scrollIntoView({block: 'start'}); "
                              "return String(Math.round(document.scrollingElement.scrollTop))";
    const double linkPosition = pageScript(window, linkAtTop).toDouble();
    ASSERT_GT(linkPosition, 500);

    ViewerRenderer &renderer = window.contentView().surfaceStack().webView().renderer();
    emit renderer.referenceActivated("guide.md#usage", OpenDisposition::currentTab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.store().pendingPath() == guide; }, 5000));
    const QString headingTop = "const h = document.getElementById('user-content-usage'); "
                               "return h ? String(Math.round(h.getBoundingClientRect().top)) : 'none'";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return qAbs(pageScript(window, headingTop).toDouble()) <= 2 && pageScript(window, headingTop) != "none";
        },
        10000))
        << pageScript(window, headingTop).toStdString();
    if (const QString shots = qEnvironmentVariable("TANDRO_DOCUMENT_SHOTS"); !shots.isEmpty()) {
        QTest::qWait(300);
        QDir().mkpath(shots);
        window.grab().save(shots + QStringLiteral("/link-to-heading.png"));
    }

    // Back: the link's file where the reader left it, the link at the top of
    // the view. Blocks the reader never came near have no height of their
    // own yet, so the scroll offset itself may differ from before.
    window.navigateHistory(-1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.store().pendingPath() == readme; }, 5000));
    const QString linkTop = "const a = document.querySelector('a.tandro-resolved'); "
                            "return a ? String(Math.round(a.getBoundingClientRect().top)) : 'none'";
    const auto linkAtTheTop = [&] {
        const QString top = pageScript(window, linkTop);
        return top != "none" && !top.isEmpty() && qAbs(top.toDouble()) <= 2;
    };
    EXPECT_TRUE(QTest::qWaitFor(linkAtTheTop, 10000)) << pageScript(window, linkTop).toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(linkAtTheTop()) << pageScript(window, linkTop).toStdString();
    if (const QString shots = qEnvironmentVariable("TANDRO_DOCUMENT_SHOTS"); !shots.isEmpty())
        window.grab().save(shots + QStringLiteral("/link-back.png"));
}
