#pragma once

#include <QUrl>

namespace tandro {

// The one rule for which addresses leave the application for the desktop's
// handler: http and https addresses with a host, and mailto addresses with a
// recipient. Any other scheme could start whatever program is registered for
// it, so it stays inside.
bool isOpenableWebAddress(const QUrl &url);

} // namespace tandro
