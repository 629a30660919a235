/*
 * Builds a shortcut from a key name and a set of modifier bits, and writes it as text. A menu
 * item's shortcut passes through fromMenuItem to fromKey, which names the key with keyText and
 * maps Qt's modifier flags onto the class's own; displayName then joins the parts.
 */
#include "tandro/Viewer/ShortcutKey.h"

#include <QKeySequence>

namespace tandro {

ShortcutKey::ShortcutKey(QString key, std::initializer_list<Modifier> modifiers) : m_key(std::move(key))
{
    // The bits are or-ed together, so neither the order of the list nor a repeated modifier
    // matters.
    for (const Modifier modifier : modifiers)
        m_modifiers |= bit(modifier);
}

namespace {

QString keyText(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    // Qt reports Shift+Tab as Key_Backtab. Sharing one name lets it read "Shift+Tab", like Tab
    // with the shift flag.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    default: {
        // Portable names ("F5", "PgUp", "Home", "/"), never translated; a
        // letter in upper case.
        const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
        return name.size() == 1 ? name.toUpper() : name;
    }
    }
}

} // namespace

ShortcutKey ShortcutKey::fromKey(int key, Qt::KeyboardModifiers modifiers)
{
    ShortcutKey shortcut(keyText(key));
    // Qt's Meta flag becomes control and its Control flag becomes command. Ctrl+Shift thus sets
    // bits 3 and 2, which makes 8 | 4 = 12.
    if (modifiers & Qt::MetaModifier)
        shortcut.m_modifiers |= bit(Modifier::control);
    if (modifiers & Qt::AltModifier)
        shortcut.m_modifiers |= bit(Modifier::option);
    if (modifiers & Qt::ShiftModifier)
        shortcut.m_modifiers |= bit(Modifier::shift);
    if (modifiers & Qt::ControlModifier)
        shortcut.m_modifiers |= bit(Modifier::command);
    return shortcut;
}

ShortcutKey ShortcutKey::fromMenuItem(const QAction &item)
{
    const QKeySequence sequence = item.shortcut();
    if (sequence.isEmpty())
        return ShortcutKey(QString());
    // A sequence can hold several key presses; "Ctrl+K, Ctrl+C" gives only "Ctrl+K". The check
    // above guarantees that index 0 exists.
    const QKeyCombination combination = sequence[0];
    return fromKey(int(combination.key()), combination.keyboardModifiers());
}

QString ShortcutKey::displayName() const
{
    // The order Qt writes a menu item's keys in on this desktop, so the
    // lists read as the menus do.
    static const std::pair<Modifier, const char *> order[] = {{Modifier::control, "Meta"},
                                                              {Modifier::command, "Ctrl"},
                                                              {Modifier::option, "Alt"},
                                                              {Modifier::shift, "Shift"}};
    QStringList parts;
    for (const auto &[modifier, name] : order) {
        if (hasModifier(modifier))
            parts << QLatin1String(name);
    }
    // The key always comes last: command and shift with "T" give "Ctrl+Shift+T".
    parts << m_key;
    return parts.join(QLatin1Char('+'));
}

} // namespace tandro
