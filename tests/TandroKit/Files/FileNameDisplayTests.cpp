/*
 * Checks that displayedFileName() replaces directional formatting characters, line breaks, tabs
 * and similar controls with visible text, and leaves other characters alone.
 */
#include "TandroKit/Files/FileNameDisplay.h"

#include <gtest/gtest.h>

using namespace tandro;

TEST(FileNameDisplay, LayoutControlsShowAsVisibleEscapes)
{
    // Each control becomes its own <U+XXXX> mark, in capitals and padded to four hex digits: a
    // line break, code 0A, shows as <U+000A>. Neighbouring controls are not merged, so two in a
    // row give two marks.
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        // An override reverses what follows it: this one read "dm.ltr-live".
        {QStringLiteral("\u202Eevil-rtl.md"), QStringLiteral("<U+202E>evil-rtl.md")},
        {QStringLiteral("a\u202Dx\u202Cb"), QStringLiteral("a<U+202D>x<U+202C>b")},
        {QStringLiteral("\u2066iso\u2069\u2067\u2068"), QStringLiteral("<U+2066>iso<U+2069><U+2067><U+2068>")},
        {QStringLiteral("mark\u200E\u200F\u061C.md"), QStringLiteral("mark<U+200E><U+200F><U+061C>.md")},
        {QStringLiteral("two\nlines.md"), QStringLiteral("two<U+000A>lines.md")},
        {QStringLiteral("tab\tand\u0085.md"), QStringLiteral("tab<U+0009>and<U+0085>.md")},
        // Letters of right-to-left scripts are names, not controls.
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD.md"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD.md")},
        {QStringLiteral("plain name.md"), QStringLiteral("plain name.md")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(displayedFileName(c.name), c.shown) << c.shown.toStdString();
}
