#include "TandroKit/Foundation/Strings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Strings, KnownKeysGiveTheirTextAndMissingKeysGiveThemselves)
{
    EXPECT_EQ(tandro::localized("app.name"), QStringLiteral("tandro"));
    EXPECT_TRUE(tandro::hasLocalizedString(QStringLiteral("app.name")));
    tandro::test::LogCapture log("com.quorvi.tandro.strings");
    EXPECT_EQ(tandro::localized("no.such.key"), QStringLiteral("no.such.key"));
    EXPECT_EQ(tandro::localized("no.such.key"), QStringLiteral("no.such.key"));
    EXPECT_EQ(log.messages().size(), 1); // logged once only
    EXPECT_FALSE(tandro::hasLocalizedString(QStringLiteral("no.such.key")));
}
