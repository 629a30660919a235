/*
 * Runs the check command on real files in a temporary folder and compares its message and exit
 * code. The fixture makes that folder the current directory, so cases can pass bare names while
 * the expected text carries the full path. A helper supplies the real reader and resolver, and
 * single tests swap the resolver or the PDF probe for a lambda. The reason texts are also tested
 * without files. The last test starts the built tool through a shell, to follow the bytes of a
 * file name from the command line to the output.
 */
#include "TandroCLI/CLICheckCommand.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;

namespace {

class CheckFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The expected messages are built from this path, so symbolic links in it are resolved
        // first; a temporary folder reached through a link would otherwise compare unequal.
        root = QDir(dir.path()).canonicalPath();
        // The current directory belongs to the whole process, so it is kept here for TearDown to
        // put back before the next test.
        previous = QDir::currentPath();
        QDir::setCurrent(root);
    }
    // Runs before the members are destroyed, so the process has left the folder by the time
    // QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(previous); }
    // The name may contain subfolders, which are created on the way. The file is closed when this
    // returns, so its bytes are on hand for the reader, and an existing file of that name is
    // replaced.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // With no probe given, a default-constructed one is passed on; the tests reach the real PDF
    // probe that way.
    CLICommandResult check(const QString &argument, const CLICheckCommand::PDFCheck &pdf = {})
    {
        return CLICheckCommand::run(argument, reader, CLICheckCommand::defaultResolveFileToOpen, pdf);
    }

    QTemporaryDir dir;
    QString root;
    QString previous;
    std::shared_ptr<const FileReading> reader = std::make_shared<DefaultFileReader>();
};

} // namespace

TEST_F(CheckFixture, MessageTable)
{
    const QString md = write(QStringLiteral("notes.md"), QByteArray(120, 'a'));
    write(QStringLiteral("docs/README.md"), "# Hi\n");
    QDir().mkpath(root + QStringLiteral("/empty"));
    write(QStringLiteral("plain"), "text\n");
    // The length is given because the literal has a NUL inside: without it the array would end
    // after "ab" and the file would hold 2 bytes, none of them NUL.
    write(QStringLiteral("binary.txt"), QByteArray("ab\0cd", 5));
    write(QStringLiteral("empty.md"), QByteArray());
    write(QStringLiteral("data.xml"), "<a/>");
    write(QStringLiteral("fake.pdf"), "%PDF-1.4 nothing");
    write(QStringLiteral("blob.bin"), QByteArray("\0\1\2", 3));
    // The link's target is not created anywhere in this test, so the link itself exists but leads
    // nowhere.
    QFile::link(root + QStringLiteral("/gone.md"), root + QStringLiteral("/broken.md"));
    ::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.md")).constData(), 0600);
    QFile big(write(QStringLiteral("huge.html"), QByteArray()));
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    // The qint64 keeps the product from overflowing: 2 * 1024 * 1024 * 1024 is 2147483648, one
    // more than a 32-bit int holds. The huge.html row expects this very number.
    ASSERT_TRUE(big.resize(qint64(2) * 1024 * 1024 * 1024)); // sparse
    big.close();

    // The first three rows repeat the argument as typed; the others name the full path of the file
    // that was chosen. So "docs" gives docs/README.md with its 5 bytes, and "plain", which has no
    // suffix, shows its extension as a lone dot.
    const struct {
        QString argument;
        QString message;
        int exitCode;
    } cases[] = {
        {QStringLiteral("missing.md"), QStringLiteral("No such path: missing.md"), 1},
        {QStringLiteral("broken.md"), QStringLiteral("No such path: broken.md"), 1},
        {QStringLiteral("empty"), QStringLiteral("No file found in folder: empty"), 1},
        {QStringLiteral("notes.md"), "Can open: " + md + "\nSize: 120 bytes\nType: md (extension: .md)", 0},
        {QStringLiteral("docs"), "Can open: " + root + "/docs/README.md\nSize: 5 bytes\nType: md (extension: .md)", 0},
        {QStringLiteral("empty.md"), "Can open: " + root + "/empty.md\nSize: 0 bytes\nType: md (extension: .md)", 0},
        {QStringLiteral("plain"), "Can open: " + root + "/plain\nSize: 5 bytes\nType: code (extension: .)", 0},
        {QStringLiteral("data.xml"), "Can open: " + root + "/data.xml\nSize: 4 bytes\nType: code (extension: .xml)", 0},
        {QStringLiteral("binary.txt"),
         "Cannot open: " + root +
             "/binary.txt\nReason: This file contains NUL bytes and is treated as binary.\nSize: 5 bytes\nType: code "
             "(extension: .txt)",
         1},
        {QStringLiteral("fake.pdf"),
         "Cannot open: " + root +
             "/fake.pdf\nReason: This document is damaged and cannot be displayed.\nSize: 16 bytes\nType: pdf "
             "(extension: .pdf)",
         1},
        {QStringLiteral("blob.bin"),
         "Cannot open: " + root +
             "/blob.bin\nReason: This file format is not supported for preview.\nSize: 3 bytes\nType: code "
             "(extension: .bin)",
         1},
        {QStringLiteral("huge.html"),
         "Cannot open: " + root +
             "/huge.html\nReason: This file is too large to display.\nSize: 2147483648 bytes\nType: html (extension: "
             ".html)",
         1},
    };
    for (const auto &c : cases) {
        const CLICommandResult result = check(c.argument);
        EXPECT_EQ(result.message, c.message) << c.argument.toStdString() << "\n" << result.message.toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.argument.toStdString();
    }
    // A FIFO is never opened, and it is no broken link: the loader's reason.
    const CLICommandResult fifo = check(QStringLiteral("pipe.md"));
    EXPECT_EQ(fifo.exitCode, 1);
    // Only the start is compared, so the size and type reported for a pipe are left open.
    EXPECT_TRUE(fifo.message.startsWith("Cannot open: " + root +
                                        "/pipe.md\nReason: This file format is not supported "
                                        "for preview.\n"))
        << fifo.message.toStdString();
    // Section 1 is the second line of the message, the one after "Cannot open: ...". The device
    // lies outside the temporary folder, so this also covers an absolute argument.
    EXPECT_EQ(check(QStringLiteral("/dev/null")).message.section(QLatin1Char('\n'), 1, 1),
              QStringLiteral("Reason: This file format is not supported for preview."));
}

TEST_F(CheckFixture, ResolverAndProbeAreAskedAsGiven)
{
    // This file exists and is readable, so a failure below can only come from the path the
    // resolver returns.
    write(QStringLiteral("x.md"), "x");
    // A resolver that picks a file that is gone: the broken-link reason, no details.
    const CLICommandResult gone = CLICheckCommand::run(
        QStringLiteral("x.md"), reader, [&](const QString &, const FileReading &) { return root + "/gone.md"; });
    EXPECT_EQ(gone.message, "Cannot open: " + root +
                                "/gone.md\nReason: The file's target could not be found (it may be a broken symbolic "
                                "link).");
    // The probe decides a PDF.
    write(QStringLiteral("real.pdf"), "%PDF-1.4");
    // Both calls check the same bytes and differ only in the probe's answer, so the exit code must
    // follow the probe.
    EXPECT_EQ(check(QStringLiteral("real.pdf"), [](const QByteArray &) { return true; }).exitCode, 0);
    EXPECT_EQ(check(QStringLiteral("real.pdf"), [](const QByteArray &) { return false; }).exitCode, 1);
    // The real probe, loaded on demand beside the tool's library.
    EXPECT_EQ(check(tandro::test::fixturePath(QStringLiteral("pdf/one-page.pdf"))).exitCode, 0);
    EXPECT_EQ(check(tandro::test::fixturePath(QStringLiteral("pdf/damaged.pdf"))).exitCode, 1);
}

// A file that cannot be read is not called damaged: the reason's words give
// way to what is known.
TEST(CheckReasonText, ADetailSaysWhatIsTrue)
{
    // Three rows share the reason "damaged" and differ only in the detail: without one the
    // reason's own words stand, with one the detail's words replace them.
    const struct {
        RejectReason reason;
        std::optional<RejectDetail> detail;
        const char *text;
    } rows[] = {
        {RejectReason::damaged, std::nullopt, "This document is damaged and cannot be displayed."},
        {RejectReason::damaged, RejectDetail::notPermitted, "You do not have permission to read this file."},
        {RejectReason::damaged, RejectDetail::readFailed, "This file could not be read from the disk."},
        {RejectReason::tooLarge, std::nullopt, "This file is too large to display."},
    };
    for (const auto &row : rows)
        EXPECT_EQ(CLICheckCommand::reasonText(row.reason, row.detail), QString::fromLatin1(row.text));
}

TEST_F(CheckFixture, AnUnreadableFileSaysItMayNotBeRead)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may read any file";
    const QString file = write(QStringLiteral("locked.md"), "# text\n");
    // An empty set clears the owner's bits too. The temporary folder can still be cleaned up,
    // because removing a file needs write access to its folder, not to the file.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    const CLICommandResult result = check(QStringLiteral("locked.md"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.message.contains(QLatin1String("Reason: You do not have permission to read this file.")))
        << result.message.toStdString();
}

TEST(CLICheckCommand, TheToolChecksAndBookmarksANameThatIsNotUtf8)
{
    // The tool said "No such path": the name's bytes were lost on the way in.
    // The shell hands the tool the name's own bytes (a glob).
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(QDir(dir.path()).canonicalPath());
    QDir().mkpath(dir.path() + QStringLiteral("/config"));
    // The byte 0xff occurs nowhere in valid UTF-8. The path is joined as bytes, since a QString
    // could not carry that byte through unchanged.
    const QByteArray file = folder + "/docs/bad\xffname.md";
    QDir().mkpath(dir.path() + QStringLiteral("/docs"));
    // The POSIX call takes the name as raw bytes; QFile would take a QString and encode it again.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "# Hi\n", 5), 5);
    ::close(fd);
    for (const char *command : {"--check", "--bookmark"}) {
        SCOPED_TRACE(command);
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the bookmark run away from the settings of whoever runs the tests.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        // No bus answers at this address, so the tool must succeed without reaching a running
        // application.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        environment.insert(QStringLiteral("TOOL"), QStringLiteral(TANDRO_BUNDLE_DIR) + QStringLiteral("/tandro-cli"));
        tool.setProcessEnvironment(environment);
        tool.setWorkingDirectory(dir.path() + QStringLiteral("/docs"));
        // For the first command the script reads: exec "$TOOL" --check bad*. The pattern is
        // expanded in the working directory, where one file matches. Passing the name through
        // QProcess would turn it into a QString first. The quoted variable keeps a bundle path
        // with spaces in one piece.
        tool.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("exec \"$TOOL\" %1 bad*").arg(QLatin1String(command))});
        ASSERT_TRUE(tool.waitForFinished(60000));
        // Kept as bytes and not decoded, so that the comparison below sees 0xff itself.
        const QByteArray output = tool.readAllStandardOutput();
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        // The path is printed with its own bytes, as ls prints it.
        EXPECT_TRUE(output.contains(file)) << output.toStdString();
    }
}
