#pragma once

#include "TandroCLI/CLICommandResult.h"
#include "TandroKit/Loading/FileReading.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tandro {

// `tandro --bookmark PATH`: bookmarks one file. With the application running
// the application stores it (a request over the bus); without, the tool
// writes it into the application's defaults itself.
namespace CLIBookmarkCommand {
// `addBookmark` gets the absolute path and answers whether it was taken.
CLICommandResult run(const QString &argument, const std::function<bool(const QString &path)> &addBookmark,
                     const FileReading &fileReader);
} // namespace CLIBookmarkCommand

namespace CLIBookmarkRouter {
// Forwards when an instance runs (and answers its acknowledgement, never
// falling back to the local store), else stores locally and answers true.
bool add(const QString &path, const std::function<void(const QString &)> &addLocally,
         const std::function<bool()> &isInstanceRunning, const std::function<bool(const QStringList &)> &forward);
} // namespace CLIBookmarkRouter

} // namespace tandro
