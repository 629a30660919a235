#include "TandroCLI/CLIBookmarkCommand.h"

#include <QDir>

namespace tandro {

CLICommandResult CLIBookmarkCommand::run(const QString &argument,
                                         const std::function<CLIBookmarkOutcome(const QString &path)> &addBookmark,
                                         const FileReading &fileReader)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    if (!fileReader.fileExists(path))
        return {QStringLiteral("No such path: ") + argument, 1};
    if (fileReader.directoryExists(path))
        return {QStringLiteral("Folders cannot be bookmarked: ") + argument, 1};
    const CLIBookmarkOutcome outcome = addBookmark(path);
    switch (outcome.kind) {
    case CLIBookmarkOutcome::Kind::taken:
        break;
    case CLIBookmarkOutcome::Kind::notAcknowledged:
        return {QStringLiteral("Failed to forward the bookmark to the running instance: ") + path, 1};
    case CLIBookmarkOutcome::Kind::notStored:
        return {QStringLiteral("Failed to save the bookmark for ") + path + QStringLiteral(": ") + outcome.reason, 1};
    }
    return {QStringLiteral("Bookmarked: ") + path, 0};
}

CLIBookmarkOutcome CLIBookmarkRouter::add(const QString &path,
                                          const std::function<std::optional<QString>(const QString &)> &addLocally,
                                          const std::function<bool()> &isInstanceRunning,
                                          const std::function<bool(const QStringList &)> &forward)
{
    if (isInstanceRunning())
        return forward({path}) ? CLIBookmarkOutcome::taken()
                               : CLIBookmarkOutcome{CLIBookmarkOutcome::Kind::notAcknowledged, {}};
    if (const std::optional<QString> failure = addLocally(path))
        return {CLIBookmarkOutcome::Kind::notStored, *failure};
    return CLIBookmarkOutcome::taken();
}

} // namespace tandro
