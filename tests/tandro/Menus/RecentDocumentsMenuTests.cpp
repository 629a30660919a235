// Open Recent: rebuilt on every opening, with its folder column and the
// clear item.
#include "tandro/Menus/RecentDocumentsMenuController.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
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

TEST(RecentDocumentsMenu, RebuiltOnEachOpeningWithTheClearItemAlwaysLast)
{
    QStringList paths;
    QStringList opened;
    int cleared = 0;
    RecentDocumentsMenuController controller([&] { return paths; }, [&](const QString &path) { opened << path; },
                                             [&] { ++cleared; });
    QMenu menu;
    controller.menuNeedsUpdate(&menu);
    EXPECT_EQ(texts(menu), QStringList{"Clear Menu"}) << "an empty list: the clear item alone, no separator";

    // Two files of one name: the folder column tells them apart; a gone
    // file stays listed.
    paths = {"/srv/a/notes.md", "/srv/b/notes.md", "/gone/missing.md"};
    controller.menuNeedsUpdate(&menu);
    EXPECT_EQ(texts(menu),
              (QStringList{"notes.md\t/srv/a", "notes.md\t/srv/b", "missing.md\t/gone", "-", "Clear Menu"}));
    menu.actions()[1]->trigger();
    menu.actions()[2]->trigger();
    EXPECT_EQ(opened, (QStringList{"/srv/b/notes.md", "/gone/missing.md"}));
    menu.actions().constLast()->trigger();
    EXPECT_EQ(cleared, 1);
}

TEST(RecentDocumentsMenu, FoldersAreShortenedFromTheirStart)
{
    QFont font;
    const QFontMetrics metrics(font);
    const QString home = QDir::homePath();
    struct Case {
        QString path;
        int maxWidth;
        QString expected;
    };
    const QString deep = "/srv/alpha/beta/gamma/delta";
    const Case cases[] = {
        {"/top.md", 320, "/"},
        {home + "/notes.md", 320, "~"},
        {home + "/docs/notes.md", 320, "~/docs"},
        {deep + "/notes.md", 320, deep},
        // Leading folders go until the rest fits.
        {deep + "/notes.md", metrics.horizontalAdvance("…/gamma/delta"), "…/gamma/delta"},
        // Even the last folder alone too wide: shown whole after "…/".
        {deep + "/notes.md", 1, "…/delta"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecentDocumentsMenuController::displayFolder(c.path, font, c.maxWidth), c.expected)
            << c.path.toStdString() << " in " << c.maxWidth;
}

} // namespace
