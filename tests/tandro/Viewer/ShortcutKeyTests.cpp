/*
 * Checks how key combinations become display text and when two of them are equal. Shortcuts are
 * built from a key code, from a menu item or from a key name with modifiers, and have to agree
 * whichever way they were made. Entries and sections follow the opposite rule: the same content
 * still gets separate ids.
 */
#include "tandro/Viewer/ShortcutKey.h"

#include <QAction>
#include <QSet>

#include <gtest/gtest.h>

using namespace tandro;

TEST(ShortcutKey, DisplayNamesFollowTheDesktopsWriting)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
    };
    // Qt's modifier flags carry no order, so the text imposes one: Meta, Ctrl, Alt, Shift. Backtab
    // is the key Qt reports for Shift+Tab, and it is written as Tab beside its Shift.
    const Case cases[] = {
        {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+T"},
        {Qt::Key_T, Qt::ShiftModifier | Qt::ControlModifier, "Ctrl+Shift+T"},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier,
         "Meta+Ctrl+Alt+Shift+K"},
        {Qt::Key_Escape, Qt::NoModifier, "Esc"},
        {Qt::Key_Space, Qt::NoModifier, "Space"},
        {Qt::Key_Up, Qt::NoModifier, "Up"},
        {Qt::Key_Down, Qt::AltModifier, "Alt+Down"},
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Right, Qt::NoModifier, "Right"},
        {Qt::Key_Return, Qt::NoModifier, "Return"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_F, Qt::ControlModifier, "Ctrl+F"},
        {Qt::Key_F5, Qt::NoModifier, "F5"},
        {Qt::Key_BracketLeft, Qt::ControlModifier, "Ctrl+["},
        {Qt::Key_Plus, Qt::ControlModifier, "Ctrl++"},
        // Named keys as Qt names them, not shouted.
        {Qt::Key_PageUp, Qt::ControlModifier, "Ctrl+PgUp"},
        {Qt::Key_PageDown, Qt::ControlModifier, "Ctrl+PgDown"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Tab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortcutKey::fromKey(c.key, c.modifiers).displayName(), c.expected) << c.expected.toStdString();
    EXPECT_EQ(ShortcutKey("Space", {ShortcutKey::Modifier::shift}).displayName(), "Shift+Space");
}

TEST(ShortcutKey, FromMenuItemsAndEquality)
{
    QAction item("Reopen");
    item.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    const ShortcutKey fromMenu = ShortcutKey::fromMenuItem(item);
    EXPECT_EQ(fromMenu.displayName(), "Ctrl+Shift+T");
    // Shift is listed before command here, yet the result must equal the menu's shortcut. The
    // command modifier is the one displayed as Ctrl.
    const ShortcutKey built("T", {ShortcutKey::Modifier::shift, ShortcutKey::Modifier::command});
    EXPECT_EQ(fromMenu, built);
    // Equal keys need equal hashes, or the set below could keep both and have size 2.
    EXPECT_EQ(qHash(fromMenu), qHash(built));
    EXPECT_EQ((QSet<ShortcutKey>{fromMenu, built}).size(), 1);
    EXPECT_NE(built, ShortcutKey("T", {ShortcutKey::Modifier::command}));

    // An item with no shortcut gives an empty name, so there is no text to show for it.
    QAction bare("No key");
    EXPECT_EQ(ShortcutKey::fromMenuItem(bare).displayName(), "");
}

TEST(ShortcutEntry, RowsAndSectionsAreEachTheirOwn)
{
    const ShortcutEntry a("Find", "Ctrl+F"), b("Find", "Ctrl+F");
    // Ids tell rows apart even when title and keys match, so two identical rows can stand in one
    // section.
    EXPECT_NE(a.id, b.id);
    const ShortcutSection section("Document", {a, b});
    EXPECT_EQ(section.entries.size(), 2);
    EXPECT_NE(section.id, ShortcutSection("Document", {}).id);
}
