#include "TandroKit/Page/FindOptionsPreference.h"

#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

const char *const FindOptionsPreference::caseSensitiveKey = "FindCaseSensitive";
const char *const FindOptionsPreference::wholeWordKey = "FindWholeWord";
const char *const FindOptionsPreference::useRegexKey = "FindUseRegex";

FindOptionsPreference::FindOptionsPreference(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(&defaults)
{
    m_caseSensitive = defaults.boolValue(QLatin1String(caseSensitiveKey));
    m_wholeWord = defaults.boolValue(QLatin1String(wholeWordKey));
    m_useRegex = defaults.boolValue(QLatin1String(useRegexKey));
}

FindOptionsPreference::FindOptionsPreference(QObject *parent)
    : QObject(parent), m_ownDefaults(UserDefaults::makeInMemory()), m_defaults(m_ownDefaults.get())
{}

FindOptionsPreference::~FindOptionsPreference() = default;

void FindOptionsPreference::assign(bool &field, bool value, const char *key)
{
    m_defaults->setBool(QLatin1String(key), value);
    if (field == value)
        return;
    field = value;
    emit changed();
}

void FindOptionsPreference::setCaseSensitive(bool value)
{
    assign(m_caseSensitive, value, caseSensitiveKey);
}

void FindOptionsPreference::setWholeWord(bool value)
{
    assign(m_wholeWord, value, wholeWordKey);
}

void FindOptionsPreference::setUseRegex(bool value)
{
    assign(m_useRegex, value, useRegexKey);
}

} // namespace tandro
