/*
 * Turns the stored channel setting into a channel, and a channel into its feed's path.
 */
#include "tandro/Updates/UpdateChannel.h"

#include "TandroKit/Foundation/AppLinks.h"
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

UpdateChannel UpdateChannels::read(const UserDefaults &defaults)
{
    const auto &key = SettingKeys::updateChannel;
    // The comparison is exact and case-sensitive, so "Develop" selects the stable feed. An unset
    // key is judged by its fallback in the same way.
    return defaults.string(key.key()).value_or(key.fallback) == QLatin1String("develop") ? UpdateChannel::develop
                                                                                         : UpdateChannel::stable;
}

QString UpdateChannels::feedPath(UpdateChannel channel)
{
    return QString::fromLatin1(channel == UpdateChannel::develop ? AppLinks::developFeedPath
                                                                 : AppLinks::stableFeedPath);
}

} // namespace tandro
