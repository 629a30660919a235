// Pictures of the bookmark manager, its prompts and alerts and the Bookmarks
// menu, in light and dark, for looking at: set TANDRO_BOOKMARK_SHOTS to a
// folder.
#include "tests/tandro/Bookmarks/BookmarkFixture.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Bookmarks/BookmarkTreeWidget.h"
#include "tandro/Bookmarks/BookmarksMenuController.h"
#include "tandro/Bookmarks/MissingBookmarksPruner.h"
#include "tandro/Menus/MainMenuBuilder.h"
#include "tests/tandro/Windows/WindowShots.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

using namespace tandro;
using namespace tandro::test;

namespace {

class ShotMenuHost final : public BookmarksMenuHost {
public:
    explicit ShotMenuHost(BookmarkStore &store) : store(store) {}
    BookmarkLibrary bookmarkLibrary() const override { return store.library(); }
    void openBookmark(const QString &) override {}
    void removeMissingBookmarks() override {}
    BookmarkStore &store;
};

class BookmarkScreenshotTest : public BookmarkFixture {};

TEST_F(BookmarkScreenshotTest, Pictures)
{
    const QString out = qEnvironmentVariable("TANDRO_BOOKMARK_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TANDRO_BOOKMARK_SHOTS to a folder to take the pictures";
    QDir().mkpath(out);
    for (const char *folder : {"docs/guide", "src/app/very/deep/folder/structure/that/goes/on/and/on", "notes"})
        QDir(dir.path()).mkpath(folder);
    store.createFolder("Work", {});
    store.createFolder("Reading", {});
    store.createFolder("Drafts", {"Work"});
    store.setFolderExpanded(true, {"Work"});
    store.add(touch("docs/guide/README.md"), {"Work"});
    store.add(touch("src/app/very/deep/folder/structure/that/goes/on/and/on/main.cpp"), {"Work"});
    store.add(touch("notes/todo.md"));
    store.setAlias(QString("Todo list"), path("notes/todo.md"));
    store.add(touch("docs/diagram.mmd"));
    store.add(touch("docs/data.csv"));
    store.add(touch("notes/README.md"));

    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? test::darkWindowPalette() : light);
        const QString mode = dark ? "dark" : "light";
        BookmarkManagerModel model(store, &host, std::make_shared<DefaultFileReader>());
        model.reload();
        BookmarkManagerView view(model);
        view.resize(460, 420);
        view.move(40, 40);
        view.show();
        view.setSelection(BookmarkRow::bookmark(path("notes/todo.md")));
        model.setLastDrop(BookmarkDropOutcome{{},
                                              {{path("printer.fifo"), BookmarkDropOutcome::Rejection::unsupported},
                                               {path("notes"), BookmarkDropOutcome::Rejection::folder},
                                               {path("gone.md"), BookmarkDropOutcome::Rejection::missing}}});
        QTest::qWait(50);
        view.grab().save(out + "/manager-" + mode + ".png");

        view.setDropTargeted(true);
        QTest::qWait(20);
        view.grab().save(out + "/manager-drop-" + mode + ".png");
        view.setDropTargeted(false);

        QMenu *actions = view.bookmarkActions(*store.library().entry(path("notes/todo.md")), &view);
        actions->popup(view.mapToGlobal(QPoint(300, 120)));
        QTest::qWait(50);
        actions->grab().save(out + "/row-actions-" + mode + ".png");
        actions->close();
        QMenu *move = view.moveMenu(*store.library().entry(path("notes/todo.md")), &view);
        move->popup(view.mapToGlobal(QPoint(300, 120)));
        QTest::qWait(50);
        move->grab().save(out + "/move-menu-" + mode + ".png");
        move->close();

        view.openPrompt(BookmarkManagerPrompt::renameFolder({"Work", "Drafts"}), "Drafts");
        QTest::qWait(50);
        view.promptDialog()->grab().save(out + "/prompt-rename-" + mode + ".png");
        view.setPrompting(false);
        view.openPrompt(BookmarkManagerPrompt::alias(*store.library().entry(path("notes/todo.md"))), "Todo list");
        QTest::qWait(50);
        view.promptDialog()->grab().save(out + "/prompt-alias-" + mode + ".png");
        view.setPrompting(false);
        view.openPrompt(BookmarkManagerPrompt::newFolder({}), "");
        QTest::qWait(50);
        view.promptDialog()->grab().save(out + "/prompt-new-" + mode + ".png");
        view.setPrompting(false);

        view.openPrompt(BookmarkManagerPrompt::newFolder({}), "");
        view.promptDialog()->findChild<QLineEdit *>("promptField")->setText("Work");
        view.promptDialog()->findChild<QPushButton *>("promptConfirm")->click();
        QTest::qWait(50);
        if (view.duplicateFolderAlert())
            view.duplicateFolderAlert()->grab().save(out + "/alert-duplicate-" + mode + ".png");
        view.duplicateFolderAlert()->buttons().first()->click();

        QStringList missing;
        for (int i = 0; i < 12; ++i)
            missing.append(path(QStringLiteral("docs/old/chapter-%1.md").arg(i)));
        std::unique_ptr<QWidget> confirm(MissingBookmarksAlerts::makeConfirmation(missing));
        confirm->show();
        QTest::qWait(50);
        confirm->grab().save(out + "/alert-prune-" + mode + ".png");
        std::unique_ptr<QWidget> none(MissingBookmarksAlerts::makeNoneMissing());
        none->show();
        QTest::qWait(50);
        none->grab().save(out + "/alert-none-missing-" + mode + ".png");

        ShotMenuHost menuHost(store);
        BookmarksMenuController controller(&menuHost);
        QMenu menu;
        MainMenuBuilder::addBookmarkToggleItem(menu);
        menu.addAction(localized("menu.bookmarks.edit"))->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D));
        controller.attach(&menu);
        menu.popup(QPoint(600, 60));
        QTest::qWait(50);
        menu.grab().save(out + "/menu-" + mode + ".png");
        QMenu *work = menu.actions()[3]->menu();
        work->popup(QPoint(600, 300));
        QTest::qWait(50);
        work->grab().save(out + "/menu-work-" + mode + ".png");
        work->close();
        menu.close();
    }
    QApplication::setPalette(light);
}

// Names that try to pass for others, break lines or widen the menus: the
// manager, the Bookmarks menu and the missing-bookmarks confirmation.
TEST_F(BookmarkScreenshotTest, HostileNamePictures)
{
    const QString out = qEnvironmentVariable("TANDRO_BOOKMARK_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TANDRO_BOOKMARK_SHOTS to a folder to take the pictures";
    QDir().mkpath(out);
    QString deep = "deep";
    while (deep.size() < 3700)
        deep += "/" + QString(240, 'd');
    QDir(dir.path()).mkpath(deep);
    const QStringList names = {QString::fromUtf8("\u202Egnp.md"), "tab\tname.md", "R&D notes.md",
                               "<h1>Heading <a href=x>link.md", deep + "/" + QString(200, 'n') + ".md"};
    store.createFolder(QString::fromUtf8("R&D \u202Eevil"), {});
    for (const QString &name : names)
        store.add(touch(name));

    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? test::darkWindowPalette() : light);
        const QString mode = dark ? "dark" : "light";
        BookmarkManagerModel model(store, &host, std::make_shared<DefaultFileReader>());
        model.reload();
        BookmarkManagerView view(model);
        view.resize(460, 420);
        view.move(40, 40);
        view.show();
        QTest::qWait(50);
        view.grab().save(out + "/hostile-manager-" + mode + ".png");

        QStringList missing;
        for (const QString &name : names)
            missing.append(path(name));
        std::unique_ptr<QWidget> confirm(MissingBookmarksAlerts::makeConfirmation(missing));
        confirm->show();
        QTest::qWait(50);
        confirm->grab().save(out + "/hostile-prune-" + mode + ".png");

        ShotMenuHost menuHost(store);
        BookmarksMenuController controller(&menuHost);
        QMenu menu;
        MainMenuBuilder::addBookmarkToggleItem(menu);
        menu.addAction(localized("menu.bookmarks.edit"))->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D));
        controller.attach(&menu);
        menu.popup(QPoint(100, 60));
        QTest::qWait(50);
        menu.grab().save(out + "/hostile-menu-" + mode + ".png");
        menu.close();
    }
    QApplication::setPalette(light);
}

} // namespace
