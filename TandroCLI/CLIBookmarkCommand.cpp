#include "TandroCLI/CLIBookmarkCommand.h"

#include <QDir>

namespace tandro {

CLICommandResult CLIBookmarkCommand::run(const QString &argument,
                                         const std::function<bool(const QString &path)> &addBookmark,
                                         const FileReading &fileReader)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    if (!fileReader.fileExists(path))
        return {QStringLiteral("No such path: ") + argument, 1};
    if (fileReader.directoryExists(path))
        return {QStringLiteral("Folders cannot be bookmarked: ") + argument, 1};
    if (addBookmark(path))
        return {QStringLiteral("Bookmarked: ") + path, 0};
    return {QStringLiteral("Failed to forward the bookmark to the running instance: ") + path, 1};
}

bool CLIBookmarkRouter::add(const QString &path, const std::function<void(const QString &)> &addLocally,
                            const std::function<bool()> &isInstanceRunning,
                            const std::function<bool(const QStringList &)> &forward)
{
    if (isInstanceRunning())
        return forward({path});
    addLocally(path);
    return true;
}

} // namespace tandro
