#pragma once

#include <QAction>
#include <QList>
#include <QString>
#include <QUuid>

#include <initializer_list>

namespace tandro {

// A key and its modifiers as the keyboard-shortcut lists show them, in the
// desktop's own writing: "Ctrl+Shift+T". Command is Ctrl here, option is Alt
// and control is Meta.
class ShortcutKey {
public:
    enum class Modifier { control, option, shift, command };

    ShortcutKey(QString key, std::initializer_list<Modifier> modifiers = {});
    // From a Qt key (Qt::Key_Up, Qt::Key_F ...) and the modifiers held.
    static ShortcutKey fromKey(int key, Qt::KeyboardModifiers modifiers);
    // From the first key of a menu item's shortcut; an item without one gives
    // an empty key.
    static ShortcutKey fromMenuItem(const QAction &item);

    const QString &key() const { return m_key; }
    bool hasModifier(Modifier modifier) const { return m_modifiers & bit(modifier); }
    // Meta, Ctrl, Alt, Shift in that order (as Qt writes menu keys here),
    // then the key, joined by "+".
    QString displayName() const;

    friend bool operator==(const ShortcutKey &, const ShortcutKey &) = default;
    friend size_t qHash(const ShortcutKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.m_modifiers, key.m_key);
    }

private:
    static unsigned bit(Modifier modifier) { return 1u << unsigned(modifier); }
    unsigned m_modifiers = 0;
    QString m_key;
};

// One row of a shortcut list; every row is its own, even with equal texts.
struct ShortcutEntry {
    ShortcutEntry(QString title, QString key) : title(std::move(title)), key(std::move(key)) {}
    QUuid id = QUuid::createUuid();
    QString title;
    QString key; // one or more displayName texts
};

// A titled group of rows of the keyboard-shortcuts panel.
struct ShortcutSection {
    ShortcutSection(QString title, QList<ShortcutEntry> entries) : title(std::move(title)), entries(std::move(entries))
    {}
    QUuid id = QUuid::createUuid();
    QString title;
    QList<ShortcutEntry> entries;
};

} // namespace tandro
