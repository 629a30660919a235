#include "tandro/FileWatching/FileWatcher.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "tandro/FileWatching/Debouncer.h"
#include "tandro/FileWatching/WatchQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

// Names need not be UTF-8: asked with the name's own bytes.
bool pathExists(const QString &path)
{
    struct stat status;
    return ::stat(encodeFileName(path).constData(), &status) == 0;
}

// Events on the file itself. IN_ATTRIB also covers a drop of the link count
// (the file unlinked or replaced while something keeps it open).
// IN_CLOSE_WRITE ends a save made in place: only the written report hears it.
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_CLOSE_WRITE;
// Entries of the folder coming and going under the file's name; IN_ATTRIB
// lets a file that could not be watched (no read permission) be picked up
// when its permissions change.
constexpr uint32_t kDirMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Snapshot {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    time_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const QString &path)
{
    struct stat status {};
    if (::stat(encodeFileName(path).constData(), &status) != 0)
        return {};
    return {true, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

QString resolvedFilePath(const QString &path)
{
    return pathKey(path);
}

// An O_PATH descriptor of the file as it was when the watcher was built,
// closed with the last copy.
struct EarlyHandle {
    explicit EarlyHandle(const QString &path) : fd(::open(encodeFileName(path).constData(), O_PATH | O_CLOEXEC)) {}
    ~EarlyHandle()
    {
        if (fd >= 0)
            close(fd);
    }
    EarlyHandle(const EarlyHandle &) = delete;
    EarlyHandle &operator=(const EarlyHandle &) = delete;
    const int fd;
};

} // namespace

struct FileWatcher::Core : std::enable_shared_from_this<Core> {
    struct FileSource {
        WatchQueue::Watch watch;
        int pathFd = -1; // O_PATH descriptor: finds the file again after a move
        dev_t device = 0;
        ino_t inode = 0;
        uint64_t generation = 0;
    };

    Core(WatchQueue &queue, double debounceDelay)
        : queue(queue), debouncer(debounceDelay, queue, std::max(debounceDelay, kFileWatchMaximumReportDelay))
    {}

    WatchQueue &queue;
    double renameSettleDelay = 0.2;
    QString resolvedPath;
    std::optional<FileSource> fileSource;
    // The file last watched, kept once its own watch is dropped: a file taken
    // for gone may only have moved, and this finds it at its new name.
    int lastFileFd = -1;
    WatchQueue::Watch dirSource;
    Debouncer debouncer;
    ChangeHandler onChange;
    RenameHandler onRename;
    WrittenHandler onWritten;
    bool stopped = false;
    uint64_t nextGeneration = 1;

    // `before` is the file's status when the watcher was built and `early`
    // the file itself as it was then: a change made while the queue had not
    // armed the sources yet is reported too, and a move in that time is
    // followed as a move.
    void startMonitorsAndCatchUp(const Snapshot &before, const EarlyHandle &early)
    {
        if (stopped)
            return;
        startDirectoryMonitor();
        startFileMonitor();
        if (!fileSource && early.fd >= 0 && onRename) {
            const std::optional<QString> current = currentPath(early.fd);
            if (current && *current != resolvedPath && !FileWatcher::isInTrash(*current)) {
                switchToNewPath(*current);
                return;
            }
        }
        if (snapshot(resolvedPath) != before)
            reportChange();
    }

    void cancelFileSource()
    {
        if (!fileSource)
            return;
        queue.removeWatch(fileSource->watch);
        keepLastFile(fileSource->pathFd);
        fileSource.reset();
    }

    // Deleted: nothing to look for, and its space is not held.
    void dropFile()
    {
        cancelFileSource();
        keepLastFile(-1);
    }

    void keepLastFile(int fd)
    {
        if (lastFileFd >= 0)
            close(lastFileFd);
        lastFileFd = fd;
    }

    void cancelDirSource()
    {
        queue.removeWatch(dirSource);
        dirSource = {};
    }

    void startDirectoryMonitor()
    {
        cancelDirSource();
        const QString folder = QFileInfo(resolvedPath).absolutePath();
        std::weak_ptr<Core> weak = weak_from_this();
        dirSource = queue.addWatch(encodeFileName(folder), kDirMask, [weak](const WatchQueue::Event &event) {
            if (const auto core = weak.lock())
                core->directoryEvent(event);
        });
    }

    void startFileMonitor()
    {
        cancelFileSource();
        const QByteArray path = encodeFileName(resolvedPath);
        const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            return; // missing: the folder's watch notices its return
        struct stat status {};
        if (fstat(fd, &status) != 0) {
            close(fd);
            return;
        }
        const uint64_t generation = nextGeneration++;
        std::weak_ptr<Core> weak = weak_from_this();
        const WatchQueue::Watch watch =
            queue.addWatch(path, kFileMask, [weak, generation](const WatchQueue::Event &event) {
                if (const auto core = weak.lock())
                    core->fileEvent(generation, event);
            });
        if (!watch.isValid()) {
            close(fd); // unreadable or over the watch limit: only the folder's watch remains
            return;
        }
        fileSource = FileSource{watch, fd, status.st_dev, status.st_ino, generation};
        keepLastFile(-1);
    }

    void directoryEvent(const WatchQueue::Event &event)
    {
        if (stopped)
            return;
        if (event.mask & IN_IGNORED) {
            dirSource = {}; // the folder is gone; the kernel dropped the watch
            return;
        }
        if (event.mask & IN_Q_OVERFLOW) {
            if (!fileSource)
                startFileMonitor();
            reportChange();
            return;
        }
        if (event.name.isEmpty()) {
            // The folder itself moved: the file moved with it, without an event of its own.
            if ((event.mask & IN_MOVE_SELF) && fileSource)
                scheduleRenameResolution(fileSource->generation);
            return;
        }
        if (event.name != encodeFileName(QFileInfo(resolvedPath).fileName()))
            return;
        if (!fileSource) {
            startFileMonitor(); // the file may be back
            reportChange();
            return;
        }
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            // A save that renames a new file over the old one: watch the file now at the path.
            struct stat status {};
            const bool present = ::stat(encodeFileName(resolvedPath).constData(), &status) == 0;
            if (!present || status.st_ino != fileSource->inode || status.st_dev != fileSource->device)
                startFileMonitor();
            if (event.mask & IN_MOVED_TO)
                reportWritten(); // a file written elsewhere and renamed over this one
            reportChange();
        } else if (event.mask & IN_DELETE) {
            dropFile();
            reportChange();
        }
        // IN_MOVED_FROM: the file's own watch sees the move and follows it.
    }

    void fileEvent(uint64_t generation, const WatchQueue::Event &event)
    {
        if (stopped || !fileSource || fileSource->generation != generation)
            return;
        if (!event.name.isEmpty())
            return; // the path now holds a folder: its entries are not our concern
        if (event.mask & IN_IGNORED) {
            // The kernel dropped the watch (file deleted, volume unmounted).
            fileSource->watch = {};
            dropFile();
            reportChange();
            return;
        }
        if (event.mask & IN_MOVE_SELF) {
            scheduleRenameResolution(generation);
            return;
        }
        if (event.mask & IN_CLOSE_WRITE) {
            reportWritten();
            return;
        }
        if (event.mask & IN_DELETE_SELF)
            dropFile();
        reportChange();
    }

    void scheduleRenameResolution(uint64_t generation, int settled = 0)
    {
        const QString originalPath = resolvedPath;
        std::weak_ptr<Core> weak = weak_from_this();
        queue.postAfter(renameSettleDelay, [weak, generation, originalPath, settled] {
            if (const auto core = weak.lock())
                core->resolveRename(generation, originalPath, settled);
        });
    }

    std::optional<QString> currentPath(int fd) const
    {
        char buffer[4096] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = readlink(link.constData(), buffer, sizeof buffer - 1);
        if (length <= 0)
            return std::nullopt;
        QString path = decodeFileName(QByteArray(buffer, int(length)));
        if (path.endsWith(QLatin1String(" (deleted)")) && !pathExists(path))
            return std::nullopt;
        return resolvedFilePath(path);
    }

    // Waits for a file that keeps moving; past that it is reported as a
    // change and its owner looks for it.
    static constexpr int kMaximumSettles = 10;

    void resolveRename(uint64_t generation, const QString &originalPath, int settled)
    {
        if (stopped || !fileSource || fileSource->generation != generation)
            return; // a newer source took over
        const std::optional<QString> current = currentPath(fileSource->pathFd);
        if (pathExists(originalPath)) {
            // A file is in place again under the watched name (the save moved the old one aside).
            startFileMonitor();
            reportChange();
        } else if (current && *current != originalPath && !FileWatcher::isInTrash(*current) && onRename) {
            switchToNewPath(*current);
        } else if (current && *current == originalPath && settled < kMaximumSettles) {
            // Back under the watched name when asked and gone from it a moment
            // later: still moving (a burst of renames). Settle again rather
            // than take it for gone.
            scheduleRenameResolution(generation, settled + 1);
        } else {
            cancelFileSource();
            reportChange();
        }
    }

    // At its last name, else wherever the file last watched lives now.
    bool lookAgain()
    {
        struct stat status {};
        if (::stat(encodeFileName(resolvedPath).constData(), &status) == 0) {
            if (!fileSource || status.st_ino != fileSource->inode || status.st_dev != fileSource->device)
                startFileMonitor();
            reportChange();
            return true;
        }
        const int fd = fileSource ? fileSource->pathFd : lastFileFd;
        if (fd < 0 || !onRename)
            return false;
        const std::optional<QString> current = currentPath(fd);
        if (!current || FileWatcher::isInTrash(*current))
            return false; // deleted, or in the trash
        if (*current != resolvedPath && pathExists(*current)) {
            switchToNewPath(*current);
            return true;
        }
        // Named, yet at neither name when looked at: it is moving right now.
        // The owner's reload finds it, or looks again.
        struct stat linked {};
        if (fstat(fd, &linked) == 0 && linked.st_nlink > 0) {
            reportChange();
            return true;
        }
        return false;
    }

    void switchToNewPath(const QString &path)
    {
        resolvedPath = path;
        cancelFileSource();
        cancelDirSource();
        startDirectoryMonitor();
        startFileMonitor();
        const RenameHandler callback = onRename;
        callback(path);
    }

    void reportChange()
    {
        std::weak_ptr<Core> weak = weak_from_this();
        debouncer.schedule([weak] {
            const auto core = weak.lock();
            if (!core || core->stopped)
                return;
            const ChangeHandler callback = core->onChange; // stop() may clear it while it runs
            callback();
        });
    }

    void reportWritten()
    {
        if (onWritten) {
            const WrittenHandler callback = onWritten;
            callback();
        }
    }

    void stop()
    {
        stopped = true;
        dropFile();
        cancelDirSource();
        debouncer.cancel();
        onChange = [] {};
        onRename = nullptr;
        onWritten = nullptr;
    }
};

FileWatcher::FileWatcher(const QString &path, double debounceDelay, double renameSettleDelay, ChangeHandler onChange,
                         RenameHandler onRename, WrittenHandler onWritten)
    : m_deliveryContext(std::make_unique<QObject>())
{
    // The context lives until the destructor has stopped the queue-side
    // watcher, so the queue never posts to a deleted receiver.
    QObject *context = m_deliveryContext.get();
    ChangeHandler change = [context, onChange = std::move(onChange)] {
        QMetaObject::invokeMethod(context, onChange, Qt::QueuedConnection);
    };
    RenameHandler rename;
    if (onRename) {
        rename = [context, onRename = std::move(onRename)](const QString &newPath) {
            QMetaObject::invokeMethod(
                context, [onRename, newPath] { onRename(newPath); }, Qt::QueuedConnection);
        };
    }
    WrittenHandler written;
    if (onWritten) {
        written = [context, onWritten = std::move(onWritten)] {
            QMetaObject::invokeMethod(context, onWritten, Qt::QueuedConnection);
        };
    }
    start(path, debounceDelay, renameSettleDelay, std::move(change), std::move(rename), std::move(written));
}

FileWatcher::FileWatcher(OnWatchQueue, const QString &path, double debounceDelay, double renameSettleDelay,
                         ChangeHandler onChange, RenameHandler onRename)
{
    start(path, debounceDelay, renameSettleDelay, std::move(onChange), std::move(onRename), {});
}

void FileWatcher::start(const QString &path, double debounceDelay, double renameSettleDelay, ChangeHandler onChange,
                        RenameHandler onRename, WrittenHandler onWritten)
{
    WatchQueue &queue = WatchQueue::shared();
    m_core = std::make_shared<Core>(queue, debounceDelay);
    m_core->resolvedPath = resolvedFilePath(path);
    m_core->renameSettleDelay = renameSettleDelay;
    m_core->onChange = onChange ? std::move(onChange) : ChangeHandler([] {});
    m_core->onRename = std::move(onRename);
    m_core->onWritten = std::move(onWritten);
    // Taken here rather than when the queue gets to the arming, so that a
    // change between the owner's first read and the arming is not lost.
    const Snapshot before = snapshot(m_core->resolvedPath);
    const auto early = std::make_shared<const EarlyHandle>(m_core->resolvedPath);
    std::weak_ptr<Core> weak = m_core;
    queue.post([weak, before, early] {
        if (const auto core = weak.lock())
            core->startMonitorsAndCatchUp(before, *early);
    });
}

FileWatcher::~FileWatcher()
{
    stop();
}

void FileWatcher::stop()
{
    if (!m_core)
        return;
    const std::shared_ptr<Core> core = m_core;
    core->queue.runSync([core] { core->stop(); });
}

void FileWatcher::lookAgain(std::function<void(bool found)> answer)
{
    if (m_deliveryContext) {
        QObject *context = m_deliveryContext.get();
        answer = [context, answer = std::move(answer)](bool found) {
            QMetaObject::invokeMethod(
                context, [answer, found] { answer(found); }, Qt::QueuedConnection);
        };
    }
    std::weak_ptr<Core> weak = m_core;
    m_core->queue.post([weak, answer = std::move(answer)] {
        const auto core = weak.lock();
        if (!core || core->stopped)
            return; // the owner is done with the watch (and its delivery context may be gone)
        answer(core->lookAgain());
    });
}

bool FileWatcher::isInTrash(const QString &path)
{
    if (path.contains(QLatin1String("/.Trash/")) || path.contains(QLatin1String("/.Trashes/")))
        return true;
    for (const QString &component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component.startsWith(QLatin1String(".Trash-")))
            return true;
    }
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QLatin1String("/.local/share");
    for (const QString &base : {QDir::cleanPath(dataHome), pathKey(dataHome)}) {
        if (path.startsWith(base + QLatin1String("/Trash/")))
            return true;
    }
    return false;
}

FileWatcherFactory defaultFileWatcherFactory()
{
    return [](const QString &path, std::function<void()> onChange) -> std::unique_ptr<FileWatching> {
        return std::make_unique<FileWatcher>(path, kFileWatchDebounceDelay, kFileWatchRenameSettleDelay,
                                             std::move(onChange));
    };
}

} // namespace tandro
