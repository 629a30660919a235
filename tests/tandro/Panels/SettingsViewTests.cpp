// The settings form over the two display preferences: what it shows from
// stored values, what each change writes, and the negative-number samples.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Panels/MonospaceFontCatalog.h"
#include "tandro/Panels/SettingsView.h"
#include "tandro/Viewer/CodeFontPreference.h"
#include "tandro/Viewer/CsvNumberFormatPreference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Members are built in declaration order, so the store has to stay first: both preferences take a
// reference to it and the view takes both preferences. Destruction runs the other way round, so
// the view goes before what it refers to.
struct Form {
    explicit Form(const QStringList &families = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Mono")})
        : codeFont(*defaults), numbers(*defaults), view(codeFont, numbers, families)
    {}
    // Takes over a store the test has already filled. The caller's pointer is empty after the
    // move, so later checks read through form.defaults.
    Form(std::unique_ptr<UserDefaults> stored, const QStringList &families)
        : defaults(std::move(stored)), codeFont(*defaults), numbers(*defaults), view(codeFont, numbers, families)
    {}
    std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    CodeFontPreference codeFont;
    CsvNumberFormatPreference numbers;
    SettingsView view;
};

} // namespace

TEST(SettingsView, WithNothingStoredShowsTheDefaultsAndWritesNothingUntilAChange)
{
    Form form;
    EXPECT_EQ(form.view.familyPicker()->currentIndex(), 0);
    // The two families passed in plus the system entry, which sits at index 0.
    EXPECT_EQ(form.view.familyPicker()->count(), 3);
    EXPECT_EQ(form.view.sizeStepper()->value(), 10);
    EXPECT_TRUE(form.view.groupingToggle()->isChecked());
    EXPECT_TRUE(form.view.negativeStyleButton(CsvNegativeStyle::plain)->isChecked());
    // Filling the controls at construction must not pass for a user's change, or opening the form
    // would freeze today's defaults as stored values.
    EXPECT_TRUE(form.defaults->keys().isEmpty());
}

TEST(SettingsView, ShowsStoredValuesAndAFamilyNoLongerInstalledStaysStoredUntilAnotherIsPicked)
{
    auto stored = UserDefaults::makeInMemory();
    stored->setString(QStringLiteral("CodeFontFamily"), QStringLiteral("Gone Mono"));
    stored->setDouble(QStringLiteral("CodeFontSizePoints"), 32);
    stored->setBool(QStringLiteral("CsvNumberGrouping"), false);
    stored->setString(QStringLiteral("CsvNegativeStyle"), QStringLiteral("triangleRed"));
    Form form(std::move(stored), {QStringLiteral("Noto Mono")});
    // "Gone Mono" is not among the offered families, so no row is current. Index 0 would wrongly
    // present the system entry as the stored choice.
    EXPECT_EQ(form.view.familyPicker()->currentIndex(), -1);
    EXPECT_EQ(form.view.sizeStepper()->value(), 32);
    EXPECT_FALSE(form.view.groupingToggle()->isChecked());
    EXPECT_TRUE(form.view.negativeStyleButton(CsvNegativeStyle::triangleRed)->isChecked());
    // Showing an unknown family leaves its key as it was; the write comes with the pick below.
    EXPECT_EQ(form.defaults->string(QStringLiteral("CodeFontFamily")), QStringLiteral("Gone Mono"));

    // Index 1 is the first real family, since the system entry takes index 0.
    form.view.familyPicker()->setCurrentIndex(1);
    EXPECT_EQ(form.defaults->string(QStringLiteral("CodeFontFamily")), QStringLiteral("Noto Mono"));
}

TEST(SettingsView, EachChangeIsWrittenThenAnnounced)
{
    Form form;
    QSignalSpy font(&form.view, &SettingsView::codeFontChanged);
    QSignalSpy numbers(&form.view, &SettingsView::numberFormatChanged);
    // Each announcement finds the preference already written.
    QObject::connect(&form.view, &SettingsView::codeFontChanged, [&] {
        // This runs inside the emission, so it proves the order: a check made after the setter
        // returned would pass even if the signal came before the write. The system entry carries
        // no valid data and stands for nullopt.
        EXPECT_EQ(form.codeFont.fontFamily(), form.view.familyPicker()->currentData().isValid()
                                                  ? std::optional(form.view.familyPicker()->currentData().toString())
                                                  : std::nullopt);
    });

    form.view.familyPicker()->setCurrentIndex(2);
    EXPECT_EQ(form.defaults->string(QStringLiteral("CodeFontFamily")), QStringLiteral("Noto Mono"));
    // The system entry removes the key instead of storing an empty name.
    form.view.familyPicker()->setCurrentIndex(0);
    EXPECT_FALSE(form.defaults->hasValue(QStringLiteral("CodeFontFamily")));
    form.view.sizeStepper()->setValue(6);
    EXPECT_EQ(form.defaults->optionalDouble(QStringLiteral("CodeFontSizePoints")), 6.0);
    // 6 is the lowest size, so this step changes nothing and must not be announced either.
    form.view.sizeStepper()->stepDown();
    EXPECT_EQ(form.view.sizeStepper()->value(), 6);
    // Family to index 2, family back to index 0, and size to 6 make three; the refused step adds
    // none.
    EXPECT_EQ(font.count(), 3);
    EXPECT_EQ(form.view.codePreview()->font().pointSizeF(), 6.0);

    form.view.groupingToggle()->setChecked(false);
    EXPECT_EQ(form.defaults->optionalBool(QStringLiteral("CsvNumberGrouping")), false);
    form.view.negativeStyleButton(CsvNegativeStyle::red)->click();
    EXPECT_EQ(form.defaults->string(QStringLiteral("CsvNegativeStyle")), QStringLiteral("red"));
    // One for the grouping toggle and one for the style button.
    EXPECT_EQ(numbers.count(), 2);
}

TEST(SettingsView, TurningGroupingOffChangesEverySampleAtOnceAndNarrowsTheirColumn)
{
    Form form;
    // Reads the labels afresh on each call, in the order of allCases(), so the same lambda serves
    // before and after the toggle.
    const auto samples = [&] {
        QStringList texts;
        for (CsvNegativeStyle style : CsvNegativeStyles::allCases())
            texts << form.view.negativeSampleLabel(style)->text();
        return texts;
    };
    EXPECT_EQ(samples(), (QStringList{"-1,234", "▲1,234", "-1,234", "▲1,234"}));
    // Kept before the toggle, because the later check compares two widths of the same label:
    // "-1234" has to take less room than "-1,234".
    const int wide = form.view.negativeSampleLabel(CsvNegativeStyle::plain)->width();
    form.view.groupingToggle()->setChecked(false);
    EXPECT_EQ(samples(), (QStringList{"-1234", "▲1234", "-1234", "▲1234"}));
    EXPECT_LT(form.view.negativeSampleLabel(CsvNegativeStyle::plain)->width(), wide);
    // The red styles' samples are red, the others are not.
    EXPECT_TRUE(form.view.negativeSampleLabel(CsvNegativeStyle::triangleRed)->styleSheet().contains("color"));
    // The two triangle styles have the same text, so only the style sheet tells them apart.
    EXPECT_FALSE(form.view.negativeSampleLabel(CsvNegativeStyle::triangle)->styleSheet().contains("color"));
}

TEST(MonospaceFontCatalog, KeepsFixedPitchFamiliesOnceInCharacterCodeOrder)
{
    // "b Mono" comes twice and must be listed once. By character code "B" (0x42) precedes "a"
    // (0x61) and "Ä" (0xC4) comes last; an alphabetical or locale-aware sort would give another
    // order.
    const QStringList families{"b Mono", "Sans", "B Mono", "a Mono", "b Mono", "Ä Mono"};
    const QStringList names = MonospaceFontCatalog::monospaceFamilyNames(
        families, [](const QString &family) { return family.endsWith(QLatin1String("Mono")); });
    EXPECT_EQ(names, (QStringList{"B Mono", "a Mono", "b Mono", "Ä Mono"}));
    EXPECT_TRUE(MonospaceFontCatalog::monospaceFamilyNames({}, [](const QString &) { return true; }).isEmpty());

    // Each foundry's make is listed by Qt on its own; the page knows the
    // family only: one entry, by the name the page matches.
    const QStringList made = MonospaceFontCatalog::monospaceFamilyNames(
        {"Nimbus Mono PS [urw]", "Nimbus Mono PS [UKWN]", "Sans [urw]", "Noto Mono"},
        [](const QString &family) { return !family.startsWith(QLatin1String("Sans")); });
    // Both Nimbus entries lose their bracketed suffix and then fall together, so duplicates have
    // to be dropped after the suffix is cut. "Sans [urw]" is turned away by the predicate.
    EXPECT_EQ(made, (QStringList{"Nimbus Mono PS", "Noto Mono"}));
}

TEST(SettingsView, AFamilyStoredWithItsFoundryIsShownAndPreviewedAsDocumentsGetIt)
{
    auto stored = UserDefaults::makeInMemory();
    // The stored name still has the suffix while the offered list does not, so the form finds the
    // row only if the name is reduced on reading.
    stored->setString(QStringLiteral("CodeFontFamily"), QStringLiteral("Nimbus Mono PS [urw]"));
    Form form(std::move(stored), {QStringLiteral("Nimbus Mono PS"), QStringLiteral("Noto Mono")});
    EXPECT_EQ(form.view.familyPicker()->currentText(), QStringLiteral("Nimbus Mono PS"));
    // What the documents are sent is what the preview asks for.
    EXPECT_EQ(form.codeFont.fontFamily(), QStringLiteral("Nimbus Mono PS"));
    EXPECT_EQ(form.view.codePreview()->font().family(), QStringLiteral("Nimbus Mono PS"));
    EXPECT_EQ(form.view.codePreview()->font().styleHint(), QFont::Monospace)
        << "a missing family falls back as the page's does";
}
