/*
 * Reads the CSV grouping flag and negative number style from the user defaults once, at
 * construction, and from then on answers from the held copies. Each setter replaces the held copy
 * and writes its key in the same call, without comparing values or telling observers.
 */
#include "tandro/Viewer/CsvNumberFormatPreference.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

namespace {
const QString groupingKey = SettingKeys::csvNumberGrouping.key();
const QString negativeStyleKey = SettingKeys::csvNegativeStyle.key();
} // namespace

// The style has two fallbacks: a missing key takes the setting's default text, and text that names
// no known style becomes plain.
CsvNumberFormatPreference::CsvNumberFormatPreference(UserDefaults &defaults)
    : m_defaults(defaults),
      m_grouping(defaults.optionalBool(groupingKey).value_or(SettingKeys::csvNumberGrouping.fallback)),
      m_negativeStyle(CsvNegativeStyles::fromStoredValue(
                          defaults.string(negativeStyleKey).value_or(SettingKeys::csvNegativeStyle.fallback))
                          .value_or(CsvNegativeStyle::plain))
{}

void CsvNumberFormatPreference::setGrouping(bool grouping)
{
    m_grouping = grouping;
    m_defaults.setBool(groupingKey, grouping);
}

void CsvNumberFormatPreference::setNegativeStyle(CsvNegativeStyle style)
{
    m_negativeStyle = style;
    m_defaults.setString(negativeStyleKey, CsvNegativeStyles::storedValue(style));
}

} // namespace tandro
