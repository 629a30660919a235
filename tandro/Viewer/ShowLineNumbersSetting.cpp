/*
 * Keeps one window's line-number flag, starting from the stored value or, when none is stored,
 * from the key's fallback. Ordinary changes and overrides for this window both go through
 * setEnabled.
 */
#include "tandro/Viewer/ShowLineNumbersSetting.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

namespace {
const QString kShowLineNumbersKey = SettingKeys::showLineNumbers.key();
}

ShowLineNumbersSetting::ShowLineNumbersSetting(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults),
      m_isEnabled(defaults.optionalBool(kShowLineNumbersKey).value_or(SettingKeys::showLineNumbers.fallback))
{}

void ShowLineNumbersSetting::setEnabled(bool enabled)
{
    const bool changed = enabled != m_isEnabled;
    m_isEnabled = enabled;
    if (!m_suppressPersistence)
        m_defaults.setBool(kShowLineNumbersKey, enabled);
    if (changed)
        emit isEnabledChanged();
}

void ShowLineNumbersSetting::applyOverride(bool enabled)
{
    // While this is set, setEnabled still updates and notifies but skips the write; later ordinary
    // calls store again.
    m_suppressPersistence = true;
    setEnabled(enabled);
    m_suppressPersistence = false;
}

} // namespace tandro
