#pragma once

#include "TandroCLI/CLIBookmarkCommand.h"
#include "TandroCLI/CLICommandResult.h"
#include "TandroCLI/TandroCLICommand.h"
#include "TandroKit/Loading/FileReading.h"

#include <functional>
#include <memory>

namespace tandro {

namespace TandroCLIEntryPoint {

// Runs a parsed check or bookmark command path by path, printing each result
// before the next path starts; 1 when any path failed, else 0. An open
// command is not for this function (the launcher runs it).
int execute(const TandroCLICommand &command, const std::function<CLIBookmarkOutcome(const QString &)> &addBookmark,
            const std::function<void(const CLICommandResult &)> &printResult,
            const std::shared_ptr<const FileReading> &fileReader);

// The whole tool: parse, validate, run; the process's exit status.
int run(int argc, char **argv);

} // namespace TandroCLIEntryPoint

} // namespace tandro
