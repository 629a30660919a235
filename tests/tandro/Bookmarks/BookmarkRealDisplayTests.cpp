// The bookmark manager driven as a user would on a real X display: run by
// the bookmarks_real_display test under Xvfb (QT_QPA_PLATFORM=xcb); skipped
// elsewhere.
#include "tests/tandro/Bookmarks/BookmarkFixture.h"

#include "TandroKit/Loading/FileReading.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Bookmarks/BookmarkTreeWidget.h"
#include "tandro/Bookmarks/MissingBookmarksPruner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tandro;
using namespace tandro::test;

namespace {

class BookmarkRealDisplayTest : public BookmarkFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X display (QT_QPA_PLATFORM=xcb)";
        BookmarkFixture::SetUp();
        a = touch("a.md");
        b = touch("b.md");
        store.createFolder("Work", {});
        store.add(a);
        store.add(b);
        model.reload();
        view = std::make_unique<BookmarkManagerView>(model);
        view->resize(460, 360);
        view->move(60, 60);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    QPoint centreOf(const BookmarkRow &row) const
    {
        return view->list()->visualItemRect(view->list()->itemFor(row)).center();
    }
    // A menu or dialog that popped up, once it is there.
    template <typename T> T *waitForPopup()
    {
        T *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                        found = t;
                }
                return found != nullptr;
            },
            3000);
        return found;
    }

    BookmarkManagerModel model{store, &host, std::make_shared<DefaultFileReader>()};
    std::unique_ptr<BookmarkManagerView> view;
    QString a, b;
};

TEST_F(BookmarkRealDisplayTest, DraggingABookmarkOntoAFolderMovesItThere)
{
    QWidget *viewport = view->list()->viewport();
    const QPoint from = centreOf(BookmarkRow::bookmark(b));
    const QPoint to = centreOf(BookmarkRow::folder({"Work"}));
    // The drag runs its own event loop: the pointer's way is queued first.
    QTimer::singleShot(100, viewport, [&] {
        for (int step = 1; step <= 5; ++step) {
            QTest::mouseMove(viewport, from + (to - from) * step / 5);
            QTest::qWait(30);
        }
        QTest::qWait(50);
        EXPECT_TRUE(view->isDropTargeted());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The first move arms the drag, the second starts it and returns when it ends.
    QTest::mouseMove(viewport, from + QPoint(0, -2));
    QTest::mouseMove(viewport, from + QPoint(0, -QApplication::startDragDistance() - 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.library().entry(b)->folderPath == QStringList{"Work"}; }, 5000));
    EXPECT_FALSE(view->isDropTargeted());
    view->list()->itemFor(BookmarkRow::folder({"Work"}))->setExpanded(true);
    QTest::qWait(20);
    EXPECT_TRUE(view->list()->itemFor(BookmarkRow::bookmark(b))->parent());
}

TEST_F(BookmarkRealDisplayTest, RenamingAFolderFromItsActionsButton)
{
    QWidget *viewport = view->list()->viewport();
    const QRect button = view->list()->actionsButtonRect(view->list()->itemFor(BookmarkRow::folder({"Work"})));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, button.center());
    QMenu *menu = waitForPopup<QMenu>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions()[0]->text(), "Rename Folder…");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->promptDialog() && view->promptDialog()->isVisible(); }, 3000));
    auto *field = view->promptDialog()->findChild<QLineEdit *>("promptField");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    EXPECT_EQ(field->text(), "Work");
    field->selectAll();
    QTest::keyClicks(field, "Projects");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->prompt(); }, 3000));
    EXPECT_TRUE(store.library().hasFolder({"Projects"}));
    EXPECT_FALSE(store.library().hasFolder({"Work"}));
    EXPECT_EQ(view->list()->itemFor(BookmarkRow::folder({"Projects"}))->text(0), "Projects");
}

TEST_F(BookmarkRealDisplayTest, DoubleClickingABookmarkOpensIt)
{
    // A double click is a click, then a press that the system calls a double click.
    QWidget *viewport = view->list()->viewport();
    const QPoint point = centreOf(BookmarkRow::bookmark(a));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    EXPECT_TRUE(host.opened.isEmpty());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    EXPECT_EQ(host.opened, QStringList({a}));
}

TEST_F(BookmarkRealDisplayTest, PruningADeletedFileAfterAnsweringTheAlert)
{
    ASSERT_TRUE(QFile::remove(a));
    MissingBookmarksPruner pruner(store, std::make_shared<DefaultFileReader>());
    // The alert runs its own loop: it is answered from a timer, by a click.
    QString listed;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        listed = box->informativeText();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Remove")) {
                answer.stop();
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    answer.start();
    QFuture<void> run = pruner.pruneMissingBookmarks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 10000));
    EXPECT_EQ(listed, a);
    EXPECT_FALSE(store.isBookmarked(a));
    EXPECT_TRUE(store.isBookmarked(b));
    // The manager shows it once a window of ours comes to the front. The
    // alert's closing may already have handed the focus back before the
    // removal, so another window takes the front first, then the manager.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->list()->itemFor(BookmarkRow::bookmark(a)); }, 3000));
}

} // namespace
