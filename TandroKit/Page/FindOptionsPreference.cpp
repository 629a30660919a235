#include "TandroKit/Page/FindOptionsPreference.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

namespace {

bool read(const UserDefaults &defaults, const SettingKey<bool> &key)
{
    return defaults.optionalBool(key.key()).value_or(key.fallback);
}

} // namespace

FindOptionsPreference::FindOptionsPreference(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(&defaults)
{
    m_caseSensitive = read(defaults, SettingKeys::findCaseSensitive);
    m_wholeWord = read(defaults, SettingKeys::findWholeWord);
    m_useRegex = read(defaults, SettingKeys::findUseRegex);
}

FindOptionsPreference::FindOptionsPreference(QObject *parent)
    : QObject(parent), m_ownDefaults(UserDefaults::makeInMemory()), m_defaults(m_ownDefaults.get())
{}

FindOptionsPreference::~FindOptionsPreference() = default;

void FindOptionsPreference::assign(bool &field, bool value, const SettingKey<bool> &key)
{
    m_defaults->setBool(key.key(), value);
    if (field == value)
        return;
    field = value;
    emit changed();
}

void FindOptionsPreference::setCaseSensitive(bool value)
{
    assign(m_caseSensitive, value, SettingKeys::findCaseSensitive);
}

void FindOptionsPreference::setWholeWord(bool value)
{
    assign(m_wholeWord, value, SettingKeys::findWholeWord);
}

void FindOptionsPreference::setUseRegex(bool value)
{
    assign(m_useRegex, value, SettingKeys::findUseRegex);
}

} // namespace tandro
