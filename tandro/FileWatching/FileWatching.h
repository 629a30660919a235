#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tandro {

// A started watch on one file. Owners keep it while they need reports and
// call stop() when done: once stop() returns no new report is made (a report
// already posted to the main thread may still arrive, so callbacks must not
// assume their owner's state). Destroying the watch stops it too.
class FileWatching {
public:
    virtual ~FileWatching() = default;
    virtual void stop() = 0;
    // Looks for the file once more before its owner takes it for gone: at
    // its last name, then wherever the file itself went (a move the watch
    // had not followed yet, as in a burst of renames). `answer` is called on
    // the main thread: true when the file was found; found at another name,
    // the move is reported first, as any move is. A watch that cannot follow
    // a file answers false.
    virtual void lookAgain(std::function<void(bool found)> answer) { answer(false); }
};

// Quiet period before a change is reported, and the wait after a rename
// before the file's new path is looked up; every watcher of the application
// uses these.
inline constexpr double kFileWatchDebounceDelay = 0.2;
inline constexpr double kFileWatchRenameSettleDelay = 0.2;
// A file that keeps changing (a log being written) is still reported this
// often.
inline constexpr double kFileWatchMaximumReportDelay = 1.0;

// Starts watching the file at `path` and returns the running watch. `onChange`
// is called on the main thread (no arguments) after a burst of changes has
// settled; a move of the file is reported as a change too.
using FileWatcherFactory =
    std::function<std::unique_ptr<FileWatching>(const QString &path, std::function<void()> onChange)>;

// The application's factory: a FileWatcher with the delays above, the change
// callback and no rename callback.
FileWatcherFactory defaultFileWatcherFactory();

} // namespace tandro
