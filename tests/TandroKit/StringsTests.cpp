/*
 * Checks text lookup by key: a missing key comes back as its own text on every call, so only
 * `hasLocalizedString` tells it from a known one.
 */
#include "TandroKit/Strings.h"

#include <gtest/gtest.h>

TEST(Strings, KnownKeysGiveTheirTextAndMissingKeysGiveThemselves)
{
    EXPECT_EQ(tandro::localized("app.name"), QStringLiteral("tandro"));
    EXPECT_TRUE(tandro::hasLocalizedString(QStringLiteral("app.name")));
    EXPECT_EQ(tandro::localized("no.such.key"), QStringLiteral("no.such.key"));
    EXPECT_EQ(tandro::localized("no.such.key"), QStringLiteral("no.such.key")); // logged once only
    EXPECT_FALSE(tandro::hasLocalizedString(QStringLiteral("no.such.key")));
}
