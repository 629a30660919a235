/*
 * Keeps the code font's family and size in memory and writes each accepted change through to the
 * user defaults. Stored values are cleaned up as they are read, in memory alone; the defaults
 * change just through the setters.
 */
#include "tandro/Viewer/CodeFontPreference.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

namespace {

const QString familyKey = SettingKeys::codeFontFamily.key();
const QString sizeKey = SettingKeys::codeFontSizePoints.key();

// Both limits are allowed. NaN fails the comparisons and so counts as out of range.
bool inRange(double points)
{
    return points >= CodeFontPreference::minimumSize && points <= CodeFontPreference::maximumSize;
}

} // namespace

QString CodeFontPreference::familyName(const QString &listed)
{
    const QString name = listed.trimmed();
    if (!name.endsWith(QLatin1Char(']')))
        return name;
    // "Nimbus Mono PS [urw]" becomes "Nimbus Mono PS". A name that is nothing but "[urw]" has no "
    // [" in it and stays whole.
    const qsizetype open = name.lastIndexOf(QLatin1String(" ["));
    return open > 0 ? name.left(open).trimmed() : name;
}

CodeFontPreference::CodeFontPreference(UserDefaults &defaults) : m_defaults(defaults)
{
    if (const std::optional<QString> stored = defaults.string(familyKey))
        m_fontFamily = familyName(*stored);
    // A stored number out of range reads as the usual size; anything that
    // is not a number as no size.
    if (const std::optional<double> stored = defaults.optionalDouble(sizeKey))
        m_fontSizePoints = inRange(*stored) ? *stored : fallbackSize;
}

void CodeFontPreference::setFontFamily(const std::optional<QString> &listed)
{
    const std::optional<QString> family = listed ? std::optional<QString>(familyName(*listed)) : std::nullopt;
    m_fontFamily = family;
    if (family)
        m_defaults.setString(familyKey, *family);
    else
        m_defaults.remove(familyKey);
}

void CodeFontPreference::setFontSizePoints(double points)
{
    // Unlike a stored 40, which reads as 10, a 40 passed here changes nothing: the earlier size
    // stays in memory and in the defaults.
    if (!inRange(points))
        return;
    m_fontSizePoints = points;
    m_defaults.setDouble(sizeKey, points);
}

} // namespace tandro
