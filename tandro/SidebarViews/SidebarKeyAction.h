#pragma once

#include "tandro/Viewer/ShortcutKey.h"

#include "TandroKit/Page/OpenDisposition.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

namespace tandro {

// What a key press or a double click does in the sidebar list.
struct SidebarKeyAction {
    enum class Kind {
        openFile,
        selectNext,
        selectPrevious,
        navigateInto,
        navigateToParent,
        selectParent,
        expand,
        collapse,
        ignored
    };

    // The selected row as the key table sees it.
    struct Target {
        bool isFile = false;
        bool isExpanded = false; // any disclosure but collapsed
    };

    Kind kind = Kind::ignored;
    OpenDisposition disposition = OpenDisposition::currentTab; // for openFile

    static SidebarKeyAction of(Kind kind) { return {kind, OpenDisposition::currentTab}; }
    static SidebarKeyAction openFile(OpenDisposition disposition) { return {Kind::openFile, disposition}; }

    // The fixed key table; Ctrl stands for the command key. Letters are
    // compared in lower case.
    static SidebarKeyAction action(int key, Qt::KeyboardModifiers modifiers, const std::optional<Target> &target,
                                   SidebarLayoutMode mode);
    static SidebarKeyAction doubleClickAction(const Target &target, SidebarLayoutMode mode);

    friend bool operator==(const SidebarKeyAction &a, const SidebarKeyAction &b)
    {
        return a.kind == b.kind && (a.kind != Kind::openFile || a.disposition == b.disposition);
    }
};

// The sidebar's rows of the keyboard-shortcuts panel.
namespace SidebarShortcutCatalog {
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
};
struct Item {
    QList<Key> keys;
    QString titleKey;
};
const QList<Item> &items();
// "Down / J", "Ctrl+Up / Backspace": the keys written as every list of
// shortcuts writes them (`ShortcutKey`).
QString keyText(const Item &item);
// Built on every call: fresh identifiers, texts in the current language.
ShortcutSection section();
} // namespace SidebarShortcutCatalog

} // namespace tandro
