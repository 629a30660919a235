/*
 * Maps a key press or a double click to what the sidebar list should do, with no state of its own:
 * the answer depends only on the key, the modifiers, the selected row and the layout mode. Return,
 * Right and L share one path, as do Left and H, and those paths split on tree or drill-down. The
 * shortcut catalog below is a separate, hand-written list for display, so a changed key has to be
 * changed in both places.
 */
#include "tandro/SidebarViews/SidebarKeyAction.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Viewer/ShortcutKey.h"

#include <QStringList>

namespace tandro {

SidebarKeyAction SidebarKeyAction::action(int key, Qt::KeyboardModifiers modifiers, const std::optional<Target> &target,
                                          SidebarLayoutMode mode)
{
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool tree = mode == SidebarLayoutMode::tree;
    switch (key) {
    case Qt::Key_J:
    case Qt::Key_Down:
        return of(Kind::selectNext);
    case Qt::Key_Up:
        return of(command ? Kind::navigateToParent : Kind::selectPrevious);
    case Qt::Key_K:
        return of(Kind::selectPrevious);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (command) {
            // Shift counts only together with Ctrl, so Shift+Return alone goes on as a plain
            // Return.
            if (!target)
                return of(Kind::ignored);
            return openFile(modifiers.testFlag(Qt::ShiftModifier) ? OpenDisposition::newWindow
                                                                  : OpenDisposition::newTab);
        }
        // Without Ctrl, Return does the same as Right.
        [[fallthrough]];
    case Qt::Key_Right:
    case Qt::Key_L:
        if (command && key == Qt::Key_Right)
            return of(Kind::ignored);
        if (!target)
            return of(Kind::ignored);
        if (target->isFile)
            return openFile(OpenDisposition::currentTab);
        // An expanded folder is followed by its children, so Right pressed twice on a collapsed
        // one first opens it and then steps down.
        if (tree)
            return of(target->isExpanded ? Kind::selectNext : Kind::expand);
        return of(Kind::navigateInto);
    case Qt::Key_Left:
    case Qt::Key_H:
        if (command && key == Qt::Key_Left)
            return of(Kind::ignored);
        if (!tree)
            return of(Kind::navigateToParent);
        // The mirror of Right: an expanded folder closes first and only the next press moves to
        // the parent row. A file, a collapsed folder or no selection goes to the parent row at
        // once.
        return of(target && !target->isFile && target->isExpanded ? Kind::collapse : Kind::selectParent);
    case Qt::Key_Backspace:
        return of(Kind::navigateToParent);
    default:
        return of(Kind::ignored);
    }
}

SidebarKeyAction SidebarKeyAction::doubleClickAction(const Target &target, SidebarLayoutMode mode)
{
    if (target.isFile)
        return openFile(OpenDisposition::currentTab);
    if (mode == SidebarLayoutMode::drillDown)
        return of(Kind::navigateInto);
    return of(target.isExpanded ? Kind::collapse : Kind::expand);
}

namespace SidebarShortcutCatalog {

const QList<Item> &items()
{
    // Holds title keys, not texts, so the list can be built once while section() looks up the
    // wording on each call. The keypad's Enter works like Return in action() but has no entry
    // here.
    static const QList<Item> list{
        {{{Qt::Key_Down, {}}, {Qt::Key_J, {}}}, "shortcuts.sidebar.selectNext"},
        {{{Qt::Key_Up, {}}, {Qt::Key_K, {}}}, "shortcuts.sidebar.selectPrevious"},
        {{{Qt::Key_Right, {}}, {Qt::Key_L, {}}, {Qt::Key_Return, {}}}, "shortcuts.sidebar.forward"},
        {{{Qt::Key_Left, {}}, {Qt::Key_H, {}}}, "shortcuts.sidebar.backward"},
        {{{Qt::Key_Up, Qt::ControlModifier}, {Qt::Key_Backspace, {}}}, "shortcuts.sidebar.navigateToParent"},
        {{{Qt::Key_Return, Qt::ControlModifier}}, "shortcuts.sidebar.openInNewTab"},
        {{{Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier}}, "shortcuts.sidebar.openInNewWindow"},
    };
    return list;
}

QString keyText(const Item &item)
{
    QStringList parts;
    for (const Key &key : item.keys)
        parts.append(ShortcutKey::fromKey(key.key, key.modifiers).displayName());
    return parts.join(QStringLiteral(" / "));
}

ShortcutSection section()
{
    QList<ShortcutEntry> entries;
    for (const Item &item : items())
        entries.append(ShortcutEntry(localized(item.titleKey), keyText(item)));
    return ShortcutSection(localized("shortcuts.section.sidebar"), std::move(entries));
}

} // namespace SidebarShortcutCatalog

} // namespace tandro
