/*
 * Keeps a fixed table of the quick-open keys, each with the key of its title, and turns it into a
 * section of display names and localized titles.
 */
#include "tandro/QuickOpen/QuickOpenShortcutCatalog.h"

#include "TandroKit/Foundation/Strings.h"

namespace tandro::QuickOpenShortcutCatalog {

const QList<Item> &items()
{
    // Built on the first call and kept, so the returned reference stays good.
    static const QList<Item> list{
        {{ShortcutKey(QStringLiteral("Down")), ShortcutKey(QStringLiteral("Up"))},
         QStringLiteral("shortcuts.quickOpen.moveSelection")},
        {{ShortcutKey(QStringLiteral("Tab"))}, QStringLiteral("shortcuts.quickOpen.completePath")},
        {{ShortcutKey(QStringLiteral("Return"))}, QStringLiteral("shortcuts.quickOpen.commit")},
        {{ShortcutKey(QStringLiteral("Esc"))}, QStringLiteral("shortcuts.quickOpen.dismiss")},
    };
    return list;
}

ShortcutSection section()
{
    QList<ShortcutEntry> entries;
    for (const Item &item : items()) {
        QStringList names;
        // Keys that share an action become one entry, their names joined by a slash.
        for (const ShortcutKey &key : item.keys)
            names.append(key.displayName());
        entries.append(ShortcutEntry(localized(item.titleKey), names.join(QStringLiteral(" / "))));
    }
    return ShortcutSection(localized("shortcuts.section.quickOpen"), entries);
}

} // namespace tandro::QuickOpenShortcutCatalog
