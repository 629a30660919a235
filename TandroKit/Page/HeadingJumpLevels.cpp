#include "TandroKit/Page/HeadingJumpLevels.h"

#include <algorithm>

namespace tandro {

HeadingJumpLevels HeadingJumpLevels::defaultLevels()
{
    return HeadingJumpLevels({1, 2, 3});
}

HeadingJumpLevels HeadingJumpLevels::stored(const std::optional<QStringList> &value)
{
    if (!value)
        return defaultLevels();
    QList<int> levels;
    for (const QString &text : *value) {
        if (text.size() != 2 || text.at(0) != QLatin1Char('h'))
            continue;
        const int level = text.at(1).unicode() - '0';
        if (level >= 1 && level <= 6 && !levels.contains(level))
            levels.append(level);
    }
    if (levels.isEmpty())
        return defaultLevels();
    std::sort(levels.begin(), levels.end());
    return HeadingJumpLevels(levels);
}

QStringList HeadingJumpLevels::storedValue() const
{
    QStringList texts;
    for (int level : m_levels)
        texts.append(QStringLiteral("h%1").arg(level));
    return texts;
}

} // namespace tandro
