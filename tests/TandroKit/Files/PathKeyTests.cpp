/*
 * Checks three kinds of path handling. pathKey() gives one absolute key per file by resolving
 * links, even where the end of the path does not exist; nativeBackedFileURL() tidies the text of a
 * path without resolving links; PathRelativizer::relativePath() expresses one path as seen from
 * another. The pathKey() tests work on real links in temporary folders and start from the
 * canonical root, as a link above it would otherwise change every expected key.
 */
#include "TandroKit/Files/PathKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tandro;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// symlink() stores the target text unchecked, so a target may be relative, missing or created
// later.
void link(const QString &target, const QString &at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

} // namespace

TEST(PathKey, ResolvesExistingAndMissingPaths)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The temporary folder itself may sit behind a link (/tmp on some systems).
    const QString root = QDir(tmp.path()).canonicalPath();
    QDir(root).mkpath(QStringLiteral("real/sub"));
    touch(root + QStringLiteral("/real/sub/file.md"));
    link(root + QStringLiteral("/real"), root + QStringLiteral("/alias"));
    link(root + QStringLiteral("/real/gone.md"), root + QStringLiteral("/dangling.md"));
    // Read from the folder of the link, this target means real/sub, not a sub folder directly
    // under the root.
    link(QStringLiteral("sub"), root + QStringLiteral("/real/relative"));

    // Links are followed as far as the path exists and the rest is appended:
    // alias/sub/missing/deeper.md becomes real/sub/missing/deeper.md. A dangling link still yields
    // the path it points to, and a missing folder followed by .. cancels out.
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {root + QStringLiteral("/real/sub/file.md"), root + QStringLiteral("/real/sub/file.md")},
        {root + QStringLiteral("/alias/sub/file.md"), root + QStringLiteral("/real/sub/file.md")},
        {root + QStringLiteral("/real/./sub/../sub/file.md"), root + QStringLiteral("/real/sub/file.md")},
        {root + QStringLiteral("/real/sub/"), root + QStringLiteral("/real/sub")},
        {root + QStringLiteral("/alias/sub/missing/deeper.md"), root + QStringLiteral("/real/sub/missing/deeper.md")},
        {root + QStringLiteral("/alias/missing/../sub/x.md"), root + QStringLiteral("/real/sub/x.md")},
        {root + QStringLiteral("/dangling.md"), root + QStringLiteral("/real/gone.md")},
        {root + QStringLiteral("/real/relative/file.md"), root + QStringLiteral("/real/sub/file.md")},
        {root + QStringLiteral("/real/relative/nope.md"), root + QStringLiteral("/real/sub/nope.md")},
        {root + QStringLiteral("/alias/../real/sub/file.md"), root + QStringLiteral("/real/sub/file.md")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathKey(c.input).toStdString(), c.expected.toStdString()) << c.input.toStdString();
}

TEST(PathKey, RelativePathsAreTakenFromTheCurrentFolder)
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    // The current folder belongs to the whole process, so it is put back for later tests. The
    // checks in between use EXPECT, which does not return on failure, so the restoring call is
    // still reached.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_EQ(pathKey(QStringLiteral("a/b.md")), root + QStringLiteral("/a/b.md"));
    // An empty path stands for the current folder itself.
    EXPECT_EQ(pathKey(QString()), root);
    QDir::setCurrent(previous);
}

TEST(PathKey, LinkLoopsEndWithoutHanging)
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    // The two links point at each other, so following them without a limit would never end.
    link(root + QStringLiteral("/b"), root + QStringLiteral("/a"));
    link(root + QStringLiteral("/a"), root + QStringLiteral("/b"));
    const QString key = pathKey(root + QStringLiteral("/a/file"));
    // Only the start of the key is checked; which path a loop ends in is left open.
    EXPECT_TRUE(key.startsWith(root)) << key.toStdString();
}

TEST(PathKey, NonUtf8NamesKeepTheirFolder)
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    // The byte E9 followed by a dot is not valid UTF-8. The file is created through the system
    // call with raw bytes, as QFile takes its name as a QString.
    const QByteArray name = QFile::encodeName(root) + QByteArray("/caf\xe9.md");
    const int fd = ::creat(name.constData(), 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Decoding may not preserve the odd byte, so only the folder part of the key is compared.
    const QString key = pathKey(QFile::decodeName(name));
    EXPECT_TRUE(key.startsWith(root + QLatin1Char('/'))) << key.toStdString();
}

TEST(NativeBackedFileURL, FoldsWithoutResolvingLinks)
{
    EXPECT_EQ(nativeBackedFileURL(QStringLiteral("/a/./b/../c/")), QStringLiteral("/a/c"));
    // A .. at the root has nothing to remove and is dropped.
    EXPECT_EQ(nativeBackedFileURL(QStringLiteral("/../x")), QStringLiteral("/x"));
    EXPECT_EQ(nativeBackedFileURL(QStringLiteral("//a//b")), QStringLiteral("/a/b"));
}

TEST(PathRelativizer, RelativePaths)
{
    // From /r/docs to /other/x, two steps up reach the root and other/x follows. A trailing slash
    // on the base makes no difference, and a path relative to itself is a dot, not an empty text.
    const struct {
        const char *path;
        const char *base;
        const char *expected;
    } cases[] = {
        {"/r/docs/a.md", "/r", "docs/a.md"},      {"/r/docs/a.md", "/r/", "docs/a.md"},
        {"/r/a.md", "/r/docs", "../a.md"},        {"/r", "/r", "."},
        {"/other/x", "/r/docs", "../../other/x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathRelativizer::relativePath(QString::fromUtf8(c.path), QString::fromUtf8(c.base)),
                  QString::fromUtf8(c.expected))
            << c.path << " from " << c.base;
}
