// Open Recent: rebuilt on every opening, with its folder column and the
// clear item.
#include "tandro/Menus/RecentDocumentsMenuController.h"
#include "tandro/ViewerViews/FileMenuTitleLayout.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

QStringList texts(const QMenu &menu)
{
    QStringList result;
    for (const QAction *action : menu.actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// The application as the menu reaches it: the paths it lists, and what the
// menu asked of it.
struct FakeRecentDocuments final : RecentDocumentsMenuHost {
    QStringList paths;
    QStringList opened;
    int cleared = 0;

    QStringList recentDocumentPaths() const override { return paths; }
    void openRecentDocument(const QString &path) override { opened << path; }
    void clearRecentDocuments() override { ++cleared; }
};

TEST(RecentDocumentsMenu, RebuiltOnEachOpeningWithTheClearItemAlwaysLast)
{
    FakeRecentDocuments host;
    QStringList &paths = host.paths;
    RecentDocumentsMenuController controller(&host);
    QMenu menu;
    controller.menuNeedsUpdate(&menu);
    EXPECT_EQ(texts(menu), QStringList{"Clear Menu"}) << "an empty list: the clear item alone, no separator";

    // Two files of one name: the folder column tells them apart; a gone
    // file stays listed.
    paths = {"/srv/a/notes.md", "/srv/b/notes.md", "/gone/missing.md"};
    controller.menuNeedsUpdate(&menu);
    EXPECT_EQ(texts(menu), (QStringList{"notes.md", "notes.md", "missing.md", "-", "Clear Menu"}));
    // The folder is drawn in a column of its own, not as the item's key.
    QStringList folders;
    for (const QAction *action : menu.actions().first(3)) {
        folders << FileMenuTitleLayout::folderColumn(action);
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_FALSE(action->text().contains('\t'));
    }
    EXPECT_EQ(folders, (QStringList{"/srv/a", "/srv/b", "/gone"}));
    menu.actions()[1]->trigger();
    menu.actions()[2]->trigger();
    EXPECT_EQ(host.opened, (QStringList{"/srv/b/notes.md", "/gone/missing.md"}));
    menu.actions().constLast()->trigger();
    EXPECT_EQ(host.cleared, 1);
}

} // namespace
