/*
 * Turns menu items and fixed key tables into the sections of the keyboard-shortcuts panel.
 * `groups` walks a built menu bar, and `setSnapshot` keeps such a result for later readers of
 * `snapshot`. The viewer's part joins two static tables in `items`, and `section` writes them out
 * as rows, followed by the document area's commands. The tables hold title keys rather than texts,
 * so the language is settled when a section is built.
 */
#include "tandro/Menus/MenuShortcutCatalog.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Menus/MainMenuBuilder.h"

#include <QMenu>
#include <QMenuBar>

namespace tandro {

namespace MenuShortcutCatalog {

namespace {
QList<ShortcutSection> &storedSnapshot()
{
    // A static inside the function is built on the first call, so it does not depend on the order
    // in which globals of other files are initialized.
    static QList<ShortcutSection> sections;
    return sections;
}
} // namespace

QList<ShortcutSection> groups(const QMenuBar &bar, const QString &untitledMenuTitle)
{
    QList<ShortcutSection> sections;
    for (const QAction *top : bar.actions()) {
        const QMenu *menu = top->menu();
        // An entry of the bar that opens no menu has no rows to give.
        if (!menu)
            continue;
        QList<ShortcutEntry> entries;
        for (const QAction *item : menu->actions()) {
            if (item->isSeparator() || item->menu())
                continue;
            // A command's every key, its window's own too (the tab keys).
            const std::optional<Command> command = commandOf(*item);
            // Without a command the item's own shortcut is the only source. Either way an empty
            // text means no key, and the item gets no row.
            const QString keys =
                command ? CommandTable::keysText(*command) : ShortcutKey::fromMenuItem(*item).displayName();
            if (!keys.isEmpty())
                entries.append(ShortcutEntry(MainMenuBuilder::plainTitle(item->text()), keys));
        }
        // A menu without any keys gets no section, not an empty one.
        if (entries.isEmpty())
            continue;
        const QString title = MainMenuBuilder::plainTitle(menu->title());
        // A menu titled "&File" gives the section "File"; `untitledMenuTitle` stands in only when
        // the plain title is empty.
        sections.append(ShortcutSection(title.isEmpty() ? untitledMenuTitle : title, std::move(entries)));
    }
    return sections;
}

// The reference is to the one stored list, so a later `setSnapshot` changes what its holder sees;
// copy it to keep the old sections.
const QList<ShortcutSection> &snapshot()
{
    return storedSnapshot();
}

void setSnapshot(QList<ShortcutSection> sections)
{
    storedSnapshot() = std::move(sections);
}

} // namespace MenuShortcutCatalog

namespace ViewerShortcutCatalog {

// The same keys may stand in two rows, told apart by `shift`: "j" alone is a line down, with Shift
// half a page down. The order here is the order of the panel's rows.
const QList<Item> &scrollItems()
{
    static const QList<Item> table{
        {{" "}, false, Expectation::pageDown, "shortcuts.viewer.pageDown"},
        {{" "}, true, Expectation::pageUp, "shortcuts.viewer.pageUp"},
        {{"ArrowDown", "j"}, false, Expectation::lineDown, "shortcuts.viewer.lineDown"},
        {{"ArrowUp", "k"}, false, Expectation::lineUp, "shortcuts.viewer.lineUp"},
        {{"ArrowDown", "j"}, true, Expectation::halfPageDown, "shortcuts.viewer.halfPageDown"},
        {{"ArrowUp", "k"}, true, Expectation::halfPageUp, "shortcuts.viewer.halfPageUp"},
    };
    return table;
}

const QList<Item> &documentJumpItems()
{
    static const QList<Item> table{
        {{"Escape"}, false, Expectation::barClose, "shortcuts.viewer.barClose"},
        {{"Enter"}, false, Expectation::jumpNext, "shortcuts.viewer.jumpNext"},
        {{"Enter"}, true, Expectation::jumpPrev, "shortcuts.viewer.jumpPrev"},
    };
    return table;
}

const QList<Item> &items()
{
    // The six scroll rows come first, then the three jump rows; joined once, on the first call.
    static const QList<Item> table = scrollItems() + documentJumpItems();
    return table;
}

namespace {
// The document commands without a menu item, whose keys the document area
// takes itself.
constexpr Command documentAreaCommands[]{Command::rotateClockwise};
} // namespace

// Names are matched exactly, case included. A key outside the table is put in capitals, so "j"
// becomes "J".
QString keyDisplayName(const QString &jsKey)
{
    // The words ShortcutKey writes for the same keys, so every section of
    // the panel reads alike.
    static const QHash<QString, int> named{
        {QStringLiteral(" "), Qt::Key_Space},          {QStringLiteral("ArrowUp"), Qt::Key_Up},
        {QStringLiteral("ArrowDown"), Qt::Key_Down},   {QStringLiteral("ArrowLeft"), Qt::Key_Left},
        {QStringLiteral("ArrowRight"), Qt::Key_Right}, {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Enter"), Qt::Key_Return},
    };
    const auto it = named.constFind(jsKey);
    if (it != named.constEnd())
        return ShortcutKey::fromKey(*it, {}).key();
    return jsKey.toUpper();
}

ShortcutSection section()
{
    QList<ShortcutEntry> entries;
    for (const Item &item : items()) {
        QStringList keys;
        for (const QString &jsKey : item.jsKeys) {
            // Shift applies to every key of the row: with `shift` set, "ArrowDown" and "j" both
            // get it.
            const ShortcutKey key = item.shift ? ShortcutKey(keyDisplayName(jsKey), {ShortcutKey::Modifier::shift})
                                               : ShortcutKey(keyDisplayName(jsKey));
            keys.append(key.displayName());
        }
        // Keys that do the same share one row, parted by " / ".
        entries.append(ShortcutEntry(localized(item.titleKey), keys.join(QStringLiteral(" / "))));
    }
    // These rows take title and keys from `CommandTable`, so a change of key there shows here
    // without an edit.
    for (const Command command : documentAreaCommands) {
        entries.append(ShortcutEntry(localized(CommandTable::row(command).titleKey), CommandTable::keysText(command)));
    }
    return ShortcutSection(localized("shortcuts.section.viewer"), std::move(entries));
}

} // namespace ViewerShortcutCatalog

} // namespace tandro
