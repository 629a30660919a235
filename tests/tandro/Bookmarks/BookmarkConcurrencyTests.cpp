// The application and two command-line tools change the bookmarks at the
// same moment: nothing any of them did may be lost.
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tandro;

namespace {

constexpr int rounds = 200;

QString file(const QString &folder, const QString &prefix, int i)
{
    return folder + QLatin1Char('/') + prefix + QString::number(i) + QStringLiteral(".md");
}

// One round: bookmark a file; every second round also remove the one
// bookmarked the round before. Odd-numbered files survive.
void churn(BookmarkStore &store, const QString &folder, const QString &prefix, int round,
           const BookmarkFolderPath &into = {})
{
    store.add(file(folder, prefix, round), into);
    if (round % 2 == 1)
        store.remove(file(folder, prefix, round - 1));
}

// Tool mode: the test starts this binary again with
// TANDRO_BOOKMARK_CHURN="<defaults file>|<folder of files>|<prefix>"; it runs
// its rounds and exits before the test main runs.
const bool toolModeHandled = [] {
    const QByteArray spec = qgetenv("TANDRO_BOOKMARK_CHURN");
    if (spec.isEmpty())
        return false;
    const QList<QByteArray> parts = spec.split('|');
    if (parts.size() != 3)
        std::exit(2);
    auto defaults = UserDefaults::makeWithFile(QString::fromLocal8Bit(parts[0]));
    BookmarkStore store(*defaults);
    for (int i = 0; i < rounds; ++i)
        churn(store, QString::fromLocal8Bit(parts[1]), QString::fromLocal8Bit(parts[2]), i);
    std::exit(0);
}();

TEST(BookmarkConcurrencyTest, ThreeProcessesChangingAtOnceLoseNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString defaultsFile = folder + QStringLiteral("/defaults/com.quorvi.tandro.json");

    auto defaults = UserDefaults::makeWithFile(defaultsFile);
    BookmarkStore app(*defaults);
    ASSERT_TRUE(app.createFolder(QStringLiteral("App"), {}));

    QList<QProcess *> tools;
    for (const char *prefix : {"one-", "two-"}) {
        auto *tool = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TANDRO_BOOKMARK_CHURN"),
                   defaultsFile + QLatin1Char('|') + folder + QLatin1Char('|') + QLatin1String(prefix));
        tool->setProcessEnvironment(env);
        tool->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=-*")});
        tools.append(tool);
    }
    for (QProcess *tool : tools)
        ASSERT_TRUE(tool->waitForStarted(10000));
    // The application meanwhile: its own bookmarks into its folder, with an
    // alias on each survivor.
    for (int i = 0; i < rounds; ++i) {
        churn(app, folder, QStringLiteral("app-"), i, {QStringLiteral("App")});
        if (i % 2 == 1)
            app.setAlias(QStringLiteral("App %1").arg(i), file(folder, QStringLiteral("app-"), i));
    }
    for (QProcess *tool : tools) {
        ASSERT_TRUE(tool->waitForFinished(120000));
        EXPECT_EQ(tool->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool->exitCode(), 0) << tool->readAllStandardError().toStdString();
        delete tool;
    }

    // Read back by a fresh store, as a later start would.
    auto reread = UserDefaults::makeWithFile(defaultsFile);
    const BookmarkLibrary library = BookmarkStore(*reread).library();
    QSet<QString> expected;
    for (const char *prefix : {"one-", "two-", "app-"}) {
        for (int i = 1; i < rounds; i += 2)
            expected.insert(file(folder, QLatin1String(prefix), i));
    }
    QSet<QString> found;
    int inAppFolder = 0;
    int withAlias = 0;
    for (const BookmarkEntry &entry : library.entries()) {
        found.insert(entry.path);
        if (entry.path.contains(QLatin1String("/app-"))) {
            inAppFolder += entry.folderPath == BookmarkFolderPath{QStringLiteral("App")};
            withAlias += entry.alias.has_value();
        }
    }
    EXPECT_EQ(library.entries().size(), 3 * rounds / 2);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(inAppFolder, rounds / 2);
    EXPECT_EQ(withAlias, rounds / 2);
    EXPECT_TRUE(library.hasFolder({QStringLiteral("App")}));
}

} // namespace
