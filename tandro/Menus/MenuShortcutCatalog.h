#pragma once

#include "tandro/Viewer/CommandTable.h"
#include "tandro/Viewer/ShortcutKey.h"

#include <QList>
#include <QString>

class QMenuBar;

namespace tandro {

// The keyboard-shortcuts panel's sections read off a built menu bar: one per
// menu that has an item with a key, its rows in menu order (deeper submenus
// are not visited). A row lists every key of the item's command as
// `CommandTable` has them, its window's own keys too; an item without a
// command shows its first key.
namespace MenuShortcutCatalog {

QList<ShortcutSection> groups(const QMenuBar &bar, const QString &untitledMenuTitle);

// The sections of the menu as installed at launch, titles as built; empty
// until then.
const QList<ShortcutSection> &snapshot();
void setSnapshot(QList<ShortcutSection> sections);

} // namespace MenuShortcutCatalog

// The keys handled inside a document: the viewer page's (scrolling, the find
// and jump bar; a fixed table), then the commands without a menu item that
// the document area answers, from `CommandTable`.
namespace ViewerShortcutCatalog {

enum class Expectation { pageDown, pageUp, lineDown, lineUp, halfPageDown, halfPageUp, barClose, jumpNext, jumpPrev };

struct Item {
    QStringList jsKeys; // the keys as the page's key events name them
    bool shift = false;
    Expectation expects;
    QString titleKey;
};

const QList<Item> &items();
const QList<Item> &scrollItems();
const QList<Item> &documentJumpItems();
// Built on every call: fresh identifiers, texts in the current language.
ShortcutSection section();
// A page key name as the list writes it: " " is Space, "ArrowDown" Down.
QString keyDisplayName(const QString &jsKey);

} // namespace ViewerShortcutCatalog

} // namespace tandro
