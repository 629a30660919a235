/*
 * Checks that the find switches are written to the defaults file, announced when their value
 * changes, and read back by a later instance; without a defaults object they live in the one
 * instance.
 */
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Page/FindOptionsPreference.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

TEST(FindOptionsPreference, SwitchesSurviveARestart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("com.quorvi.tandro.json");
    {
        // The inner scope destroys the preference and its defaults before the file is opened
        // again, which is what makes this a restart.
        auto defaults = UserDefaults::makeWithFile(file);
        FindOptionsPreference preference(*defaults);
        EXPECT_FALSE(preference.caseSensitive());
        EXPECT_FALSE(preference.wholeWord());
        EXPECT_FALSE(preference.useRegex());
        QSignalSpy changed(&preference, &FindOptionsPreference::changed);
        preference.setCaseSensitive(true);
        preference.setUseRegex(true);
        preference.setUseRegex(true); // unchanged: written, not announced
        EXPECT_EQ(changed.count(), 2);
    }
    auto reopened = UserDefaults::makeWithFile(file);
    FindOptionsPreference preference(*reopened);
    EXPECT_TRUE(preference.caseSensitive());
    EXPECT_FALSE(preference.wholeWord());
    EXPECT_TRUE(preference.useRegex());
    EXPECT_TRUE(reopened->hasValue("FindCaseSensitive"));
    EXPECT_TRUE(reopened->hasValue("FindUseRegex"));
    // A switch that was not set leaves no key behind, so it reads as off by default.
    EXPECT_FALSE(reopened->hasValue("FindWholeWord"));
}

TEST(FindOptionsPreference, WithoutDefaultsKeepsSwitchesInMemory)
{
    FindOptionsPreference preference;
    preference.setWholeWord(true);
    EXPECT_TRUE(preference.wholeWord());
    EXPECT_FALSE(FindOptionsPreference().wholeWord());
}
