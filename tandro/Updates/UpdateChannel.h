#pragma once

#include <QString>

namespace tandro {

class UserDefaults;

// Which feed the update checker reads: "UpdateChannel" set to "develop" (as
// it is, nothing else) selects the development feed, anything else or
// nothing the stable one. Nothing in the application writes the key.
enum class UpdateChannel { stable, develop };

namespace UpdateChannels {
UpdateChannel read(const UserDefaults &defaults);
// "/appcast.xml" or "/appcast-develop.xml".
QString feedPath(UpdateChannel channel);
} // namespace UpdateChannels

} // namespace tandro
