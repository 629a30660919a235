#pragma once

#include "tandro/FileWatching/FileWatching.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace tandro {

// Watches one file and the folder that holds it (inotify, on the shared
// WatchQueue). Reports a change after a quiet period, follows the file when it
// is moved or renamed, treats a move into a trash folder as a change (the
// owner then finds the file gone), and re-arms itself when a save replaces
// the file at its path (temporary file renamed over it, or the original moved
// aside and written anew).
class FileWatcher final : public FileWatching {
public:
    using ChangeHandler = std::function<void()>;
    using RenameHandler = std::function<void(const QString &newPath)>;
    // The file was just written and closed, or another file was moved onto
    // its path: its content is whole now. Told at once, without the quiet
    // period, for readers that want the first sight of a save; the change
    // report still follows the quiet period.
    using WrittenHandler = std::function<void()>;

    // Built on the main thread; the callbacks are delivered there, each
    // report as its own queued call. Without `onRename` a move is reported as
    // a change.
    FileWatcher(const QString &path, double debounceDelay, double renameSettleDelay, ChangeHandler onChange,
                RenameHandler onRename = {}, WrittenHandler onWritten = {});

    // Callbacks called directly on the watch queue's thread.
    struct OnWatchQueue {};
    FileWatcher(OnWatchQueue, const QString &path, double debounceDelay, double renameSettleDelay,
                ChangeHandler onChange, RenameHandler onRename = {});

    ~FileWatcher() override;
    FileWatcher(const FileWatcher &) = delete;
    FileWatcher &operator=(const FileWatcher &) = delete;

    // Ends the watch; no report is made after it returns (a main-thread
    // delivery already queued may still arrive). Safe from any thread,
    // including from inside a callback.
    void stop() override;
    void lookAgain(std::function<void(bool found)> answer) override;

    // True for a path inside a desktop trash folder: the user's
    // ($XDG_DATA_HOME/Trash), a volume's (.Trash-<uid>, .Trash/<uid>), or the
    // other platform's ".Trash"/".Trashes" on shared volumes.
    static bool isInTrash(const QString &path);

    struct Core;

private:
    void start(const QString &path, double debounceDelay, double renameSettleDelay, ChangeHandler onChange,
               RenameHandler onRename, WrittenHandler onWritten);

    std::shared_ptr<Core> m_core;
    std::unique_ptr<QObject> m_deliveryContext; // main-thread receiver; deleting it drops queued reports
};

} // namespace tandro
