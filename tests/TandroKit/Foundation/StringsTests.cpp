/*
 * Checks the lookup of user-visible texts, including the fallback for an unknown key, and then
 * reads the English tables directly from the resources to find keys that two of them share.
 */
#include "TandroKit/Foundation/Strings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(Strings, KnownKeysGiveTheirTextAndMissingKeysGiveThemselves)
{
    EXPECT_EQ(tandro::localized("app.name"), QStringLiteral("tandro"));
    EXPECT_TRUE(tandro::hasLocalizedString(QStringLiteral("app.name")));
    // Opened before the first lookup of the missing key, as only that lookup logs.
    tandro::test::LogCapture log("com.quorvi.tandro.strings");
    EXPECT_EQ(tandro::localized("no.such.key"), QStringLiteral("no.such.key"));
    EXPECT_EQ(tandro::localized("no.such.key"), QStringLiteral("no.such.key"));
    EXPECT_EQ(log.messages().size(), 1); // logged once only
    EXPECT_FALSE(tandro::hasLocalizedString(QStringLiteral("no.such.key")));
}

// The tables are merged into one: a key in two area files would give one of
// the two texts to both places.
TEST(Strings, EveryKeyIsDefinedInOneTableOnly)
{
    ASSERT_TRUE(tandro::hasLocalizedString(QStringLiteral("app.name"))); // the tables are loaded
    const QDir dir(QStringLiteral(":/tandro/strings/en"));
    QHash<QString, QString> definedIn;
    QStringList clashes;
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // A table that doesn't parse gives an empty object here and adds no keys; the minimum
        // count below keeps the test from passing on nothing.
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (const QString &key : object.keys()) {
            if (definedIn.contains(key))
                clashes.append(key + " in " + definedIn.value(key) + " and " + name);
            // The later file replaces the earlier one, so a key in files a, b and c is reported as
            // a with b, then b with c.
            definedIn.insert(key, name);
        }
    }
    EXPECT_GT(definedIn.size(), 100);
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join("; ").toStdString();
}
