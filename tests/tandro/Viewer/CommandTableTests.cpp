// The one table of commands: a row per command, its texts and keys, and how
// an item shows a command's state.
#include "tandro/Viewer/CommandTable.h"

#include "TandroKit/Foundation/Strings.h"

#include <QAction>
#include <QHash>

#include <gtest/gtest.h>

using namespace tandro;

TEST(CommandTable, EveryCommandHasOneRowWithATitleAndKeysOfItsOwn)
{
    const QList<CommandRow> &rows = CommandTable::rows();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(Command::rotateClockwise) + 1);
    QHash<QKeySequence, const char *> owners;
    QHash<QKeySequence, int> switchers;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const CommandRow &row = rows[index];
        EXPECT_EQ(static_cast<qsizetype>(row.command), index) << row.titleKey << " is out of the enumeration's order";
        EXPECT_EQ(&CommandTable::row(row.command), &row);
        EXPECT_NE(localized(row.titleKey), QString::fromLatin1(row.titleKey)) << row.titleKey << " has no text";
        // One key, one command: two shortcuts on one key in a window both
        // stay silent.
        for (const QKeySequence &key : row.keys + row.windowKeys) {
            EXPECT_EQ(key.count(), 1) << row.titleKey;
            EXPECT_FALSE(owners.contains(key))
                << key.toString().toStdString() << " is " << owners.value(key) << "'s and " << row.titleKey << "'s";
            owners.insert(key, row.titleKey);
        }
        for (const QKeySequence &key : row.switchKeys)
            ++switchers[key];
    }
    // A switch key goes back and forth between the two items of a pair,
    // which validation hands it to, and is no other command's.
    for (auto it = switchers.cbegin(); it != switchers.cend(); ++it) {
        EXPECT_EQ(it.value(), 2) << it.key().toString().toStdString();
        EXPECT_FALSE(owners.contains(it.key()))
            << it.key().toString().toStdString() << " is " << owners.value(it.key()) << "'s too";
    }
}

TEST(CommandTable, KeysAreWrittenAsTheShortcutListsWriteThem)
{
    struct Case {
        Command command;
        QString keys;
        QString toolTip;
    };
    const Case cases[] = {
        {Command::findNext, "Ctrl+G / F3", "Title (Ctrl+G)"},
        {Command::zoomIn, "Ctrl++ / Ctrl+=", "Title (Ctrl++)"},
        {Command::goBack, "Ctrl+[ / Alt+Left", "Title (Ctrl+[)"},
        {Command::showPreviousTab, "Ctrl+Shift+Tab / Ctrl+PgUp", "Title (Ctrl+Shift+Tab)"},
        {Command::toggleHiddenFiles, "Meta+Ctrl+H", "Title (Meta+Ctrl+H)"},
        {Command::rotateClockwise, "Ctrl+R", "Title (Ctrl+R)"},
        {Command::zoom, "", "Title"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CommandTable::keysText(c.command), c.keys) << c.keys.toStdString();
        EXPECT_EQ(CommandTable::toolTip("Title", c.command), c.toolTip) << c.keys.toStdString();
    }
}

TEST(CommandTable, AnItemShowsTheStateItIsGivenAndKeepsTheRest)
{
    QAction item("Built");
    setCommand(item, Command::toggleDiffLayout);
    EXPECT_EQ(commandOf(item), Command::toggleDiffLayout);
    EXPECT_TRUE(item.isCheckable()) << "its row shows a check mark";
    QAction plain("Plain");
    EXPECT_EQ(commandOf(plain), std::nullopt);

    CommandState state;
    state.checked = true;
    applyCommandState(item, state);
    EXPECT_TRUE(item.isChecked());
    EXPECT_EQ(item.text(), "Built") << "no title given: kept";
    applyCommandState(item, CommandState::disabled());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.isChecked()) << "no check mark given: kept";

    // A hidden item is disabled, whatever it was told.
    state = CommandState{true, std::nullopt, QStringLiteral("Retitled"), false};
    applyCommandState(item, state);
    EXPECT_EQ(item.text(), "Retitled");
    EXPECT_FALSE(item.isVisible());
    EXPECT_FALSE(item.isEnabled());

    // An item without a check mark takes none.
    QAction toggle("Toggle");
    setCommand(toggle, Command::toggleLineNumbers);
    applyCommandState(toggle, CommandState{true, true});
    EXPECT_FALSE(toggle.isCheckable());
    EXPECT_FALSE(toggle.isChecked());
}
