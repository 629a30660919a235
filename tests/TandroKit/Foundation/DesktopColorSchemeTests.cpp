/*
 * Checks how the desktop portal's colour scheme value is decoded and how changes to it are
 * followed over the D-Bus session bus, with a fake portal answering. A DesktopColorScheme starts
 * without a preference; follow() brings in the current value and then later changes. Both arrive
 * through the event loop, so the test waits with qWaitFor() after each step.
 */
#include "TandroKit/Foundation/DesktopColorScheme.h"
#include "tests/support/FakeAppearancePortal.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;
using Preference = ColorSchemePreference;

TEST(DesktopColorScheme, PortalValues)
{
    // Adds one D-Bus variant layer; applied twice, it gives the doubly wrapped value that Read
    // returns.
    const auto wrapped = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    struct Case {
        const char *name;
        QVariant value;
        std::optional<Preference> expected;
    };
    // An unknown number such as 7 is still an answer and means no preference, whereas a text or an
    // empty value gives no result at all, even if the text reads "1".
    const std::vector<Case> cases{
        {"no preference", QVariant::fromValue(0u), Preference::noPreference},
        {"dark", QVariant::fromValue(1u), Preference::dark},
        {"light", QVariant::fromValue(2u), Preference::light},
        {"a value not defined yet", QVariant::fromValue(7u), Preference::noPreference},
        {"as ReadOne gives it", wrapped(QVariant::fromValue(1u)), Preference::dark},
        {"as Read gives it", wrapped(wrapped(QVariant::fromValue(2u))), Preference::light},
        {"a signed number", QVariant::fromValue(1), Preference::dark},
        {"text is no answer", QVariant(QStringLiteral("1")), std::nullopt},
        {"nothing is no answer", QVariant(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopColorScheme::fromPortalValue(c.value), c.expected) << c.name;
}

// The portal's setting is read at once and followed as the user switches;
// another setting's change is not taken for it. Older portals answer only Read.
TEST(DesktopColorScheme, ReadsThePortalAndFollowsItsChanges)
{
    for (const bool onlyRead : {false, true}) {
        test::FakeAppearancePortal portal(1, onlyRead);
        ASSERT_TRUE(portal.isRegistered());
        DesktopColorScheme scheme(QDBusConnection::sessionBus(), portal.service());
        EXPECT_FALSE(scheme.preference()) << "nothing known before the portal answers";
        scheme.follow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == Preference::dark; }, 10000)) << onlyRead;

        // Attached after the first answer, so the spy counts only the later changes: dark to light
        // and light to no preference make two.
        QSignalSpy changed(&scheme, &DesktopColorScheme::preferenceChanged);
        portal.change(2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == Preference::light; }, 10000)) << onlyRead;
        // The value 1 would mean dark if only the number were looked at, and would raise the count
        // to three. It is sent before the last change so that the final wait comes after both.
        portal.change(1, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"));
        portal.change(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == Preference::noPreference; }, 10000))
            << onlyRead;
        EXPECT_EQ(changed.count(), 2) << "the accent colour's change is not the scheme's";
    }
}

TEST(DesktopColorScheme, NoPortalIsNoAnswer)
{
    DesktopColorScheme scheme(QDBusConnection::sessionBus(), QStringLiteral("com.quorvi.tandro.NoSuchPortal"));
    // Nothing owns this service name, so the blocking read has to come back with the preference
    // still unset.
    scheme.readBlocking(2000);
    EXPECT_FALSE(scheme.preference());
    scheme.follow();
    // Gives events already pending after follow() a chance to run before the preference is checked
    // again.
    QTest::qWait(0);
    EXPECT_FALSE(scheme.preference());
}
