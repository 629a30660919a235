#include "TandroKit/Page/FindMatchCounter.h"

#include "TandroKit/Foundation/Strings.h"

namespace tandro {

QString FindMatchCounter::text(int currentIndex, int count)
{
    if (count <= 0)
        return localized("viewer.find.noMatches");
    const int current = (currentIndex >= 0 && currentIndex < count) ? currentIndex + 1 : 1;
    return localized("viewer.find.matchCount")
        .replace(QLatin1String("{current}"), QString::number(current))
        .replace(QLatin1String("{count}"), QString::number(count));
}

} // namespace tandro
