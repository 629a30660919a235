#include "tandro/Updates/UpdateChannel.h"

#include "TandroKit/Foundation/AppLinks.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

UpdateChannel UpdateChannels::read(const UserDefaults &defaults)
{
    const std::optional<QString> stored = defaults.string(QString::fromLatin1(defaultsKey));
    return stored == QStringLiteral("develop") ? UpdateChannel::develop : UpdateChannel::stable;
}

QString UpdateChannels::feedPath(UpdateChannel channel)
{
    return QString::fromLatin1(channel == UpdateChannel::develop ? AppLinks::developFeedPath
                                                                 : AppLinks::stableFeedPath);
}

} // namespace tandro
