/*
 * Checks that a read takes regular files only and stops at a byte bound, both by path and through
 * an already opened descriptor. The first test runs a table of names, bounds and policies over
 * files it makes itself; the second uses a kernel file whose reported size can't be relied on.
 * Most reads go through readOpened, which opens, reads and closes.
 */
#include "TandroKit/Foundation/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;

namespace {

using RegularFile::Failure;
using RegularFile::PastBound;

// Reads through the descriptor, as the callers that open a file their own
// way do.
RegularFile::Read readOpened(const QString &path, qint64 maxBytes, PastBound pastBound)
{
    const int fd = RegularFile::openForReading(QFile::encodeName(path));
    // A negative descriptor doesn't say what went wrong, so the read by path is asked for the
    // Failure. A missing file gets its reason this way.
    if (fd < 0)
        return RegularFile::read(path, maxBytes);
    // Reading leaves the descriptor open: closing it stays with whoever opened it.
    RegularFile::Read read = RegularFile::readDescriptor(fd, maxBytes, pastBound);
    ::close(fd);
    return read;
}

} // namespace

TEST(RegularFile, ReadsWithinTheBoundOrRefusesOrKeepsThePrefix)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    {
        QFile file(root + QStringLiteral("/ten"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
    }
    // The unnamed QFile closes at the end of the statement and leaves an empty file behind.
    QFile(root + QStringLiteral("/empty")).open(QIODevice::WriteOnly);
    QDir(root).mkpath(QStringLiteral("folder"));
    // Nobody ever writes to this FIFO, so an open that waited for a writer would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/fifo")).constData(), 0600), 0);

    // Each row sets either bytes or failure. The bound is inclusive: ten bytes pass a bound of 10
    // and are refused at 9. An empty result still counts as bytes, distinct from having none.
    const struct {
        const char *name;
        qint64 bound;
        PastBound pastBound;
        std::optional<QByteArray> bytes;
        std::optional<Failure> failure;
    } cases[] = {
        {"ten", 10, PastBound::refuse, QByteArray("0123456789"), {}},
        {"ten", 100, PastBound::refuse, QByteArray("0123456789"), {}},
        {"ten", 9, PastBound::refuse, {}, Failure::tooLarge},
        {"ten", 0, PastBound::refuse, {}, Failure::tooLarge},
        {"ten", 4, PastBound::keepPrefix, QByteArray("0123"), {}},
        {"ten", 10, PastBound::keepPrefix, QByteArray("0123456789"), {}},
        {"ten", 100, PastBound::keepPrefix, QByteArray("0123456789"), {}},
        {"ten", 0, PastBound::keepPrefix, QByteArray(""), {}},
        {"empty", 0, PastBound::refuse, QByteArray(""), {}},
        {"empty", 4, PastBound::keepPrefix, QByteArray(""), {}},
        {"folder", 100, PastBound::refuse, {}, Failure::notRegularFile},
        {"fifo", 100, PastBound::keepPrefix, {}, Failure::notRegularFile},
        {"missing", 100, PastBound::refuse, {}, Failure::missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " within " << c.bound
                                        << (c.pastBound == PastBound::keepPrefix ? " keeping the prefix" : ""));
        const RegularFile::Read read =
            readOpened(root + QLatin1Char('/') + QLatin1String(c.name), c.bound, c.pastBound);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.failure, c.failure);
    }
    // This device opens without trouble and never ends, so it has to be refused by its type.
    EXPECT_EQ(RegularFile::read(QStringLiteral("/dev/zero"), 100).failure, Failure::notRegularFile);
}

// A file that holds more than its size said (as one that grew since it was
// looked at): the kernel's files say 0 and hold more.
TEST(RegularFile, AFileLongerThanItsSizeIsReadToTheBoundOnly)
{
    const QString status = QStringLiteral("/proc/self/status");
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    // The test rests on this: a reader that trusted the size would stop at 0 bytes.
    ASSERT_EQ(info.st_size, 0);

    const RegularFile::Read whole = readOpened(status, 1 << 20, PastBound::refuse);
    ASSERT_TRUE(whole.bytes);
    EXPECT_TRUE(whole.bytes->startsWith("Name:"));
    EXPECT_EQ(readOpened(status, 10, PastBound::refuse).failure, Failure::tooLarge);
    // The kernel writes this file anew for each read, but it begins with the process name, which
    // is the same both times.
    EXPECT_EQ(readOpened(status, 10, PastBound::keepPrefix).bytes, whole.bytes->left(10));
}
