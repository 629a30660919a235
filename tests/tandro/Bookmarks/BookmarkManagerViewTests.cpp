/*
 * Drives BookmarkManagerView over a real model and store, through its widgets, menus, prompts and
 * drop handlers. Most tests fill the store, build the view and then check both the store and the
 * tree, since an edit travels from the view through the model to the store and back into the rows.
 * Some of these updates are seen at once, others only after the event loop has run, hence the
 * qWait and qWaitFor calls. Widgets inside the prompt are found by object name, so renaming them
 * breaks the tests.
 */
#include "tests/tandro/Bookmarks/BookmarkFixture.h"

#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Loading/FileReading.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Bookmarks/BookmarkTreeWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// "name" for a row, "name/" for a folder, children indented by two spaces.
QStringList tree(const QTreeWidget *list)
{
    QStringList out;
    // A std::function, because the lambda calls itself. It also enters collapsed folders, so the
    // result tells order and nesting but not what is expanded. For example, Deep inside Work comes
    // out as "  Deep/".
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem *child = item->child(i);
            const bool folder = BookmarkTreeWidget::rowOf(child)->kind == BookmarkRow::Kind::folder;
            out.append(QString(depth * 2, ' ') + child->text(0) + (folder ? "/" : ""));
            walk(child, depth + 1);
        }
    };
    walk(list->invisibleRootItem(), 0);
    return out;
}

QStringList enabledTitles(const QMenu *menu, bool enabled)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (a->isEnabled() == enabled)
            out.append(a->text());
    }
    return out;
}

class BookmarkManagerViewTest : public BookmarkFixture {
protected:
    // The three files exist on disk only; each test bookmarks the ones it needs.
    void SetUp() override
    {
        BookmarkFixture::SetUp();
        a = touch("a.md");
        b = touch("b.md");
        c = touch("c.md");
    }
    // The reload comes first, so that the view starts with what the test has put into the store.
    // Changes made before this call therefore need no waiting.
    std::unique_ptr<BookmarkManagerView> makeView()
    {
        model.reload();
        return std::make_unique<BookmarkManagerView>(model);
    }
    // Types into the open prompt and presses its confirm button, as a user would. If no prompt is
    // open the test fails, but only this helper is left and the caller goes on.
    static void confirm(BookmarkManagerView &view, const QString &text)
    {
        ASSERT_TRUE(view.promptDialog());
        auto *field = view.promptDialog()->findChild<QLineEdit *>("promptField");
        field->setText(text);
        view.promptDialog()->findChild<QPushButton *>("promptConfirm")->click();
    }

    BookmarkManagerModel model{store, &host, std::make_shared<DefaultFileReader>()};
    QString a, b, c;
};

TEST_F(BookmarkManagerViewTest, FoldersComeBeforeBookmarksAtEveryLevel)
{
    // Added in an order that differs from the expected one: a.md comes before any folder and b.md
    // before Deep, yet both must end up below the folders of their level.
    store.add(a);
    store.createFolder("Work", {});
    store.add(b, {"Work"});
    store.createFolder("Deep", {"Work"});
    store.createFolder("Alpha", {});
    store.setFolderExpanded(true, {"Work"});
    auto view = makeView();
    EXPECT_EQ(tree(view->list()), QStringList({"Work/", "  Deep/", "  b.md", "Alpha/", "a.md"}));
    EXPECT_TRUE(view->list()->itemFor(BookmarkRow::folder({"Work"}))->isExpanded());
    EXPECT_FALSE(view->list()->itemFor(BookmarkRow::folder({"Alpha"}))->isExpanded());
    EXPECT_GE(view->minimumWidth(), 400);
    EXPECT_GE(view->minimumHeight(), 300);
}

TEST_F(BookmarkManagerViewTest, AnEmptyLibraryShowsItsTextUntilAFileIsDropped)
{
    auto view = makeView();
    auto *stack = view->findChild<QStackedWidget *>();
    EXPECT_EQ(stack->currentWidget()->objectName(), "emptyLabel");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a)});
    // The false says that the drag comes from outside this process, so its URLs are taken as files
    // to add.
    ASSERT_TRUE(view->handleDrop(&files, false, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.library().entries().isEmpty(); }, 5000));
    // The store has the file before the tree does; one more turn of the event loop lets the view
    // catch up.
    QTest::qWait(0);
    EXPECT_EQ(stack->currentWidget(), view->list());
    EXPECT_EQ(tree(view->list()), QStringList({"a.md"}));
}

TEST_F(BookmarkManagerViewTest, ExpansionIsKeptByTheStore)
{
    store.createFolder("Work", {});
    store.add(a, {"Work"});
    auto view = makeView();
    view->list()->itemFor(BookmarkRow::folder({"Work"}))->setExpanded(true);
    // Checked without waiting: expanding the row writes to the store straight away.
    EXPECT_TRUE(store.library().folder({"Work"})->isExpanded);
    // Lets updates still pending from the expansion finish before the second view is built.
    QTest::qWait(0);
    // A new view over the same store (the panel shown again) expands it too.
    BookmarkManagerView again(model);
    EXPECT_TRUE(again.list()->itemFor(BookmarkRow::folder({"Work"}))->isExpanded());
    again.list()->itemFor(BookmarkRow::folder({"Work"}))->setExpanded(false);
    EXPECT_FALSE(store.library().folder({"Work"})->isExpanded);
}

TEST_F(BookmarkManagerViewTest, NewFoldersGoWhereTheSelectionIs)
{
    store.createFolder("Work", {});
    store.add(a, {"Work"});
    store.add(b);
    auto view = makeView();
    struct Case {
        std::optional<BookmarkRow> selection;
        BookmarkFolderPath expected;
    };
    // No selection means the top level, a folder means itself, and a bookmark means the folder
    // that holds it: a.md gives Work, b.md the top level.
    const Case cases[] = {
        {std::nullopt, {}},
        {BookmarkRow::folder({"Work"}), {"Work"}},
        {BookmarkRow::bookmark(a), {"Work"}},
        {BookmarkRow::bookmark(b), {}},
        {BookmarkRow::bookmark(path("gone.md")), {}}, // no longer in the snapshot
    };
    for (const Case &c : cases) {
        view->setSelection(c.selection);
        EXPECT_EQ(view->selectedFolderPath(), c.expected);
    }
    view->setSelection(BookmarkRow::folder({"Work"}));
    view->findChild<QPushButton *>("newFolderButton")->click();
    ASSERT_TRUE(view->prompt());
    EXPECT_EQ(*view->prompt(), BookmarkManagerPrompt::newFolder({"Work"}));
    // The spaces around the name are dropped, so the folder is found as Inner within Work.
    confirm(*view, "  Inner  ");
    EXPECT_TRUE(store.library().hasFolder({"Work", "Inner"}));
    EXPECT_FALSE(view->prompt());
}

TEST_F(BookmarkManagerViewTest, PromptsStartWithTheCurrentNameAliasOrNothing)
{
    store.createFolder("Work", {});
    store.createFolder("Deep", {"Work"});
    store.add(a);
    store.setAlias(QString("Alpha"), a);
    store.add(b);
    auto view = makeView();
    const BookmarkLibrary library = store.library();

    struct Case {
        QMenu *menu;
        int item;
        QString draft;
        QString title;
        QString message;
    };
    // `item` is a position in the menu: for a folder 0 renames it and 1 creates one inside it, for
    // a bookmark 0 sets the alias. The message names the folder that the result lies in, so
    // renaming Work / Deep and creating a folder in Work both show "Work". An alias prompt shows
    // the bookmark's path instead.
    const Case cases[] = {
        {view->folderActions(*library.folder({"Work", "Deep"}), view.get()), 0, "Deep", "Rename Folder", "Work"},
        {view->folderActions(*library.folder({"Work"}), view.get()), 1, "", "New Folder", "Work"},
        {view->bookmarkActions(*library.entry(a), view.get()), 0, "Alpha", "Set Alias", a},
        {view->bookmarkActions(*library.entry(b), view.get()), 0, "", "Set Alias", b},
    };
    for (const Case &c : cases) {
        c.menu->actions()[c.item]->trigger();
        EXPECT_EQ(view->draft(), c.draft);
        EXPECT_EQ(view->promptTitle(), c.title);
        ASSERT_TRUE(view->promptDialog());
        // The view's own draft and the text in the field are separate things and have to agree
        // when the prompt opens.
        EXPECT_EQ(view->promptDialog()->findChild<QLineEdit *>("promptField")->text(), c.draft);
        EXPECT_EQ(view->promptDialog()->findChild<QLabel *>("promptMessage")->text(), c.message);
        // Closes the prompt without committing, so that the next case starts with none open.
        view->setPrompting(false);
        EXPECT_FALSE(view->prompt());
    }
    // Cancelling leaves everything as it was.
    view->openPrompt(BookmarkManagerPrompt::renameFolder({"Work"}), "Work");
    view->promptDialog()->findChild<QLineEdit *>("promptField")->setText("Other");
    view->promptDialog()->findChild<QPushButton *>("promptCancel")->click();
    EXPECT_FALSE(view->prompt());
    EXPECT_TRUE(store.library().hasFolder({"Work"}));
}

TEST_F(BookmarkManagerViewTest, FolderPromptsCommitOrShowTheDuplicateAlert)
{
    store.createFolder("Work", {});
    store.createFolder("Home", {});
    auto view = makeView();
    view->setSelection(BookmarkRow::folder({"Work"}));

    // No name in the text: nothing happens, no alert.
    view->openPrompt(BookmarkManagerPrompt::newFolder({}), QString());
    confirm(*view, "   \t ");
    EXPECT_EQ(store.library().folders().size(), 2);
    EXPECT_FALSE(view->showsDuplicateFolderName());

    // Refused by the store: the alert, the selection kept.
    view->openPrompt(BookmarkManagerPrompt::renameFolder({"Work"}), "Work");
    confirm(*view, "Home");
    EXPECT_TRUE(view->showsDuplicateFolderName());
    ASSERT_TRUE(view->duplicateFolderAlert());
    EXPECT_EQ(view->duplicateFolderAlert()->text(), "A folder with that name already exists here.");
    EXPECT_EQ(view->selection(), BookmarkRow::folder({"Work"}));
    view->duplicateFolderAlert()->buttons().first()->click();
    EXPECT_FALSE(view->showsDuplicateFolderName());

    // Renaming another folder keeps the selection; renaming it clears it.
    view->openPrompt(BookmarkManagerPrompt::renameFolder({"Home"}), "Home");
    confirm(*view, "House");
    EXPECT_EQ(view->selection(), BookmarkRow::folder({"Work"}));
    view->openPrompt(BookmarkManagerPrompt::renameFolder({"Work"}), "Work");
    confirm(*view, "Job");
    // A folder row is identified by its path. After the rename nothing is called Work any more, so
    // keeping the selection would leave it pointing at a missing row.
    EXPECT_FALSE(view->selection());
    // Renaming keeps the position: Job stands where Work was, House where Home was.
    EXPECT_EQ(folderNames(store.library().folders()), QStringList({"Job", "House"}));
    EXPECT_FALSE(view->showsDuplicateFolderName());

    view->openPrompt(BookmarkManagerPrompt::newFolder({}), QString());
    // Creating a folder is held to the same rule as renaming one: Job is taken since the rename
    // above.
    confirm(*view, "Job");
    EXPECT_TRUE(view->showsDuplicateFolderName());
}

TEST_F(BookmarkManagerViewTest, AnEmptyAliasGoesToTheStoreAsTyped)
{
    store.add(a);
    store.setAlias(QString("Alpha"), a);
    auto view = makeView();
    view->openPrompt(BookmarkManagerPrompt::alias(*store.library().entry(a)), "Alpha");
    // Unlike a folder prompt, which ignores a blank name, this one passes the empty text on, and
    // the store treats it as having no alias.
    confirm(*view, "");
    EXPECT_FALSE(store.library().entry(a)->alias);
    EXPECT_EQ(tree(view->list()), QStringList({"a.md"}));
}

TEST_F(BookmarkManagerViewTest, TheMoveMenuDisablesWhereTheBookmarkIs)
{
    store.createFolder("Work", {});
    store.createFolder("Deep", {"Work"});
    store.createFolder("alpha", {});
    store.add(a);
    store.add(b, {"Work", "Deep"});
    auto view = makeView();
    const BookmarkLibrary library = store.library();

    QMenu *atTop = view->moveMenu(*library.entry(a), view.get());
    // Only the place where the bookmark already is gets disabled, here the top level.
    EXPECT_EQ(enabledTitles(atTop, false), QStringList({"Top Level"}));
    // Sorted without regard to case: alpha precedes Work although it was created later, and a
    // plain comparison would put the capital first. The tree below keeps the order of creation
    // instead.
    EXPECT_EQ(enabledTitles(atTop, true), QStringList({"alpha", "Work", "Work / Deep"}));

    QMenu *nested = view->moveMenu(*library.entry(b), view.get());
    EXPECT_EQ(enabledTitles(nested, false), QStringList({"Work / Deep"}));
    // The first action is "Top Level"; b.md is placed behind a.md, which was there before.
    nested->actions()[0]->trigger();
    EXPECT_EQ(names(store.library().children({}).entries), QStringList({"a.md", "b.md"}));
    EXPECT_EQ(tree(view->list()), QStringList({"Work/", "  Deep/", "alpha/", "a.md", "b.md"}));
}

// Names are anyone's text: a bookmark named "\u202Egnp.md" must not read
// "dm.png", nor a tab or line feed reach the row; the move menu, the tool
// tip and the prompt show the same escapes, and "&" is no mnemonic. What is
// stored and opened keeps the real name. (The store keeps such characters
// out of folder names.)
TEST_F(BookmarkManagerViewTest, HostileNamesAreShownEscaped)
{
    const QString rtl = touch(QString::fromUtf8("\u202Egnp.md"));
    const QString tab = touch("tab\tname.md");
    store.createFolder("R&D", {});
    store.setFolderExpanded(true, {"R&D"});
    store.add(rtl, {"R&D"});
    store.add(tab);
    auto view = makeView();
    // Only the control characters are replaced; the ampersand of R&D stays single, as tree rows
    // have no mnemonics.
    EXPECT_EQ(tree(view->list()), QStringList({"R&D/", "  <U+202E>gnp.md", "tab<U+0009>name.md"}));
    const QTreeWidgetItem *row = view->list()->itemFor(BookmarkRow::bookmark(rtl));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->toolTip(0).contains(QChar(0x202E)));
    // The row's further text is held under a role of its own, so it needs the same check as the
    // tool tip.
    EXPECT_FALSE(row->data(0, BookmarkTreeWidget::detailRole).toString().contains(QChar(0x202E)));

    QMenu *move = view->moveMenu(*store.library().entry(tab), view.get());
    // A single "&" in a menu title would be swallowed and underline the D; doubled, it is shown as
    // one. "Top Level" is not in the list because the bookmark is already there.
    EXPECT_EQ(enabledTitles(move, true), QStringList({"R&&D"}));

    view->openPrompt(BookmarkManagerPrompt::alias(*store.library().entry(rtl)), QString());
    ASSERT_TRUE(view->promptDialog());
    const auto *message = view->promptDialog()->findChild<QLabel *>("promptMessage");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().endsWith("/<U+202E>gnp.md")) << message->text().toStdString();

    // Looked up by the real path: the escapes belong to the display and must not get into the
    // stored entry.
    EXPECT_TRUE(store.library().entry(rtl).has_value()) << "stored as it is";
}

// A name that is not UTF-8 arrives percent-encoded in the dropped address;
// its bytes are kept, so the file is found and bookmarked like any other.
TEST_F(BookmarkManagerViewTest, ADroppedFileWhoseNameIsNotUtf8IsBookmarked)
{
    // The path of an empty name ends in a slash, so a file name can be appended directly.
    const QByteArray folder = encodeFileName(path(QString()));
    const QByteArray bytes = folder + "bad\xff"
                                      "name.md";
    // Created with the system call, so that the raw bytes reach the disk without passing through a
    // QString.
    const int fd = ::open(bytes.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto view = makeView();
    QMimeData files;
    // The byte 0xFF occurs nowhere in valid UTF-8, so "%FF" cannot be decoded as text. The slashes
    // of the folder are left unencoded to keep the path's parts apart.
    files.setUrls(
        {QUrl::fromEncoded("file://" + QUrl::toPercentEncoding(QString::fromLatin1(folder), "/") + "bad%FFname.md")});
    ASSERT_TRUE(view->handleDrop(&files, false, {}));
    // Waits for the outcome rather than for the entry: it is set for a refused file too, so a
    // refusal shows up in the checks below instead of as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.lastDrop().has_value(); }, 5000));
    EXPECT_EQ(view->feedbackText(), QString()) << "not refused as missing";
    ASSERT_EQ(store.library().entries().size(), 1);
    // Compared as bytes, which proves that the stored path still leads to the same file.
    EXPECT_EQ(encodeFileName(store.library().entries()[0].path), bytes);
    QTest::qWait(0);
    // The doubled backslash is C++ spelling; the row reads bad\xFFname.md, with the undecodable
    // byte written out.
    EXPECT_EQ(tree(view->list()), QStringList({"bad\\xFFname.md"}));
}

TEST_F(BookmarkManagerViewTest, RemovingClearsTheSelectionAndReportsOnlyRealRemovals)
{
    store.add(a);
    store.add(b);
    auto view = makeView();
    QSignalSpy changes(&model, &BookmarkManagerModel::bookmarksChanged);
    // A copy, so that it can be used again below once the store has dropped the entry.
    const BookmarkEntry entry = *store.library().entry(a);
    view->setSelection(BookmarkRow::bookmark(a));
    view->remove(entry);
    EXPECT_FALSE(store.isBookmarked(a));
    EXPECT_FALSE(view->selection());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(tree(view->list()), QStringList({"b.md"}));

    // Again from a stale snapshot: nothing to remove, nothing reported.
    view->setSelection(BookmarkRow::bookmark(a));
    view->remove(entry);
    EXPECT_EQ(changes.count(), 1);
    // The selection is cleared even though nothing was removed.
    EXPECT_FALSE(view->selection());
}

TEST_F(BookmarkManagerViewTest, TheDeleteKeyRemovesTheSelectedRow)
{
    store.createFolder("Work", {});
    store.add(a, {"Work"});
    store.add(b);
    auto view = makeView();
    view->show();
    view->list()->setFocus();

    QTest::keyClick(view->list(), Qt::Key_Delete); // nothing selected
    EXPECT_EQ(store.library().entries().size(), 2);

    view->setSelection(BookmarkRow::bookmark(b));
    QTest::keyClick(view->list(), Qt::Key_Delete);
    EXPECT_FALSE(store.isBookmarked(b));

    // The folder goes at once; its bookmark moves up a level.
    view->setSelection(BookmarkRow::folder({"Work"}));
    QTest::keyClick(view->list(), Qt::Key_Delete);
    EXPECT_TRUE(store.library().folders().isEmpty());
    EXPECT_EQ(tree(view->list()), QStringList({"a.md"}));
    EXPECT_FALSE(view->selection());
}

TEST_F(BookmarkManagerViewTest, DoubleClickOpensAndASingleClickSelects)
{
    store.add(a);
    store.add(b);
    auto view = makeView();
    // The view needs a size and must be shown, since a row that is not laid out has no useful
    // rectangle to click in.
    view->resize(480, 320);
    view->show();
    BookmarkTreeWidget *list = view->list();
    // The rectangle is in the viewport's coordinates, so the clicks below go to the viewport and
    // not to the list.
    const QPoint point = list->visualItemRect(list->itemFor(BookmarkRow::bookmark(b))).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(view->selection(), BookmarkRow::bookmark(b));
    EXPECT_TRUE(host.opened.isEmpty());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
    // Exactly one entry: the single clicks contained in a double click must not open the file as
    // well.
    EXPECT_EQ(host.opened, QStringList({b}));
}

TEST_F(BookmarkManagerViewTest, BookmarkDragsMoveAndNeverLeaveTheProcess)
{
    store.createFolder("Work", {});
    store.add(a, {"Work"});
    store.add(b, {"Work"});
    store.add(c);
    auto view = makeView();
    std::unique_ptr<QMimeData> drag(BookmarkManagerView::dragData(*store.library().entry(c)));
    // Nothing of it is offered to other applications.
    EXPECT_TRUE(drag->formats().isEmpty());
    // A drag from elsewhere that names our type is no bookmark drag.
    EXPECT_FALSE(BookmarkManagerView::draggedPath(drag.get(), false));
    // The same object is refused when the flag says it comes from another process; what it
    // contains is not enough.
    EXPECT_FALSE(view->handleReorder(drag.get(), false, {"Work"}, std::nullopt));

    // In front of the entry that follows the insertion point.
    const QList<BookmarkEntry> work = store.library().children({"Work"}).entries;
    // Work holds a.md and b.md. Inserting at 1 means in front of b.md; 2 is past the last entry,
    // so there is nothing to go in front of.
    EXPECT_EQ(BookmarkManagerView::sibling(1, work), b);
    EXPECT_FALSE(BookmarkManagerView::sibling(2, work));
    // This both changes the folder and sets the position: c.md leaves the top level and lands
    // between a.md and b.md.
    ASSERT_TRUE(view->handleReorder(drag.get(), true, {"Work"}, BookmarkManagerView::sibling(1, work)));
    QTest::qWait(0);
    EXPECT_EQ(names(store.library().children({"Work"}).entries), QStringList({"a.md", "c.md", "b.md"}));

    // Onto the top level (the panel) with file URLs too: a move only.
    drag->setUrls({QUrl::fromLocalFile(touch("new.md"))});
    QSignalSpy changes(&model, &BookmarkManagerModel::bookmarksChanged);
    ASSERT_TRUE(view->handleDrop(drag.get(), true, {}));
    // A fixed wait, because the point is that nothing happens: adding new.md by mistake would take
    // a moment to show.
    QTest::qWait(50);
    EXPECT_EQ(names(store.library().children({}).entries), QStringList({"c.md"}));
    EXPECT_FALSE(store.isBookmarked(path("new.md")));
    // A move keeps the set of bookmarked files the same, so it is not reported as a change of
    // bookmarks.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(tree(view->list()), QStringList({"Work/", "  a.md", "  b.md", "c.md"}));
}

TEST_F(BookmarkManagerViewTest, TheFeedbackLineShowsTheLastDrop)
{
    auto view = makeView();
    EXPECT_TRUE(view->feedbackText().isEmpty());
    model.setLastDrop(BookmarkDropOutcome{{}, {{path("x.pipe"), BookmarkDropOutcome::Rejection::unsupported}}});
    // Read right after the model was changed: the line follows the model's signal directly,
    // without a turn of the event loop.
    EXPECT_EQ(view->feedbackText(), "Not added (1): x.pipe (not a regular file)");
    model.setLastDrop(BookmarkDropOutcome{});
    EXPECT_TRUE(view->feedbackText().isEmpty());
}

TEST_F(BookmarkManagerViewTest, AnotherWindowComingToTheFrontReloads)
{
    auto view = makeView();
    view->show();
    store.add(a); // from elsewhere: the toolbar's star, the command line
    // Still empty, as no event has been handled since the store was changed.
    EXPECT_TRUE(tree(view->list()).isEmpty());
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation is reported by the window system through the event loop, so the row is awaited
    // for up to three seconds rather than read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree(view->list()) == QStringList({"a.md"}); }, 3000));
}

} // namespace
