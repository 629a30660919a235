#pragma once

#include "TandroCLI/CLICommandResult.h"
#include "TandroCLI/CLIRequestForwarder.h"
#include "TandroKit/Files/PathLookup.h"
#include "TandroKit/Loading/FileReading.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tandro {

// How adding one bookmark ended.
struct CLIBookmarkOutcome {
    enum class Kind {
        taken,           // stored, by the tool or by the running application
        notAcknowledged, // the running application did not take the request
        notStored,       // the settings file did not keep it (the tool's write, or the application's)
    };
    Kind kind = Kind::taken;
    QString reason; // notStored: the file and why

    static CLIBookmarkOutcome taken() { return {}; }
    friend bool operator==(const CLIBookmarkOutcome &, const CLIBookmarkOutcome &) = default;
};

// `tandro --bookmark PATH`: bookmarks one file. With the application running
// the application stores it (a request over the bus); without, the tool
// writes it into the application's defaults itself.
namespace CLIBookmarkCommand {
// `addBookmark` gets the absolute path and answers how adding it ended.
// What the path is, is asked for `limit` at most: a path on a disk that
// does not answer (a hung network mount) is reported, not waited for.
CLICommandResult run(const QString &argument, const std::function<CLIBookmarkOutcome(const QString &path)> &addBookmark,
                     std::shared_ptr<const FileReading> fileReader,
                     std::chrono::milliseconds limit = PathLookup::bound);
} // namespace CLIBookmarkCommand

namespace CLIBookmarkRouter {
// Forwards when an instance runs (and answers what the instance answered,
// never falling back to the local store), else stores locally: `addLocally`
// answers why the bookmark could not be stored, or none.
CLIBookmarkOutcome add(const QString &path, const std::function<std::optional<QString>(const QString &)> &addLocally,
                       const std::function<bool()> &isInstanceRunning,
                       const std::function<CLIRequestForwarder::Answer(const QStringList &)> &forward);
} // namespace CLIBookmarkRouter

} // namespace tandro
