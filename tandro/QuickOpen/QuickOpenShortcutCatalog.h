#pragma once

#include "tandro/Viewer/ShortcutKey.h"

#include <QList>
#include <QString>

namespace tandro {

// The keys of the quick-open field, as the keyboard-shortcuts panel lists
// them.
namespace QuickOpenShortcutCatalog {

struct Item {
    QList<ShortcutKey> keys;
    QString titleKey;
};

const QList<Item> &items();
// Built on every call: fresh identifiers, texts in the current language.
ShortcutSection section();

} // namespace QuickOpenShortcutCatalog

} // namespace tandro
