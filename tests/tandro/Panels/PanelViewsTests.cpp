// The about, AI integration and licences panels: what they show, and what
// they do when their resource is missing or cannot be rendered.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Menus/MainMenuBuilder.h"
#include "tandro/Panels/AIIntegrationView.h"
#include "tandro/Panels/AboutView.h"
#include "tandro/Panels/FeatureOverviewView.h"
#include "tandro/Panels/OSSLicensesView.h"
#include "tandro/Panels/RenderedMarkdownView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

#include <gtest/gtest.h>

using namespace tandro;

TEST(AboutView, ShowsTheBannerAndVersionAndStillOpensWithoutTheBanner)
{
    AboutView about;
    EXPECT_FALSE(about.banner().isNull()) << "the banner ships with the resources";
    EXPECT_FALSE(about.versionText().isEmpty());
    bool versionShown = false;
    // Looks for the version in the labels themselves: returning the right text is not enough if no
    // label shows it. One match among them suffices.
    for (QLabel *label : about.findChildren<QLabel *>())
        versionShown |= label->text() == about.versionText();
    EXPECT_TRUE(versionShown);

    // A missing image gives a null banner, and the panel has to open all the same.
    AboutView bare(QStringLiteral("/nonexistent/AboutOGP.png"));
    EXPECT_TRUE(bare.banner().isNull());
    bare.show();
    EXPECT_TRUE(bare.isVisible());
}

TEST(FeatureOverviewView, HasEightCardsWithTextForEveryKey)
{
    ASSERT_EQ(FeatureOverviewView::cards().size(), 8);
    // Each card is a pair of string keys, so a new card needs both its texts as well as a new
    // count above.
    for (const auto &[title, detail] : FeatureOverviewView::cards()) {
        EXPECT_TRUE(hasLocalizedString(QString::fromLatin1(title))) << title;
        EXPECT_TRUE(hasLocalizedString(QString::fromLatin1(detail))) << detail;
    }
}

TEST(AIIntegrationView, CopiesTheTrimmedGuideAndConfirmsUntilTwoSecondsAfterTheLastCopy)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("guide.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Blank lines and spaces surround the text and one blank line lies inside it: only the outer
    // ones are to be trimmed, which leaves "# Guide", an empty line and the command.
    file.write("\n\n  # Guide\n\nrun `tandro file`\n\n\n");
    file.close();
    // Known other text, so the check after the click cannot pass on something left in the
    // clipboard earlier.
    QApplication::clipboard()->setText(QStringLiteral("something else"));

    AIIntegrationView view(file.fileName());
    ASSERT_TRUE(view.isSkillAvailable());
    EXPECT_EQ(view.exampleSkill(), QStringLiteral("# Guide\n\nrun `tandro file`"));
    const QString idle = view.copyButton()->text();

    QElapsedTimer clock;
    clock.start();
    view.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), view.exampleSkill());
    EXPECT_TRUE(view.didCopy());
    EXPECT_EQ(view.copyButton()->accessibleName(), localized("aiIntegration.copySkill.done"));
    QTest::qWait(1000);
    view.copyButton()->click();
    // Taken just after the second click, about 1000 ms in, so it is never earlier than the moment
    // the confirmation restarted.
    const qint64 second = clock.elapsed();
    // Still confirming past two seconds after the first copy...
    QTest::qWait(int(std::max<qint64>(0, 2300 - clock.elapsed())));
    // At about 2300 ms a confirmation counted from the first click would have ended at 2000;
    // counted from the second it lasts until about 3000.
    EXPECT_TRUE(view.didCopy()) << "the second copy restarts the confirmation";
    // ...and back to idle once two seconds have passed since the second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.didCopy(); }, 4000));
    // The 50 ms allow for timer inaccuracy and for the time being read after the click. With the
    // second copy at 1000 ms, the confirmation may not end before 2950.
    EXPECT_GE(clock.elapsed(), second + AIIntegrationView::confirmationMs - 50);
    EXPECT_EQ(view.copyButton()->text(), idle);
}

TEST(AIIntegrationView, WithoutTheGuideShowsTheFailureAndCannotCopy)
{
    for (const QString &path : {QString(), QStringLiteral("/nonexistent/guide.md")}) {
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        AIIntegrationView view(path);
        EXPECT_FALSE(view.isSkillAvailable());
        EXPECT_EQ(view.exampleSkill(), localized("aiIntegration.loadFailed"));
        EXPECT_FALSE(view.copyButton()->isEnabled());
        // Called directly, as a disabled button ignores clicks: the method itself has to leave the
        // clipboard alone when there is no guide.
        view.copySkillToClipboard();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }
    // The shipped guide is there.
    EXPECT_TRUE(AIIntegrationView(AIIntegrationView::defaultSkillPath()).isSkillAvailable());
}

// The panel's advice names the item and the menu it is in.
TEST(AIIntegrationView, NamesTheMenuThatHoldsTheInstallItem)
{
    // The callback accepts every command. The menu bar has no parent here, so the unique_ptr frees
    // it.
    const std::unique_ptr<QMenuBar> bar(MainMenuBuilder::build([](Command) { return true; }));
    QString menuTitle;
    QString itemTitle;
    for (const QAction *top : bar->actions()) {
        for (const QAction *item : top->menu()->actions()) {
            // Matched by object name, so the test still finds the item when its wording or its
            // menu changes.
            if (item->objectName() == QLatin1String("menu.app.installCLI")) {
                menuTitle = MainMenuBuilder::plainTitle(top->menu()->title());
                itemTitle = MainMenuBuilder::plainTitle(item->text());
            }
        }
    }
    // If the item were not found both titles would be empty, and contains() is true for an empty
    // string, so the test stops here.
    ASSERT_FALSE(menuTitle.isEmpty());
    const QString advice = localized("aiIntegration.cliRequired");
    EXPECT_TRUE(advice.contains(itemTitle)) << advice.toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral("the %1 menu").arg(menuTitle))) << advice.toStdString();
}

TEST(OSSLicensesView, RendersTheShippedDocumentFillingThePanel)
{
    ASSERT_FALSE(OSSLicensesView::defaultDocumentPath().isEmpty()) << "the build writes the licences document";
    OSSLicensesView view;
    view.resize(560, 560);
    view.show();
    RenderedMarkdownView *rendered = view.renderedView();
    ASSERT_NE(rendered, nullptr);
    // Loading goes on in the event loop, which qWaitFor keeps running; the long limit leaves room
    // for the web engine to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered->isLoaded(); }, 60000));
    ASSERT_NE(rendered->webView(), nullptr);
    EXPECT_EQ(rendered->failureLabel(), nullptr);
    // Equal sizes mean the page fills the rendered view, with no margin or label beside it.
    EXPECT_EQ(rendered->webView()->size(), rendered->size());
    // The whole document, from the first library to the last npm package
    // (sections out of view are laid out lazily: their text is there).
    auto answer = std::make_shared<QString>();
    // One name from each end of the document: finding both shows that it was not cut short.
    const QString probe = QStringLiteral("String(document.body.textContent.includes('libpoppler-qt6-3') && "
                                         "document.body.textContent.includes('pdfjs-dist'))");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The script's answer arrives later through the event loop. The callback holds its own
            // share of the string, so an answer that comes after the waiting has ended still has
            // somewhere to go.
            rendered->webView()->page()->runJavaScript(probe, [answer](const QVariant &v) { *answer = v.toString(); });
            // Runs the event loop so that the answer can arrive; one that takes longer is seen on
            // the next round.
            QTest::qWait(200);
            return *answer == QStringLiteral("true");
        },
        30000));
}

TEST(OSSLicensesView, WithoutADocumentOrWithARejectedOneShowsOnlyTheFailureText)
{
    OSSLicensesView missing(QString{});
    // With an empty path no rendered view is made at all, and the message is a label of the panel
    // itself.
    EXPECT_EQ(missing.renderedView(), nullptr);
    auto *message = missing.findChild<QLabel *>(QStringLiteral("loadFailed"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), localized("ossLicenses.loadFailed"));

    // Bytes that are not text are refused by the load pipeline.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("binary.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\0'));
    file.close();
    OSSLicensesView rejected(file.fileName());
    rejected.show();
    // Here the file exists, so there is a rendered view, and the refusal shows up in it only once
    // loading has been tried.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rejected.renderedView()->failureLabel() != nullptr; }, 60000));
    EXPECT_EQ(rejected.renderedView()->failureLabel()->text(), localized("ossLicenses.loadFailed"));
    EXPECT_TRUE(rejected.renderedView()->failureLabel()->wordWrap());
    // Either outcome will do, a web view never made or one that is hidden, as long as no page
    // shows beside the message.
    EXPECT_TRUE(rejected.renderedView()->webView() == nullptr || !rejected.renderedView()->webView()->isVisible());
}
