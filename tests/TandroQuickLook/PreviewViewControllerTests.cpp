/*
 * Drives a preview controller with small files written to a temporary directory and checks what
 * its view then holds. One helper writes the file, another starts the preview and runs the event
 * loop until the completion callback comes or 20 seconds pass; the tests then look at the error,
 * the page, the message label and the badge. An unsupported extension ends with an error and an
 * empty view, while a file whose content is rejected ends without an error and shows its reason.
 * Each file gets a fresh controller, so no state passes from one case to the next.
 */
#include "TandroKit/Loading/RejectReason.h"
#include "TandroQuickLook/PreviewViewController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <tuple>
#include <unistd.h>

using namespace tandro;

namespace {

// Writes the whole array, NUL bytes included. The QFile closes as the function returns, so the
// content is on disk before a preview starts on the returned path.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

// An empty error means success, so done is kept apart from it: otherwise a callback that never
// came would look like a preview that worked.
struct Prepared {
    bool done = false;
    std::optional<PreviewViewController::PreviewError> error;
};

Prepared prepare(PreviewViewController &controller, const QString &path)
{
    Prepared p;
    controller.preparePreviewOfFile(path, [&](const std::optional<PreviewViewController::PreviewError> &error) {
        p.done = true;
        p.error = error;
    });
    QElapsedTimer timer;
    timer.start();
    // Waiting with qWait keeps the event loop running, which the callback may depend on. A
    // callback made inside the call above skips the loop, and after 20 seconds done stays false,
    // which callers assert before they look at anything else.
    while (!p.done && timer.elapsed() < 20000)
        QTest::qWait(10);
    return p;
}

} // namespace

TEST(PreviewViewController, UnsupportedExtensionsFailAndLeaveTheViewEmpty)
{
    QTemporaryDir dir;
    // The content is the same in all three, so only the name can decide; "noextension" covers a
    // name without any suffix.
    for (const char *name : {"archive.zip", "noextension", "program.exe"}) {
        PreviewViewController controller;
        const Prepared p = prepare(controller, write(dir, QString::fromLatin1(name), "x"));
        ASSERT_TRUE(p.done) << name;
        EXPECT_EQ(p.error, PreviewViewController::PreviewError::featureUnsupported) << name;
        EXPECT_TRUE(controller.view()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty()) << name;
        EXPECT_FALSE(controller.badge());
    }
}

TEST(PreviewViewController, ARenderedFileFillsTheViewAndTheIndicatorGoes)
{
    QTemporaryDir dir;
    // Upper-case extensions count as their lower-case form.
    const QString path = write(dir, QStringLiteral("README.MD"), "# Preview\n");
    PreviewViewController controller;
    QWidget *view = controller.view();
    EXPECT_EQ(view->size(), QSize(800, 600));
    bool idle = false;
    // Connected before the preparation starts, so a signal sent during it is not missed.
    QObject::connect(&controller, &PreviewViewController::renderingIdle, [&] { idle = true; });
    const Prepared p = prepare(controller, path);
    ASSERT_TRUE(p.done);
    EXPECT_FALSE(p.error.has_value());
    ASSERT_TRUE(controller.webView());
    EXPECT_FALSE(controller.messageLabel());
    ASSERT_TRUE(controller.badge());
    // Differs from the initial 800 by 600, so the geometry check at the end fails if the page
    // keeps its first size.
    view->resize(1000, 700);
    view->show();
    QElapsedTimer timer;
    timer.start();
    while (!idle && timer.elapsed() < 20000)
        QTest::qWait(10);
    EXPECT_TRUE(idle);
    QTest::qWait(50);
    EXPECT_FALSE(controller.renderingIndicator());
    // The page covers the whole view, whatever its size.
    EXPECT_EQ(controller.webView()->geometry(), view->rect());
}

// The page sits in the view from the start, so it renders as a shown page
// (a page not in a shown window gets no frames and slowed timers); a file
// that is then rejected hides it behind its reason.
TEST(PreviewViewController, ThePageIsInTheViewWhileTheFileRenders)
{
    QTemporaryDir dir;
    // The explicit length of 3 keeps the NUL byte and the "b" after it; without it the array would
    // end at the NUL and hold just "a".
    for (const auto &[name, data, rendered] : {std::tuple{"shown.md", QByteArray("# shown\n"), true},
                                               std::tuple{"binary.md", QByteArray("a\0b", 3), false}}) {
        PreviewViewController controller;
        QWidget *view = controller.view();
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        bool done = false;
        controller.preparePreviewOfFile(
            write(dir, QString::fromLatin1(name), data),
            [&](const std::optional<PreviewViewController::PreviewError> &) { done = true; });
        // A rejected file may be answered at once.
        if (rendered) {
            // No events have been processed since the call, so this catches the page in the view
            // before the answer has come.
            ASSERT_FALSE(done) << name;
            ASSERT_TRUE(controller.webView()) << name;
            EXPECT_TRUE(controller.webView()->isVisibleTo(view)) << name;
        }
        // Looked up among the view's children, because webView() no longer gives the page once its
        // file is rejected. The pointer is kept to compare the same page before and after the
        // answer.
        const QList<QWebEngineView *> pages = view->findChildren<QWebEngineView *>();
        ASSERT_EQ(pages.size(), 1) << name;
        QWebEngineView *page = pages.first();
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 20000)
            QTest::qWait(10);
        ASSERT_TRUE(done) << name;
        EXPECT_EQ(page->isVisibleTo(view), rendered) << name;
        EXPECT_EQ(controller.webView() == page, rendered) << name;
    }
}

TEST(PreviewViewController, ARejectedFileShowsItsReasonAndSucceeds)
{
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("binary.md"), QByteArray("a\0b", 3));
    PreviewViewController controller;
    const Prepared p = prepare(controller, path);
    ASSERT_TRUE(p.done);
    // A rejection is a finished preview whose content is the reason, so it is not reported as an
    // error.
    EXPECT_FALSE(p.error.has_value());
    ASSERT_TRUE(controller.messageLabel());
    EXPECT_EQ(controller.messageLabel()->text(), localizedMessage(RejectReason::containsNulBytes));
    EXPECT_TRUE(controller.messageLabel()->wordWrap());
    EXPECT_EQ(controller.messageLabel()->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(controller.webView());
    EXPECT_TRUE(controller.badge());
}

// A file the user may not read is not called damaged. Root reads every
// file, so this needs an ordinary user.
TEST(PreviewViewController, AFileWithoutReadPermissionSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may read any file";
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("locked.md"), "# locked\n");
    // An empty permission set takes away every right, the owner's read right included.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    PreviewViewController controller;
    ASSERT_TRUE(prepare(controller, path).done);
    ASSERT_TRUE(controller.messageLabel());
    EXPECT_EQ(controller.messageLabel()->text(), QStringLiteral("You do not have permission to read this file."));
}

TEST(PreviewViewController, BadgeNamesTheVersion)
{
    InfoDictionary full{{QString::fromLatin1(VersionFormatting::shortVersionKey), QStringLiteral("1.2.0")},
                        {QString::fromLatin1(VersionFormatting::buildNumberKey), QStringLiteral("42")}};
    EXPECT_EQ(PreviewViewController::badgeText(full),
              QStringLiteral("tandro QL ") +
                  VersionFormatting::versionString(QStringLiteral("1.2.0"), QStringLiteral("42")));
    // A build number without a short version is not enough: the badge falls back to the bare name,
    // as it does with no dictionary at all.
    InfoDictionary buildOnly{{QString::fromLatin1(VersionFormatting::buildNumberKey), QStringLiteral("42")}};
    EXPECT_EQ(PreviewViewController::badgeText(buildOnly), QStringLiteral("tandro QL"));
    EXPECT_EQ(PreviewViewController::badgeText(std::nullopt), QStringLiteral("tandro QL"));
}
