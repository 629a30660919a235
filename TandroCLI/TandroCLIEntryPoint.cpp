/*
 * Runs the tool from raw arguments to exit status. run decodes argv, lets TandroCLIParser judge
 * it, and then takes one of three ways: it prints the parser's text and ends, passes an open call
 * to CLIAppLauncher, or goes through execute for --check and --bookmark. execute gets its bookmark
 * function, printer and file reader from the caller, so run decides how bookmarks are added and
 * results shown. tandro_cli_run offers the same run under a C name.
 */
#include "TandroCLI/TandroCLIEntryPoint.h"

#include "TandroCLI/CLIAppLauncher.h"
#include "TandroCLI/CLIBookmarkCommand.h"
#include "TandroCLI/CLICheckCommand.h"
#include "TandroCLI/CLIRequestForwarder.h"
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Requests/CLIRequestBus.h"

#include <QCoreApplication>

#include <cstdio>

namespace tandro {

int TandroCLIEntryPoint::execute(const TandroCLICommand &command,
                                 const std::function<CLIBookmarkOutcome(const QString &)> &addBookmark,
                                 const std::function<void(const CLICommandResult &)> &printResult,
                                 const std::shared_ptr<const FileReading> &fileReader)
{
    // A failure doesn't end the loop: exit codes 0, 2, 0 for three paths give three printed
    // results and a status of 1, not 2.
    bool failed = false;
    if (command.check) {
        for (const QString &path : command.paths) {
            const CLICommandResult result = CLICheckCommand::run(path, fileReader);
            printResult(result);
            failed |= result.exitCode != 0;
        }
    }
    if (command.bookmark) {
        for (const QString &path : command.paths) {
            const CLICommandResult result = CLIBookmarkCommand::run(path, addBookmark, fileReader);
            printResult(result);
            failed |= result.exitCode != 0;
        }
    }
    return failed ? 1 : 0;
}

namespace {

// The arguments with every byte kept: a path need not be UTF-8, and
// QCoreApplication::arguments() would turn it into another name.
QStringList arguments(int argc, char **argv)
{
    QStringList list;
    // argv[0] is left out because the parser puts its own program name in front.
    for (int i = 1; i < argc; ++i)
        list.append(decodeFileName(argv[i]));
    return list;
}

} // namespace

int TandroCLIEntryPoint::run(int argc, char **argv)
{
    // Qt refers to argc and argv for as long as app lives, so both must outlast it.
    QCoreApplication app(argc, argv);
    const auto fileReader = std::make_shared<DefaultFileReader>();
    const CLIParseOutcome parsed = TandroCLIParser::parse(
        arguments(argc, argv), [&](const QString &path) { return fileReader->directoryExists(path); });
    if (!parsed.command) {
        const QByteArray out = parsed.standardOutput.toUtf8();
        const QByteArray err = encodeFileName(parsed.standardError);
        // parse fills at most one of the two texts, and writing the empty one has no effect.
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
        std::fflush(stdout);
        std::fwrite(err.constData(), 1, static_cast<size_t>(err.size()), stderr);
        return parsed.exitCode;
    }
    const TandroCLICommand &command = *parsed.command;
    if (!command.check && !command.bookmark)
        return CLIAppLauncher::launch(command.paths, command.openOptions.cliOpenOptions());

    // One store serves all the paths of a call and stays unmade when nothing is added locally.
    // addBookmark refers to it and to transport, so the lambda must not outlive this function.
    std::unique_ptr<BookmarkStore> store; // made on the first local add
    DBusRequestTransport transport;
    // The router gets three means: adding locally, asking whether an instance runs, and forwarding
    // over D-Bus.
    const auto addBookmark = [&](const QString &path) {
        return CLIBookmarkRouter::add(
            path,
            [&](const QString &local) -> std::optional<QString> {
                UserDefaults &defaults = UserDefaults::standard();
                if (!store)
                    store = std::make_unique<BookmarkStore>(defaults);
                // The failure is asked for after the add, so that it covers this write; a returned
                // text means failure, nullopt success.
                store->add(local);
                // Not "Bookmarked:" when the settings file kept nothing.
                if (const std::optional<QString> failure = defaults.lastWriteFailure())
                    return QStringLiteral("cannot write ") + defaults.filePath() + QStringLiteral(" (") + *failure +
                           QLatin1Char(')');
                return std::nullopt;
            },
            [] { return CLIRequestBus::runningInstancePid().has_value(); },
            [&](const QStringList &paths) { return CLIRequestForwarder::forwardBookmark(paths, transport); });
    };
    const int status = execute(
        command, addBookmark, [](const CLICommandResult &result) { CLICommandResultPrinter::print(result); },
        fileReader);
    // Buffered results go out before the status is returned, however the caller then ends the
    // process.
    std::fflush(stdout);
    return status;
}

} // namespace tandro

// What the tool's program loads and calls for every call it does not hand
// over itself.
extern "C" __attribute__((visibility("default"))) int tandro_cli_run(int argc, char **argv)
{
    return tandro::TandroCLIEntryPoint::run(argc, argv);
}
