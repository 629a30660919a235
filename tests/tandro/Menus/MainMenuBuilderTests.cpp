// The menu bar as built: menus, items, keys and tags, items the application
// lacks, and the shortcut lists read off it.
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Menus/KeyboardShortcutsView.h"
#include "tandro/Menus/MainMenuBuilder.h"
#include "tandro/Menus/MenuShortcutCatalog.h"
#include "tandro/Viewer/CommandTable.h"
#include "tests/tandro/Menus/MenuFakes.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMultiHash>

#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace tandro;

namespace {

// Builds the bar for an application that has every command except those in missing; with no
// argument nothing is held back, which gives the full menu. The returned pointer owns the bar, so
// each test keeps it in a local for as long as it reads actions off it.
std::unique_ptr<QMenuBar> buildBar(const QSet<Command> &missing = {})
{
    // The set is captured by value: the default argument is a temporary that dies with the call,
    // so a reference would dangle if the predicate were kept any longer than that.
    return std::unique_ptr<QMenuBar>(
        MainMenuBuilder::build([missing](Command command) { return !missing.contains(command); }));
}

// Looks an item up by its object name, not its text, so wording and translation do not matter.
// Gives null when no item has the name, and the test of left-out items relies on that.
QAction *item(const QMenuBar &bar, const QString &name)
{
    for (QAction *action : MainMenuBuilder::allItems(bar)) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// Lists the menu's own entries in order, with "-" for a separator, so one list comparison checks
// order and grouping together. Entries inside a submenu are not followed; the submenu shows up as
// a single entry.
QStringList itemNames(const QMenu &menu)
{
    QStringList names;
    for (const QAction *action : menu.actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

TEST(MainMenuBuilder, MenusInOrderWithTheirKeysInTheDesktopsForm)
{
    const auto bar = buildBar();
    QStringList menus;
    // Each action on the bar must carry a menu, as the pointer is used unchecked here.
    for (const QAction *top : bar->actions())
        menus << top->menu()->objectName();
    EXPECT_EQ(menus, (QStringList{"menu.file.title", "menu.edit.title", "menu.view.title", "menu.bookmarks.title",
                                  "menu.window.title", "menu.help.title"}));
    // Alt and a letter opens each menu: every title marks one, none twice.
    QSet<QChar> mnemonics;
    for (const QAction *top : bar->actions()) {
        // The letter after the ampersand is the mnemonic: a title "&File" has its mark at 0 and
        // gives "f". Lower case is compared because Alt+F and Alt+f are the same key press.
        const QString title = top->text();
        const qsizetype mark = title.indexOf(QLatin1Char('&'));
        // This has to stop the test, not just record a failure, since a title with no mark, or
        // with the mark at its very end, leaves no letter for the lines below to read.
        ASSERT_TRUE(mark >= 0 && mark + 1 < title.size()) << title.toStdString();
        EXPECT_TRUE(!mnemonics.contains(title.at(mark + 1).toLower())) << title.toStdString();
        mnemonics.insert(title.at(mark + 1).toLower());
    }

    struct Case {
        const char *name;
        const char *keys; // every key of the item, as Qt writes it
        // Set only where the exact command matters; rows that leave it out still need some command
        // on their item.
        std::optional<Command> command = std::nullopt;
    };
    // An empty key string means the item must exist but carry no shortcut. The order within a
    // string counts too: Qt treats the first shortcut as the primary one, so "F9, Ctrl+S" and
    // "Ctrl+S, F9" are different results.
    const Case cases[] = {
        {"menu.file.newTab", "Ctrl+T"},
        {"menu.file.open", "Ctrl+O"},
        {"menu.file.quickOpen", "Ctrl+P"},
        {"menu.file.close", "Ctrl+W"},
        {"menu.file.print", "Ctrl+Shift+P"},
        {"menu.file.quit", "Ctrl+Q"},
        {"menu.edit.redo", "Ctrl+Shift+Z"},
        {"menu.edit.delete", ""},
        {"menu.edit.findNext", "Ctrl+G, F3"},
        {"menu.edit.findPrevious", "Ctrl+Shift+G, Shift+F3"},
        {"menu.edit.jump", "Ctrl+Shift+F"},
        {"menu.app.settings", "Ctrl+,"},
        {"menu.view.actualSize", "Ctrl+0"},
        {"menu.view.zoomIn", "Ctrl++, Ctrl+="},
        {"menu.view.zoomOut", "Ctrl+-"},
        {"menu.view.showRendered", "Ctrl+1", Command::showRendered},
        {"menu.view.showSource", "Ctrl+2", Command::showSource},
        {"menu.view.showDiff", "Ctrl+3"},
        {"menu.view.diffSideBySide", "Ctrl+\\"},
        {"menu.view.comparisonTarget.1", "", Command::compareWithParentBranch},
        {"menu.view.comparisonTarget.2", "", Command::compareWithDefaultBranch},
        {"menu.view.comparisonTarget.3", "", Command::compareWithHead},
        {"menu.view.showLineNumbers", "Ctrl+L"},
        {"menu.view.toggleSidebar", "F9, Ctrl+S"},
        {"menu.view.focusSidebar", "Ctrl+Left"},
        {"menu.view.focusContent", "Ctrl+Right"},
        {"menu.view.goBack", "Ctrl+["},
        {"menu.view.goForward", "Ctrl+]"},
        {"menu.view.showHiddenFiles", "Meta+Ctrl+H"},
        {"menu.view.showChangedFilesOnly", "Meta+Ctrl+G"},
        {"menu.view.sidebarTreeLayout", "Meta+Ctrl+T"},
        {"menu.view.enterFullScreen", "F11, Meta+Ctrl+F"},
        {"menu.bookmarks.add", "Ctrl+D"},
        {"menu.bookmarks.edit", "Ctrl+Shift+D"},
        {"menu.window.minimize", "Ctrl+M"},
        {"menu.window.zoom", ""},
        {"menu.help.visitWebsite", "Ctrl+?"},
    };
    for (const Case &c : cases) {
        const QAction *action = item(*bar, c.name);
        ASSERT_TRUE(action) << c.name;
        QStringList keys;
        // PortableText spells keys the same on every platform and in every language, which lets
        // the table hold plain literals.
        for (const QKeySequence &key : action->shortcuts())
            keys << key.toString(QKeySequence::PortableText);
        EXPECT_EQ(keys.join(", "), c.keys) << c.name;
        ASSERT_TRUE(commandOf(*action)) << c.name;
        if (c.command) {
            EXPECT_EQ(commandOf(*action), c.command) << c.name;
        }
        // Text equal to the object name counts as missing, just like empty text.
        EXPECT_FALSE(action->text().isEmpty() || action->text() == c.name) << c.name << " has no text of its own";
    }

    // Two items on one key would both stay silent.
    QHash<QKeySequence, QString> owners;
    // Goes over all items of the bar and not just the table above, so a new item that takes a used
    // key fails here even if nobody adds a row for it. An item listing one key twice fails as
    // well, because each key is entered before the next is checked.
    for (const QAction *action : MainMenuBuilder::allItems(*bar)) {
        for (const QKeySequence &key : action->shortcuts()) {
            EXPECT_FALSE(owners.contains(key))
                << key.toString().toStdString() << " is on " << owners.value(key).toStdString() << " and "
                << action->objectName().toStdString();
            owners.insert(key, action->objectName());
        }
    }
}

TEST(MainMenuBuilder, ItemsTheApplicationLacksAreLeftOutWithTheirSeparators)
{
    const auto full = buildBar();
    // The full menus are pinned first, so that the shorter lists below can be read as the
    // difference.
    EXPECT_EQ(itemNames(*MainMenuBuilder::findMenu(*full, "menu.file.title")),
              (QStringList{"menu.file.newTab", "menu.file.open", "menu.file.quickOpen", "-", "menu.file.openRecent",
                           "menu.file.recentRepositories", "-", "menu.file.close", "-", "menu.file.print", "-",
                           "menu.file.quit"}));
    EXPECT_EQ(itemNames(*MainMenuBuilder::findMenu(*full, "menu.help.title")),
              (QStringList{"menu.help.featureOverview", "menu.help.keyboardShortcuts", "menu.help.aiIntegration", "-",
                           "menu.help.visitWebsite", "menu.help.githubIssues", "menu.help.ossAcknowledgements", "-",
                           "menu.app.checkForUpdates", "menu.app.installCLI", "-", "menu.app.about"}));

    // Without quick open, the panels, the updater and the installer: no dead
    // items, and Ctrl+P is nobody's.
    const auto lean = buildBar({Command::quickOpen, Command::settings, Command::about, Command::checkForUpdates,
                                Command::installCommandLineTool, Command::featureOverview, Command::aiIntegration,
                                Command::acknowledgements, Command::showBookmarkManager});
    EXPECT_FALSE(item(*lean, "menu.file.quickOpen"));
    EXPECT_FALSE(item(*lean, "menu.app.settings"));
    EXPECT_FALSE(item(*lean, "menu.bookmarks.edit"));
    // Reads the primary shortcut of each item, the one Ctrl+P would be if another item had taken
    // it over.
    for (const QAction *action : MainMenuBuilder::allItems(*lean))
        EXPECT_NE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P)) << action->objectName().toStdString();
    // The full Help menu has twelve entries, three of them separators. Six items go, which empties
    // the last two groups, so four entries and a single separator remain.
    EXPECT_EQ(itemNames(*MainMenuBuilder::findMenu(*lean, "menu.help.title")),
              (QStringList{"menu.help.keyboardShortcuts", "-", "menu.help.visitWebsite", "menu.help.githubIssues"}));
    // Ending on a real item shows that no separator is left hanging at the bottom of the menu.
    EXPECT_EQ(itemNames(*MainMenuBuilder::findMenu(*lean, "menu.edit.title")).constLast(), "menu.edit.jump");
}

TEST(MenuShortcutCatalog, SectionsAreReadOffTheBuiltMenu)
{
    const auto bar = buildBar();
    const QList<ShortcutSection> sections = MenuShortcutCatalog::groups(*bar, "tandro");
    QStringList titles;
    for (const ShortcutSection &section : sections)
        titles << section.title;
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Bookmarks", "Window", "Help"}));

    // Flattens one section to "title = key" strings. An unknown title gives an empty list, so a
    // missing section shows up as a failed comparison and not as a crash.
    const auto rows = [&](const QString &title) {
        QStringList result;
        for (const ShortcutSection &section : sections) {
            if (section.title == title) {
                for (const ShortcutEntry &entry : section.entries)
                    result << entry.title + " = " + entry.key;
            }
        }
        return result;
    };
    // A command's every key, the tab window's own keys too.
    EXPECT_EQ(rows("Window"), (QStringList{"Minimize = Ctrl+M", "Show Previous Tab = Ctrl+Shift+Tab / Ctrl+PgUp",
                                           "Show Next Tab = Ctrl+Tab / Ctrl+PgDown"}));
    // Help has many items but one row: an item without a key gets none.
    EXPECT_EQ(rows("Help"), QStringList{"tandro Website = Ctrl+?"});
    EXPECT_EQ(rows("Bookmarks"), (QStringList{"Add Bookmark = Ctrl+D", "Edit Bookmarks… = Ctrl+Shift+D"}));
    const QStringList view = rows("View");
    EXPECT_TRUE(view.contains("Zoom In = Ctrl++ / Ctrl+="));
    // The menu item itself has just Ctrl+[, as the table in the first test pins down; Alt+Left is
    // added to the row from the command's other keys.
    EXPECT_TRUE(view.contains("Back = Ctrl+[ / Alt+Left"));
    EXPECT_TRUE(view.contains("Forward = Ctrl+] / Alt+Right"));
    EXPECT_TRUE(rows("Edit").contains("Find Next = Ctrl+G / F3"));
    EXPECT_TRUE(view.contains("Side by Side Changes = Ctrl+\\"));
    EXPECT_TRUE(view.contains("Show Hidden Files = Meta+Ctrl+H"));
    // The keys the desktops leave to applications, beside the ones they may keep.
    EXPECT_TRUE(view.contains("Show or Hide Sidebar = F9 / Ctrl+S"));
    EXPECT_TRUE(view.contains("Full Screen = F11 / Meta+Ctrl+F"));
    // One row per side, with the key that switches sides.
    EXPECT_TRUE(view.contains("Show Rendered = Ctrl+1 / Ctrl+U"));
    EXPECT_TRUE(view.contains("Show Source = Ctrl+2 / Ctrl+U"));
    QSet<QString> viewTitles;
    for (const QString &row : view) {
        // Cuts at the first equals sign with a space on both sides, so "Zoom In = Ctrl++ / Ctrl+="
        // gives "Zoom In"; the one inside the key has no spaces and does not count.
        const QString title = row.section(" = ", 0, 0);
        EXPECT_FALSE(viewTitles.contains(title)) << title.toStdString() << " twice";
        viewTitles.insert(title);
    }
    // The comparison targets have no key and live in a submenu.
    for (const QString &row : view)
        EXPECT_FALSE(row.contains("Branch") || row.contains("HEAD")) << row.toStdString();

    // A menu without a title takes the one given; one without keys gives none.
    QMenuBar untitled;
    // These actions are made by hand and have no command tag, so a shortcut set on the action must
    // be enough to produce a section.
    untitled.addMenu(QString())->addAction("Quit")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    untitled.addMenu("Empty")->addAction("Nothing");
    const QList<ShortcutSection> own = MenuShortcutCatalog::groups(untitled, "tandro");
    // One section out of two menus: "Empty" is dropped. The check must stop the test because the
    // next line indexes the list.
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].title, "tandro");
}

// The panel lists exactly the keyed commands of the menu, in menu order,
// each with every key its item has (as Qt itself writes them) and the
// window's own keys besides, before the document's and the sidebar's
// sections.
TEST(KeyboardShortcutsView, ListsTheKeysOfTheBuiltMenuThenTheDocumentAndSidebar)
{
    // The snapshot is shared by the whole process and allSections reads from it, so it is emptied
    // first; otherwise the result would depend on which test ran before.
    MenuShortcutCatalog::setSnapshot({});
    EXPECT_EQ(KeyboardShortcutsView::allSections().constFirst().title, "Document")
        << "before the menu is installed the panel starts with the document's keys";

    const auto bar = buildBar();
    MenuShortcutCatalog::setSnapshot(MenuShortcutCatalog::groups(*bar, "tandro"));
    // The items of the menus themselves whose command has a key (submenus'
    // items have none), and the keys of each item.
    QStringList expectedTitles;
    // Runs parallel to expectedTitles: index i in both lists is the same menu item.
    QList<QStringList> itemKeys;
    for (const QAction *top : bar->actions()) {
        for (const QAction *action : top->menu()->actions()) {
            const std::optional<Command> command = commandOf(*action);
            // Separators and entries without a command tag are skipped. The keys are asked of the
            // command table and not of the action, so a command whose keys are not on its item is
            // still expected in the panel.
            if (!command || CommandTable::allKeys(*command).isEmpty())
                continue;
            expectedTitles << MainMenuBuilder::plainTitle(action->text());
            QStringList keys;
            // NativeText here, unlike the first test, because these strings are compared with what
            // the panel shows to the user.
            for (const QKeySequence &key : action->shortcuts())
                keys << key.toString(QKeySequence::NativeText);
            itemKeys << keys;
        }
    }
    KeyboardShortcutsView view(KeyboardShortcutsView::allSections());
    QStringList listedTitles;
    QStringList listedKeys;
    QStringList sectionTitles;
    for (const ShortcutSection &section : view.groups()) {
        sectionTitles << section.title;
        // The title has already been appended, so sizes 1 to 6 are the six menus' sections and
        // their rows are collected; the seventh and eighth add just their titles.
        if (sectionTitles.size() <= 6) {
            for (const ShortcutEntry &entry : section.entries) {
                listedTitles << entry.title;
                listedKeys << entry.key;
            }
        }
    }
    EXPECT_EQ(listedTitles, expectedTitles);
    // A failed comparison above does not stop the test, so the shorter length keeps the index
    // valid in both lists.
    for (qsizetype i = 0; i < std::min(listedKeys.size(), itemKeys.size()); ++i) {
        // The spaces around the slash are part of the separator: "Ctrl++ / Ctrl+=" splits into
        // "Ctrl++" and "Ctrl+=".
        const QStringList listed = listedKeys[i].split(" / ");
        for (const QString &key : itemKeys[i])
            EXPECT_TRUE(listed.contains(key)) << expectedTitles[i].toStdString() << ": " << key.toStdString();
        // At least as many, not equal: a row may also hold keys the window answers itself, as Back
        // does with two keys against one on its item.
        EXPECT_GE(listed.size(), itemKeys[i].size());
    }
    EXPECT_EQ(sectionTitles.mid(6), (QStringList{"Document", "Sidebar"}));

    // Every row's texts are on screen and can be selected.
    QStringList shown;
    for (const QLabel *label : view.widget()->findChildren<QLabel *>()) {
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        shown << label->text();
    }
    for (const ShortcutSection &section : view.groups()) {
        EXPECT_TRUE(shown.contains(section.title));
        for (const ShortcutEntry &entry : section.entries) {
            EXPECT_TRUE(shown.contains(entry.title)) << entry.title.toStdString();
            EXPECT_TRUE(shown.contains(entry.key)) << entry.key.toStdString();
        }
    }
    EXPECT_GE(view.minimumWidth(), 400);
    EXPECT_GE(view.minimumHeight(), 320);
    // Clears the shared snapshot again so that later tests do not see this bar's sections.
    MenuShortcutCatalog::setSnapshot({});
}

// Every key of every command in the table is in the panel, on the row of
// that command's title: the panel and the keys read the same rows. Those
// the window answers itself were missing once.
TEST(KeyboardShortcutsView, ListsEveryKeyOfEveryCommand)
{
    const auto bar = buildBar();
    MenuShortcutCatalog::setSnapshot(MenuShortcutCatalog::groups(*bar, "tandro"));
    // A multi-hash, because one title has several keys; the lookup below asks for the pair, so a
    // key listed on the wrong row does not count.
    QMultiHash<QString, QString> listed; // title → each key of its row
    QStringList everyKey;
    for (const ShortcutSection &section : KeyboardShortcutsView::allSections()) {
        for (const ShortcutEntry &entry : section.entries) {
            for (const QString &key : entry.key.split(" / ")) {
                listed.insert(entry.title, key);
                everyKey << key;
            }
        }
    }
    for (const CommandRow &row : CommandTable::rows()) {
        // The table holds the key of a localized string, so the title has to be looked up and
        // stripped in the same way as the panel's before the two can match.
        const QString title = MainMenuBuilder::plainTitle(localized(row.titleKey));
        for (const QKeySequence &key : CommandTable::allKeys(row.command)) {
            // Takes the first chord of the sequence; a further chord would not be compared.
            const QKeyCombination combination = key[0];
            const QString text =
                ShortcutKey::fromKey(int(combination.key()), combination.keyboardModifiers()).displayName();
            EXPECT_TRUE(listed.contains(title, text)) << row.titleKey << ": " << text.toStdString();
        }
    }
    // The loop above follows the table, so a key removed from the table would go unnoticed there.
    // These are spelled out to catch that, whichever row they are on.
    for (const char *key : {"Ctrl+Tab", "Ctrl+Shift+Tab", "Ctrl+PgUp", "Ctrl+PgDown", "Alt+Left", "Alt+Right", "Ctrl+R",
                            "F3", "Shift+F3", "Ctrl+="})
        EXPECT_TRUE(everyKey.contains(key)) << key;
    MenuShortcutCatalog::setSnapshot({});
}

// Pins the page's rows in order. Where a row offers two keys, Shift is written on both: "Down / J"
// becomes "Shift+Down / Shift+J", not "Shift+Down / J".
TEST(ViewerShortcutCatalog, RowsNameThePageKeysWithShiftOnEachKey)
{
    QStringList keys;
    for (const ShortcutEntry &entry : ViewerShortcutCatalog::section().entries)
        keys << entry.key;
    // The page's keys, then the document area's own (rotating a PDF).
    EXPECT_EQ(keys, (QStringList{"Space", "Shift+Space", "Down / J", "Up / K", "Shift+Down / Shift+J",
                                 "Shift+Up / Shift+K", "Esc", "Return", "Shift+Return", "Ctrl+R"}));
    EXPECT_EQ(ViewerShortcutCatalog::scrollItems().size(), 6);
    EXPECT_EQ(ViewerShortcutCatalog::documentJumpItems().constFirst().expects,
              ViewerShortcutCatalog::Expectation::barClose);
    // Fresh rows on every read.
    EXPECT_NE(ViewerShortcutCatalog::section().entries[0].id, ViewerShortcutCatalog::section().entries[0].id);
}

} // namespace
