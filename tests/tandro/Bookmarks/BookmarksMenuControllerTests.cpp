/*
 * Checks how the Bookmarks menu is rebuilt from the store each time it is about to show. The
 * fixture puts the two standing items into a menu, attaches the controller and then emits
 * aboutToShow by hand, so no window has to open. Tests change the store, rebuild, and compare the
 * menu's shape or trigger its items, whose effects end up in a recording host. Replaced items are
 * deleted later, so tests that count or compare what is left flush the deferred deletions first.
 */
#include "tests/tandro/Bookmarks/BookmarkFixture.h"

#include "tandro/Bookmarks/BookmarksMenuController.h"
#include "tandro/Menus/MainMenuBuilder.h"
#include "tandro/ViewerViews/FileMenuTitleLayout.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

using namespace tandro;
using namespace tandro::test;

namespace {

// Notes the paths opened and counts the prune requests instead of acting on them. The library is
// read from the store on each call, so a rebuild sees the latest changes.
class RecordingMenuHost final : public BookmarksMenuHost {
public:
    explicit RecordingMenuHost(BookmarkStore &store) : store(store) {}
    BookmarkLibrary bookmarkLibrary() const override { return store.library(); }
    void openBookmark(const QString &path) override { opened.append(path); }
    void removeMissingBookmarks() override { ++prunes; }

    BookmarkStore &store;
    QStringList opened;
    int prunes = 0;
};

// "-" for a separator, "name>" for a submenu, the text otherwise.
QStringList shape(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            out.append("-");
        else if (action->menu())
            out.append(action->text() + ">");
        else
            out.append(action->text());
    }
    return out;
}

// The Bookmarks menu as the menu bar builds it: the toggle and the manager
// item, whose routing and validation are the bar's.
class BookmarksMenuControllerTest : public BookmarkFixture {
protected:
    void SetUp() override
    {
        BookmarkFixture::SetUp();
        toggle = MainMenuBuilder::addBookmarkToggleItem(menu);
        edit = menu.addAction("Edit Bookmarks…");
        edit->setShortcut(QKeySequence("Shift+Ctrl+D"));
        // Attached after the standing items, so these keep positions 0 and 1 and the controller's
        // own items follow from 2.
        controller.attach(&menu);
    }
    QMenu *rebuilt()
    {
        emit menu.aboutToShow();
        return &menu;
    }
    // The host comes before the controller that points to it, and the menu after both, so the menu
    // is destroyed first.
    RecordingMenuHost menuHost{store};
    BookmarksMenuController controller{&menuHost};
    QMenu menu;
    QAction *toggle = nullptr;
    QAction *edit = nullptr;
};

TEST_F(BookmarksMenuControllerTest, WithoutBookmarksOnlyTheToggleAndTheEditItemShow)
{
    EXPECT_EQ(shape(rebuilt()), QStringList({"Add Bookmark", "Edit Bookmarks…"}));
    // The standing items are the bar's own, kept with their keys across
    // rebuilds, before and after the bookmarks come and go.
    store.add(touch("a.md"));
    rebuilt();
    store.remove(path("a.md"));
    rebuilt();
    // No event loop runs here, so pending deletions are carried out by hand. If a rebuild had
    // scheduled a standing item for deletion, it would be gone from the list compared next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(menu.actions(), QList<QAction *>({toggle, edit}));
    EXPECT_EQ(toggle->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(edit->shortcut(), QKeySequence("Shift+Ctrl+D"));
}

TEST_F(BookmarksMenuControllerTest, AnEmptyFolderGetsAnEmptySubmenuBetweenSeparators)
{
    store.createFolder("Empty", {});
    EXPECT_EQ(shape(rebuilt()),
              QStringList({"Add Bookmark", "Edit Bookmarks…", "-", "Empty>", "-", "Remove Missing Bookmarks…"}));
    // The submenu is there but holds nothing, not even a placeholder item.
    EXPECT_TRUE(menu.actions()[3]->menu()->actions().isEmpty());
    menu.actions().last()->trigger();
    EXPECT_EQ(menuHost.prunes, 1);
}

TEST_F(BookmarksMenuControllerTest, FoldersComeFirstAtEveryLevelAndBookmarksOpen)
{
    // Added before the folders, yet expected after them. Within each group the order is that of
    // adding, not the alphabet: B stays before A.
    store.add(touch("top.md"));
    store.createFolder("B", {});
    store.createFolder("A", {});
    store.createFolder("Inner", {"B"});
    store.add(touch("inb.md"), {"B"});
    store.add(touch("top2.md"));
    rebuilt();
    EXPECT_EQ(shape(&menu), QStringList({"Add Bookmark", "Edit Bookmarks…", "-", "B>", "A>", "top.md", "top2.md", "-",
                                         "Remove Missing Bookmarks…"}));
    EXPECT_EQ(shape(menu.actions()[3]->menu()), QStringList({"Inner>", "inb.md"}));
    menu.actions()[3]->menu()->actions()[1]->trigger();
    EXPECT_EQ(menuHost.opened, QStringList({path("inb.md")}));
    // A rebuild replaces the items of the last one.
    rebuilt();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only B and A are direct children, as Inner belongs to B's submenu. Submenus left over from
    // the earlier rebuild would raise the count to 4.
    EXPECT_EQ(menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly).size(), 2);
    EXPECT_EQ(menu.actions().size(), 9);
}

TEST_F(BookmarksMenuControllerTest, EqualNamesAreToldApartByTheirFolderColumn)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("one"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("two"));
    store.add(touch("one/notes.md"));
    store.add(touch("two/notes.md"));
    rebuilt();
    // Without folders, the bookmarks start right after the separator, at 3 and 4.
    const QAction *first = menu.actions()[3];
    const QAction *second = menu.actions()[4];
    EXPECT_EQ(first->text(), second->text());
    // Only the end is compared, because the temporary folder in front differs from run to run.
    EXPECT_TRUE(FileMenuTitleLayout::folderColumn(first).endsWith("/one"));
    EXPECT_TRUE(FileMenuTitleLayout::folderColumn(second).endsWith("/two"));
    EXPECT_FALSE(first->icon().isNull());
}

TEST_F(BookmarksMenuControllerTest, AnItemWithoutAFileDoesNothing)
{
    // An action that carries no path, and then no action at all, must both be ignored without
    // reaching the host.
    QAction stray("stray");
    controller.openBookmark(&stray);
    controller.openBookmark(nullptr);
    EXPECT_TRUE(menuHost.opened.isEmpty());
}

} // namespace
