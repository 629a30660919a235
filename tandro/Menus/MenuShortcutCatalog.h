#pragma once

#include "tandro/Viewer/ShortcutKey.h"

#include <QList>
#include <QString>

class QMenuBar;

namespace tandro {

// The keyboard-shortcuts panel's sections read off a built menu bar: one per
// menu that has an item with a key, its rows in menu order (deeper submenus
// are not visited). The key of a row is the item's first key.
namespace MenuShortcutCatalog {

QList<ShortcutSection> groups(const QMenuBar &bar, const QString &untitledMenuTitle);

// The sections of the menu as installed at launch, titles as built; empty
// until then.
const QList<ShortcutSection> &snapshot();
void setSnapshot(QList<ShortcutSection> sections);

} // namespace MenuShortcutCatalog

// The keys the viewer page handles inside a document: scrolling, the find
// and jump bar. A fixed table.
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
