/*
 * Checks how version texts are read from an info dictionary and completed from the running build,
 * and that the executable path and site links are well formed. VersionFormatting reads the single
 * values and reports unusable ones as absent; AppVersion::resolvedWithBuild() then fills each gap
 * with the running build's own value.
 */
#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/AppLinks.h"
#include "TandroKit/Foundation/VersionFormatting.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tandro;

namespace {
// An invalid QVariant leaves its key out of the dictionary. A null QString still makes a valid
// QVariant, so it is inserted and tests an empty value, not a missing key.
InfoDictionary info(const QVariant &shortVersion, const QVariant &build)
{
    InfoDictionary dictionary;
    if (shortVersion.isValid())
        dictionary.insert(QString::fromLatin1(VersionFormatting::shortVersionKey), shortVersion);
    if (build.isValid())
        dictionary.insert(QString::fromLatin1(VersionFormatting::buildNumberKey), build);
    return dictionary;
}
} // namespace

TEST(VersionFormatting, ReadsAndFormatsTheVersionOfADictionary)
{
    struct Case {
        std::optional<InfoDictionary> info;
        std::optional<QString> shortVersion;
        std::optional<QString> build;
        QString text; // resolvedWithBuild; "*" stands for this build's values
    };
    const QString current = AppVersion::version();
    // Texts are trimmed, a number such as 77 is read as text, and a blank text, a list or a
    // boolean counts as absent. The two halves are completed separately: an empty version with
    // build 5 gives the current version followed by (5). A build equal to the version is not
    // repeated in brackets.
    const Case cases[] = {
        {info(QStringLiteral("1.2.0"), QStringLiteral("77")), QStringLiteral("1.2.0"), QStringLiteral("77"),
         QStringLiteral("1.2.0 (77)")},
        {info(QStringLiteral(" 1.2.0 "), 77), QStringLiteral("1.2.0"), QStringLiteral("77"),
         QStringLiteral("1.2.0 (77)")},
        {info(QStringLiteral("1.2.0"), QStringLiteral("1.2.0")), QStringLiteral("1.2.0"), QStringLiteral("1.2.0"),
         QStringLiteral("1.2.0")},
        {info(QStringLiteral("1.2.0"), QStringLiteral("  ")), QStringLiteral("1.2.0"), std::nullopt,
         QStringLiteral("1.2.0 (") + AppVersion::build() + QLatin1Char(')')},
        {info(QString(), QStringLiteral("5")), std::nullopt, QStringLiteral("5"), current + QStringLiteral(" (5)")},
        {info(QVariantList{}, true), std::nullopt, std::nullopt, AppVersion::currentWithBuild()},
        {std::nullopt, std::nullopt, std::nullopt, AppVersion::currentWithBuild()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(VersionFormatting::shortVersion(c.info), c.shortVersion);
        EXPECT_EQ(VersionFormatting::buildNumber(c.info), c.build);
        EXPECT_EQ(AppVersion::resolvedWithBuild(c.info), c.text);
    }
    // Unlike resolvedWithBuild(), this does not fill in a missing build; the version stands alone
    // without brackets.
    EXPECT_EQ(VersionFormatting::versionString(QStringLiteral("2.0"), std::nullopt), QStringLiteral("2.0"));
    EXPECT_TRUE(AppVersion::currentWithBuild().startsWith(current));
}

TEST(AppBundle, KnowsTheRunningExecutableAndTheSiteAddresses)
{
    const std::optional<QString> executable = AppVersion::actualExecutablePath();
    ASSERT_TRUE(executable.has_value());
    // Both sides are made canonical so that a link on the way to the executable does not make them
    // differ.
    EXPECT_EQ(QFileInfo(*executable).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // Only the path is formed: x is put beside the executable, and this test creates no such file.
    EXPECT_EQ(AppBundle::siblingPath(QStringLiteral("x")),
              QFileInfo(*executable).absolutePath() + QStringLiteral("/x"));

    // The feed is the origin followed directly by its path: no doubled slash.
    EXPECT_FALSE(AppLinks::siteOrigin().endsWith(QLatin1Char('/')));
    // The two parts are simply joined, so a slash at the end of the origin would show up as a
    // second one in the path checked below.
    const QUrl feed(AppLinks::siteOrigin() + QLatin1String(AppLinks::developFeedPath));
    EXPECT_TRUE(feed.isValid());
    EXPECT_EQ(feed.path(), QStringLiteral("/appcast-develop.xml"));
    for (const QUrl &link : {AppLinks::homepage(), AppLinks::help(), AppLinks::issues(), AppLinks::company()}) {
        EXPECT_TRUE(link.isValid()) << link.toString().toStdString();
        EXPECT_EQ(link.scheme(), QStringLiteral("https")) << link.toString().toStdString();
    }
}
