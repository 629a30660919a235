#pragma once

#include "TandroKit/Page/HeadingJumpLevels.h"

#include <QString>
#include <QStringList>

namespace tandro::ViewerJumpBridge {

// Bar modes: "search", "heading", "changeBlock", "functionDefinition".
// Toggling closes the bar only while its field has the focus; otherwise it
// opens the bar or gives its field the focus.
QString toggleBarModeScript(const QString &mode);
// Opens the bar, or leaves it open, and gives its field the focus: for a
// command that comes while the page does not have the keyboard.
QString showBarModeScript(const QString &mode);
// The jump kinds the page may offer ("heading", "changeBlock",
// "functionDefinition"), in the host's order; empty offers none.
QString jumpAvailabilityScript(const QStringList &kinds);
QString initialJumpLevelsScript(const HeadingJumpLevels &levels); // start-up

} // namespace tandro::ViewerJumpBridge
