/*
 * Turns the stored list of heading levels into a checked value at construction and writes it back
 * when a different set is recorded. The held copy decides whether a write is needed, so the
 * defaults are not read again.
 */
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

namespace {

const QString kLevelsKey = SettingKeys::headingJumpLevels.key();

// The stored array when it is an array of strings only; none otherwise.
std::optional<QStringList> storedLevels(const UserDefaults &defaults)
{
    const QVariant stored = defaults.object(kLevelsKey);
    if (stored.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList levels;
    for (const QVariant &entry : stored.toList()) {
        // One entry of another type discards the whole array: a string followed by a number gives
        // none, not a shorter list.
        if (entry.typeId() != QMetaType::QString)
            return std::nullopt;
        levels.append(entry.toString());
    }
    return levels;
}

} // namespace

HeadingJumpLevelDefaults::HeadingJumpLevelDefaults(UserDefaults &defaults)
    : m_defaults(defaults), m_levels(HeadingJumpLevels::stored(storedLevels(defaults)))
{}

void HeadingJumpLevelDefaults::record(const HeadingJumpLevels &levels)
{
    if (levels == m_levels)
        return;
    m_levels = levels;
    m_defaults.setStringList(kLevelsKey, levels.storedValue());
}

} // namespace tandro
