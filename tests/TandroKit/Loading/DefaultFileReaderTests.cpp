/*
 * Runs one file reader against real directory entries: a file, a folder, links to both, a dangling
 * link, a FIFO and a missing name. A table states what each query must answer, and the loop puts
 * every query to every entry. Exact size, text and date are checked afterwards.
 */
#include "TandroKit/Loading/FileReading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;

TEST(DefaultFileReader, AnswersForEachKindOfEntry)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    QDir(root).mkpath(QStringLiteral("folder"));
    {
        // The inner block closes the file at its end, so the bytes are written out before anything
        // reads them.
        QFile file(root + QStringLiteral("/file.md"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# caf\xc3\xa9\n");
    }
    // Link targets are relative, so they resolve from the folder that holds the link.
    ASSERT_EQ(::symlink("folder", QFile::encodeName(root + QStringLiteral("/folder-link")).constData()), 0);
    ASSERT_EQ(::symlink("file.md", QFile::encodeName(root + QStringLiteral("/file-link")).constData()), 0);
    ASSERT_EQ(::symlink("gone", QFile::encodeName(root + QStringLiteral("/dangling")).constData()), 0);
    // Opening a FIFO for reading would block until a writer comes: never.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/fifo")).constData(), 0600), 0);

    // Queries follow links: a link answers like its target, and a dangling one like a missing
    // name. The FIFO exists and has a date, but yields neither size nor contents.
    const struct {
        const char *name;
        bool exists;
        bool folder;
        bool file;
        bool readable;
    } cases[] = {
        {"file.md", true, false, true, true},     {"file-link", true, false, true, true},
        {"folder", true, true, false, false},     {"folder-link", true, true, false, false},
        {"dangling", false, false, false, false}, {"missing", false, false, false, false},
        {"fifo", true, false, false, false},
    };
    const DefaultFileReader reader;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root + QLatin1Char('/') + QLatin1String(c.name);
        EXPECT_EQ(reader.fileExists(path), c.exists);
        EXPECT_EQ(reader.directoryExists(path), c.folder);
        EXPECT_EQ(reader.regularFileExists(path), c.file);
        EXPECT_EQ(reader.readData(path).has_value(), c.readable);
        EXPECT_EQ(reader.readText(path).has_value(), c.readable);
        EXPECT_EQ(reader.modificationDate(path).has_value(), c.exists);
        EXPECT_EQ(reader.fileSize(path).has_value(), c.file);
    }
    // Eight bytes, since "é" takes two in UTF-8. The link's own target text, "file.md", has seven,
    // so this is the size of the file behind it.
    EXPECT_EQ(reader.fileSize(root + QStringLiteral("/file-link")), 8);
    EXPECT_EQ(reader.readText(root + QStringLiteral("/file-link")), QStringLiteral("# café\n"));
    EXPECT_FALSE(reader.fileExists(QString()));
    const auto date = reader.modificationDate(root + QStringLiteral("/file.md"));
    ASSERT_TRUE(date.has_value());
    // Leaves a minute's tolerance between the file system's time and the clock.
    EXPECT_LE(qAbs(date->secsTo(QDateTime::currentDateTimeUtc())), 60);
}
