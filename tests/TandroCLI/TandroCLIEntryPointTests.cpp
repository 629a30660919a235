/*
 * Covers the end of a command line run: writing out one CLICommandResult, and walking through the
 * paths of a command. Both hand their text or results to callbacks, so the tests collect them in
 * local variables and compare them afterwards. Checks read real files in a temporary folder, while
 * bookmark requests go to a callback that only records them.
 */
#include "TandroCLI/CLICommandResult.h"
#include "TandroCLI/TandroCLIEntryPoint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

TEST(CLICommandResultPrinter, SuccessToOutputFailureToError)
{
    QByteArray out;
    QByteArray err;
    const auto toOut = [&](const QByteArray &text) { out += text; };
    const auto toErr = [&](const QByteArray &text) { err += text; };
    // The exit code picks the callback: 0 goes to output, 1 to error. The line feed inside the
    // message stays, and one more is added at the end.
    CLICommandResultPrinter::print({QStringLiteral("Can open: /a\nSize: 1 bytes"), 0}, toOut, toErr);
    CLICommandResultPrinter::print({QStringLiteral("No such path: b"), 1}, toOut, toErr);
    EXPECT_EQ(out, QByteArray("Can open: /a\nSize: 1 bytes\n")) << "one block, one line feed";
    EXPECT_EQ(err, QByteArray("No such path: b\n"));
}

TEST(TandroCLIEntryPoint, EveryPathIsReportedInOrder)
{
    QTemporaryDir dir;
    // The expected messages contain full paths, so links in the temporary folder's own path are
    // resolved beforehand.
    const QString root = QDir(dir.path()).canonicalPath();
    for (const char *name : {"a.md", "c.md"}) {
        QFile file(root + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# x\n");
    }
    TandroCLICommand command;
    command.check = true;
    // b.md is never created and stands in the middle on purpose: its failure makes the overall
    // code 1, yet c.md after it must still be reported.
    command.paths = {root + "/a.md", root + "/b.md", root + "/c.md"};
    QStringList printed;
    const auto print = [&](const CLICommandResult &result) {
        // Keeps the exit code and the first line only, so further lines of a message, such as a
        // size, don't matter here.
        printed.append(QString::number(result.exitCode) + QLatin1Char(' ') + result.message.section('\n', 0, 0));
    };
    const auto reader = std::make_shared<DefaultFileReader>();
    // The bookmark callback is left empty, as a check makes no bookmark requests.
    EXPECT_EQ(TandroCLIEntryPoint::execute(command, {}, print, reader), 1);
    EXPECT_EQ(printed, (QStringList{"0 Can open: " + root + "/a.md", "1 No such path: " + root + "/b.md",
                                    "0 Can open: " + root + "/c.md"}));

    command.paths = {root + "/a.md"};
    printed.clear();
    EXPECT_EQ(TandroCLIEntryPoint::execute(command, {}, print, reader), 0);

    TandroCLICommand bookmark;
    bookmark.bookmark = true;
    bookmark.paths = {root + "/a.md", root + "/c.md"};
    QStringList asked;
    EXPECT_EQ(TandroCLIEntryPoint::execute(
                  bookmark,
                  [&](const QString &path) {
                      asked.append(path);
                      return CLIBookmarkOutcome::taken();
                  },
                  print, reader),
              0);
    EXPECT_EQ(asked, bookmark.paths) << "one request per path, in order";
}
