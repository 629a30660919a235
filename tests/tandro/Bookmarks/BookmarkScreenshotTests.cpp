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

#include <functional>

using namespace tandro;
using namespace tandro::test;

namespace {

// Feeds the menu controller from the test's store, while opening and pruning do nothing, so taking
// a picture cannot change the bookmarks. The store is held by reference and must outlive the host.
class ShotMenuHost final : public BookmarksMenuHost {
public:
    explicit ShotMenuHost(BookmarkStore &store) : store(store) {}
    BookmarkLibrary bookmarkLibrary() const override { return store.library(); }
    void openBookmark(const QString &) override {}
    void removeMissingBookmarks() override {}
    BookmarkStore &store;
};

// Shows a window (an alert) and saves its picture.
void shoot(std::unique_ptr<QWidget> window, const QString &file)
{
    // show() returns at once, where exec() would block waiting for an answer. The short wait lets
    // the layout and first paint happen before the grab. The window is owned here and is destroyed
    // on return.
    window->show();
    QTest::qWait(50);
    window->grab().save(file);
}

// The Bookmarks menu as the menu bar builds it, opened at `at` and saved;
// `more` may open and picture its submenus while it is open.
void shootBookmarksMenu(BookmarkStore &store, QPoint at, const QString &file,
                        const std::function<void(QMenu &)> &more = {})
{
    // The controller keeps a pointer to the host, so the host is declared first and destroyed
    // last.
    ShotMenuHost menuHost(store);
    BookmarksMenuController controller(&menuHost);
    QMenu menu;
    // The two standing items go in before the controller is attached, which fixes the positions
    // callers index by: toggle 0, edit item 1, separator 2, first folder 3.
    MainMenuBuilder::addBookmarkToggleItem(menu);
    menu.addAction(localized("menu.bookmarks.edit"))->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D));
    controller.attach(&menu);
    // Opening the menu emits aboutToShow, the signal on which the controller fills in the
    // bookmarks. popup() does not wait for a choice, so the open menu can be grabbed below.
    menu.popup(at);
    QTest::qWait(50);
    menu.grab().save(file);
    if (more)
        more(menu);
    menu.close();
}

// Runs `take` in the light and the dark look ("light", "dark"), then
// brings the light one back.
void forEachLook(const std::function<void(const QString &mode)> &take)
{
    // The style is set first because the light palette is read from it on the next line.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        // The palette belongs to the whole application and is set before `take` runs, so the
        // widgets created there start out in the right look.
        QApplication::setPalette(dark ? test::darkWindowPalette() : light);
        take(dark ? "dark" : "light");
    }
    // Without this, tests run later in the same process would inherit the dark palette.
    QApplication::setPalette(light);
}

// The manager over the store, shown at one place and size.
struct ShownManager {
    // The comma expression reloads the model before the view is built from it, so the view starts
    // with the store's bookmarks. It relies on `model` being declared, and so initialised, before
    // `view`.
    ShownManager(BookmarkStore &store, BookmarkManagerHost &host)
        : model(store, &host, std::make_shared<DefaultFileReader>()), view((model.reload(), model))
    {
        view.resize(460, 420);
        view.move(40, 40);
        view.show();
    }
    // Keep this order: the view uses the model, so it must be built after it and destroyed before
    // it.
    BookmarkManagerModel model;
    BookmarkManagerView view;
};

class BookmarkScreenshotTest : public BookmarkFixture {};

TEST_F(BookmarkScreenshotTest, Pictures)
{
    // Unset and empty both skip the test, so an ordinary test run writes no pictures.
    const QString out = qEnvironmentVariable("TANDRO_BOOKMARK_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TANDRO_BOOKMARK_SHOTS to a folder to take the pictures";
    QDir().mkpath(out);
    // mkpath also creates the parents: "docs/guide" makes "docs" too, which the files placed
    // straight in it below rely on.
    for (const char *folder : {"docs/guide", "src/app/very/deep/folder/structure/that/goes/on/and/on", "notes"})
        QDir(dir.path()).mkpath(folder);
    store.createFolder("Work", {});
    store.createFolder("Reading", {});
    store.createFolder("Drafts", {"Work"});
    store.setFolderExpanded(true, {"Work"});
    // This README.md and the one in notes share a name, so the pictures show equal names from
    // different folders.
    store.add(touch("docs/guide/README.md"), {"Work"});
    store.add(touch("src/app/very/deep/folder/structure/that/goes/on/and/on/main.cpp"), {"Work"});
    store.add(touch("notes/todo.md"));
    store.setAlias(QString("Todo list"), path("notes/todo.md"));
    store.add(touch("docs/diagram.mmd"));
    store.add(touch("docs/data.csv"));
    store.add(touch("notes/README.md"));

    // Each look gets a manager of its own, but both share one store. A step that changed the store
    // would make the dark pictures differ from the light ones in content.
    forEachLook([&](const QString &mode) {
        ShownManager shown(store, host);
        BookmarkManagerModel &model = shown.model;
        BookmarkManagerView &view = shown.view;
        view.setSelection(BookmarkRow::bookmark(path("notes/todo.md")));
        // The outcome is made up and no drop takes place: one rejected path for each of three
        // reasons, so their messages appear in one picture.
        model.setLastDrop(BookmarkDropOutcome{{},
                                              {{path("printer.fifo"), BookmarkDropOutcome::Rejection::unsupported},
                                               {path("notes"), BookmarkDropOutcome::Rejection::folder},
                                               {path("gone.md"), BookmarkDropOutcome::Rejection::missing}}});
        QTest::qWait(50);
        view.grab().save(out + "/manager-" + mode + ".png");

        // Sets the drop highlight directly, without a drag, and clears it again after the picture.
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

        // promptDialog() gives the current prompt, so each one is closed with setPrompting(false)
        // before the next is opened.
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

        // "Work" already exists at the top level, so confirming this name brings up the duplicate
        // alert and leaves the store as it was.
        view.openPrompt(BookmarkManagerPrompt::newFolder({}), "");
        // The field and button are found by object name. findChild returns null when a name no
        // longer matches, so renaming either in the dialog breaks this step.
        view.promptDialog()->findChild<QLineEdit *>("promptField")->setText("Work");
        view.promptDialog()->findChild<QPushButton *>("promptConfirm")->click();
        QTest::qWait(50);
        if (view.duplicateFolderAlert())
            view.duplicateFolderAlert()->grab().save(out + "/alert-duplicate-" + mode + ".png");
        view.duplicateFolderAlert()->buttons().first()->click();

        QStringList missing;
        // Twelve paths are more than the ten the alert lists, so the picture also shows the
        // closing count, here "and 2 more". The files need not exist, as the alert is only given
        // their paths.
        for (int i = 0; i < 12; ++i)
            missing.append(path(QStringLiteral("docs/old/chapter-%1.md").arg(i)));
        shoot(std::unique_ptr<QWidget>(MissingBookmarksAlerts::makeConfirmation(missing)),
              out + "/alert-prune-" + mode + ".png");
        shoot(std::unique_ptr<QWidget>(MissingBookmarksAlerts::makeNoneMissing()),
              out + "/alert-none-missing-" + mode + ".png");

        shootBookmarksMenu(store, QPoint(600, 60), out + "/menu-" + mode + ".png", [&](QMenu &menu) {
            // Index 3 is the first folder, after the toggle, the edit item and a separator. That
            // is Work, because it was created before Reading.
            QMenu *work = menu.actions()[3]->menu();
            work->popup(QPoint(600, 300));
            QTest::qWait(50);
            work->grab().save(out + "/menu-work-" + mode + ".png");
            work->close();
        });
    });
}

// Names that try to pass for others, break lines or widen the menus: the
// manager, the Bookmarks menu and the missing-bookmarks confirmation.
TEST_F(BookmarkScreenshotTest, HostileNamePictures)
{
    const QString out = qEnvironmentVariable("TANDRO_BOOKMARK_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TANDRO_BOOKMARK_SHOTS to a folder to take the pictures";
    QDir().mkpath(out);
    // Grows by 241 characters a round from 4, so it stops after 16 rounds at 3,860. With the file
    // name the relative path has 4,064 characters, which leaves little room for the temporary
    // folder in front under Linux's limit of 4,096. Each part also stays below the usual 255 bytes
    // for one name.
    QString deep = "deep";
    while (deep.size() < 3700)
        deep += "/" + QString(240, 'd');
    QDir(dir.path()).mkpath(deep);
    // In turn: a right-to-left override that makes "gnp.md" read as "dm.png", a tab, an ampersand
    // that Qt menus take as a shortcut mark, markup that a label could render as rich text, and a
    // very long path.
    const QStringList names = {QString::fromUtf8("\u202Egnp.md"), "tab\tname.md", "R&D notes.md",
                               "<h1>Heading <a href=x>link.md", deep + "/" + QString(200, 'n') + ".md"};
    // The folder name combines the ampersand and the override, so folder rows and submenu titles
    // are tried as well as bookmarks.
    store.createFolder(QString::fromUtf8("R&D \u202Eevil"), {});
    for (const QString &name : names)
        store.add(touch(name));

    forEachLook([&](const QString &mode) {
        ShownManager shown(store, host);
        BookmarkManagerView &view = shown.view;
        QTest::qWait(50);
        view.grab().save(out + "/hostile-manager-" + mode + ".png");

        QStringList missing;
        for (const QString &name : names)
            missing.append(path(name));
        shoot(std::unique_ptr<QWidget>(MissingBookmarksAlerts::makeConfirmation(missing)),
              out + "/hostile-prune-" + mode + ".png");

        shootBookmarksMenu(store, QPoint(100, 60), out + "/hostile-menu-" + mode + ".png");
    });
}

} // namespace
