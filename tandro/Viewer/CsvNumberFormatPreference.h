#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"

namespace tandro {

class UserDefaults;

// How CSV tables show numbers in every window: thousands grouping and the
// look of negative numbers, kept under "CsvNumberGrouping" and
// "CsvNegativeStyle" (its stored text). Windows read it when their document
// area is built; a change reaches open windows through the display
// broadcaster. Main thread only.
class CsvNumberFormatPreference {
public:
    explicit CsvNumberFormatPreference(UserDefaults &defaults);

    // On unless a Boolean says otherwise.
    bool grouping() const { return m_grouping; }
    void setGrouping(bool grouping);
    // Plain unless one of the four stored texts says otherwise.
    CsvNegativeStyle negativeStyle() const { return m_negativeStyle; }
    void setNegativeStyle(CsvNegativeStyle style);

private:
    UserDefaults &m_defaults;
    bool m_grouping;
    CsvNegativeStyle m_negativeStyle;
};

} // namespace tandro
