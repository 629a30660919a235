#include "TandroKit/Page/FindOptionsPreference.h"

namespace tandro {

FindOptionsPreference::FindOptionsPreference(QObject *parent) : QObject(parent) {}

void FindOptionsPreference::setCaseSensitive(bool value)
{
    if (m_caseSensitive == value)
        return;
    m_caseSensitive = value;
    emit changed();
}

void FindOptionsPreference::setWholeWord(bool value)
{
    if (m_wholeWord == value)
        return;
    m_wholeWord = value;
    emit changed();
}

void FindOptionsPreference::setUseRegex(bool value)
{
    if (m_useRegex == value)
        return;
    m_useRegex = value;
    emit changed();
}

} // namespace tandro
