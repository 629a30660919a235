// The code font and CSV number format every window shares: what stored
// values read as, and what a change writes.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Viewer/CodeFontPreference.h"
#include "tandro/Viewer/CsvNumberFormatPreference.h"

#include <gtest/gtest.h>

using namespace tandro;

// Sizes from 6 to 32 are taken as stored, both ends included. A number outside, such as 5.5 or 40,
// reads as 10, while a value of the wrong type reads as if nothing were stored. A bracketed suffix
// is cut from a family, but brackets inside the name stay, and so does a name that is nothing but
// brackets.
TEST(CodeFontPreferenceTest, StoredValuesReadAsTheyMayBeUsed)
{
    struct Case {
        const char *name;
        QVariant family;
        QVariant size;
        std::optional<QString> readFamily;
        std::optional<double> readSize;
    };
    const QList<Case> cases = {
        {"nothing stored", {}, {}, std::nullopt, std::nullopt},
        {"a family and a size", QStringLiteral("DejaVu Sans Mono"), 14.0, QStringLiteral("DejaVu Sans Mono"), 14.0},
        {"the smallest size", {}, 6.0, std::nullopt, 6.0},
        {"the largest size", {}, 32.0, std::nullopt, 32.0},
        {"too small", {}, 5.5, std::nullopt, 10.0},
        {"too large", {}, 40.0, std::nullopt, 10.0},
        {"a size that is no number", {}, QStringLiteral("big"), std::nullopt, std::nullopt},
        {"a family that is no text", 12.0, {}, std::nullopt, std::nullopt},
        // Qt's name for one foundry's make of a family: CSS matches none.
        {"a family with its foundry",
         QStringLiteral("Nimbus Mono PS [urw]"),
         {},
         QStringLiteral("Nimbus Mono PS"),
         std::nullopt},
        {"brackets inside the name", QStringLiteral("Odd [x] Mono"), {}, QStringLiteral("Odd [x] Mono"), std::nullopt},
        {"only brackets", QStringLiteral("[urw]"), {}, QStringLiteral("[urw]"), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto defaults = UserDefaults::makeInMemory();
        // An empty QVariant in the table means that the key is not written at all, which is a
        // different case from a key holding the wrong type.
        if (c.family.isValid())
            defaults->setObject("CodeFontFamily", c.family);
        if (c.size.isValid())
            defaults->setObject("CodeFontSizePoints", c.size);
        const CodeFontPreference preference(*defaults);
        EXPECT_EQ(preference.fontFamily(), c.readFamily) << c.name;
        EXPECT_EQ(preference.fontSizePoints(), c.readSize) << c.name;
    }
}

// The setters clean values as the reader does: the family is stored without its bracketed suffix.
// The store is read directly, so a change held just in memory would fail here.
TEST(CodeFontPreferenceTest, ChangesAreWrittenAtOnceAndSizesOutOfRangeRefused)
{
    const auto defaults = UserDefaults::makeInMemory();
    CodeFontPreference preference(*defaults);
    preference.setFontFamily(QStringLiteral("Noto Mono [GOOG]"));
    preference.setFontSizePoints(13);
    EXPECT_EQ(defaults->string("CodeFontFamily"), QStringLiteral("Noto Mono"));
    EXPECT_EQ(defaults->optionalDouble("CodeFontSizePoints"), 13.0);

    // The setter ignores a size out of range and keeps the last good one, 13, in the object and in
    // the store. This differs from reading, where a stored number out of range becomes 10.
    for (double refused : {5.9, 32.5, -1.0}) {
        preference.setFontSizePoints(refused);
        EXPECT_EQ(preference.fontSizePoints(), 13.0) << refused;
        EXPECT_EQ(defaults->optionalDouble("CodeFontSizePoints"), 13.0) << refused;
    }

    // No family: the system's monospaced font, and no key left behind.
    preference.setFontFamily(std::nullopt);
    EXPECT_FALSE(defaults->hasValue("CodeFontFamily"));
    // A second object on the same store shows what a later start would read: the family is gone,
    // and the size is untouched by clearing it.
    const CodeFontPreference later(*defaults);
    EXPECT_EQ(later.fontFamily(), std::nullopt);
    EXPECT_EQ(later.fontSizePoints(), 13.0);
}

// Grouping is on and the style plain unless a usable value says otherwise. The text "no" is not a
// Boolean, so grouping stays on. Style words must match in case: "Red" is unknown and reads as
// plain, while "red" is accepted.
TEST(CsvNumberFormatPreferenceTest, StoredValuesReadAsTheyMayBeUsedAndChangesAreWritten)
{
    struct Case {
        const char *name;
        QVariant grouping;
        QVariant style;
        bool readGrouping;
        CsvNegativeStyle readStyle;
    };
    const QList<Case> cases = {
        {"nothing stored", {}, {}, true, CsvNegativeStyle::plain},
        {"grouping off", false, {}, false, CsvNegativeStyle::plain},
        {"grouping that is no Boolean", QStringLiteral("no"), {}, true, CsvNegativeStyle::plain},
        {"triangle", {}, QStringLiteral("triangle"), true, CsvNegativeStyle::triangle},
        {"red", {}, QStringLiteral("red"), true, CsvNegativeStyle::red},
        {"triangle and red", {}, QStringLiteral("triangleRed"), true, CsvNegativeStyle::triangleRed},
        {"an unknown style", {}, QStringLiteral("Red"), true, CsvNegativeStyle::plain},
        {"a style that is no text", {}, 2, true, CsvNegativeStyle::plain},
    };
    for (const Case &c : cases) {
        const auto defaults = UserDefaults::makeInMemory();
        if (c.grouping.isValid())
            defaults->setObject("CsvNumberGrouping", c.grouping);
        if (c.style.isValid())
            defaults->setObject("CsvNegativeStyle", c.style);
        const CsvNumberFormatPreference preference(*defaults);
        EXPECT_EQ(preference.grouping(), c.readGrouping) << c.name;
        EXPECT_EQ(preference.negativeStyle(), c.readStyle) << c.name;
    }

    // Both values are set to something other than their defaults, so the later object can not pass
    // by falling back.
    const auto defaults = UserDefaults::makeInMemory();
    CsvNumberFormatPreference preference(*defaults);
    preference.setGrouping(false);
    preference.setNegativeStyle(CsvNegativeStyle::triangleRed);
    // An explicit false must be stored, since a missing key reads as on.
    EXPECT_EQ(defaults->optionalBool("CsvNumberGrouping"), false);
    EXPECT_EQ(defaults->string("CsvNegativeStyle"), QStringLiteral("triangleRed"));
    const CsvNumberFormatPreference later(*defaults);
    EXPECT_FALSE(later.grouping());
    EXPECT_EQ(later.negativeStyle(), CsvNegativeStyle::triangleRed);
}
