#pragma once

#include "TandroKit/Page/HeadingJumpLevels.h"

#include <QString>
#include <QStringList>

namespace tandro::ViewerJumpBridge {

// Bar modes: "search", "heading", "changeBlock", "functionDefinition".
QString toggleBarModeScript(const QString &mode);
// The jump kinds the page may offer ("heading", "changeBlock",
// "functionDefinition"), in the host's order; empty offers none.
QString jumpAvailabilityScript(const QStringList &kinds);
QString initialJumpLevelsScript(const HeadingJumpLevels &levels); // start-up
QString jumpStringsScript();                                      // start-up

} // namespace tandro::ViewerJumpBridge
