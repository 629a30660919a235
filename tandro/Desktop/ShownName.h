#pragma once

#include <QString>
#include <QStringView>

class QFont;

namespace tandro {

// A file name, path or branch name in a menu, a list or a tool tip: written
// as displayedFileName writes it (bidirectional and control characters as
// visible escapes, so a tab cannot reach a menu's shortcut column and
// "\u202Egnp.md" cannot read "dm.png"), and cut in the middle with "…" past
// a width, so that no name makes a menu wider than the screen.
namespace ShownName {

// Past this a menu item's name is cut; a folder shown beside it has less.
constexpr int menuWidth = 420;

QString elided(QStringView name, const QFont &font, int maxWidth);
// The same as a menu item's text, where "&" would mark a mnemonic.
QString menuText(QStringView name, const QFont &font, int maxWidth = menuWidth);
// `text` as a tool tip that shows it as it is: a tool tip reads text that
// looks like markup as rich text.
QString toolTip(const QString &text);

} // namespace ShownName

} // namespace tandro
