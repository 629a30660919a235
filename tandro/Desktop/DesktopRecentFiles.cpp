#include "tandro/Desktop/DesktopRecentFiles.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Foundation/RegularFile.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

// One change of the file at a time in this process.
QMutex fileMutex;

struct BookmarkFileFree {
    void operator()(GBookmarkFile *file) const { g_bookmark_file_free(file); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, BookmarkFileFree>;

struct GFree {
    void operator()(void *pointer) const { g_free(pointer); }
};
template <typename T> using GOwned = std::unique_ptr<T, GFree>;

struct StrvFree {
    void operator()(gchar **strings) const { g_strfreev(strings); }
};

// No desktop's list comes near this; a list past it is not ours to rewrite.
constexpr qint64 listBound = 64 * 1024 * 1024;
// Rounds of read, change and replace before a write gives up because
// another program keeps writing the list.
constexpr int writeAttempts = 50;

// Which file a path named when it was read: another writer replaces the
// file (GLib writes a new one and renames it) or rewrites it in place.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static Identity of(const struct stat &info) { return {info.st_dev, info.st_ino, info.st_size, info.st_mtim}; }
    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The list as read, and which file it was; no identity when there was none.
struct Snapshot {
    BookmarkFile file;
    std::optional<Identity> identity;
};

// The file as it is now; none when it exists but is no regular file (a link
// to /dev/null is how a user turns the list off), is past the bound or
// cannot be read as a bookmark file: then nothing may be written over it. A
// missing or empty file is an empty list.
std::optional<Snapshot> load(const QByteArray &path)
{
    Snapshot snapshot{BookmarkFile(g_bookmark_file_new()), std::nullopt};
    const int fd = RegularFile::openForReading(path);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return snapshot;
    RegularFile::Read read;
    if (fd < 0) {
        read.failure = RegularFile::Failure::unreadable;
        read.error = errno;
    } else {
        struct stat info {};
        if (::fstat(fd, &info) == 0)
            snapshot.identity = Identity::of(info);
        read = RegularFile::readDescriptor(fd, listBound);
        ::close(fd);
    }
    if (!read.bytes) {
        qCWarning(lcRecentFiles) << "not changing" << decodeFileName(path) << ":" << read.reason();
        return std::nullopt;
    }
    if (read.bytes->isEmpty())
        return snapshot;
    GError *error = nullptr;
    if (!g_bookmark_file_load_from_data(snapshot.file.get(), read.bytes->constData(), gsize(read.bytes->size()),
                                        &error)) {
        const bool empty = error->domain == G_MARKUP_ERROR && error->code == G_MARKUP_ERROR_EMPTY;
        if (!empty)
            qCWarning(lcRecentFiles) << "not changing" << decodeFileName(path) << ":" << error->message;
        g_error_free(error);
        if (!empty)
            return std::nullopt;
        snapshot.file.reset(g_bookmark_file_new());
    }
    return snapshot;
}

// Whether `path` is still the file the snapshot read (or still absent).
bool unchangedSince(const QByteArray &path, const std::optional<Identity> &identity)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT && !identity;
    return identity && Identity::of(info) == *identity;
}

enum class Replaced { yes, changedMeanwhile, failed };

// Writes `data` beside `path` and renames it over `path`, unless the file
// is no longer the one `identity` names: programs that write the list
// through GLib take no lock, and what one of them wrote since our read
// would be lost. The check comes last, after the slow steps, so that only
// the rename is left between it and the new file.
Replaced replace(const QByteArray &path, const QByteArray &data, const std::optional<Identity> &identity,
                 const std::function<void()> &beforeReplace)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    g_mkdir_with_parents(folder.constData(), 0700);
    QByteArray temporary = folder + "/.recently-used.xbel.XXXXXX";
    // The list tells which files the user opened: readable by the user only.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcRecentFiles) << "could not write" << decodeFileName(path) << ":" << qt_error_string(errno);
        return Replaced::failed;
    }
    bool written = ::fchmod(fd, 0600) == 0;
    for (qsizetype done = 0; written && done < data.size();) {
        const ssize_t wrote = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        done += wrote > 0 ? wrote : 0;
    }
    written = written && ::fsync(fd) == 0;
    const int error = errno;
    written = ::close(fd) == 0 && written;
    if (!written) {
        qCWarning(lcRecentFiles) << "could not write" << decodeFileName(path) << ":" << qt_error_string(error);
        ::unlink(temporary.constData());
        return Replaced::failed;
    }
    if (beforeReplace)
        beforeReplace();
    if (!unchangedSince(path, identity)) {
        ::unlink(temporary.constData());
        return Replaced::changedMeanwhile;
    }
    if (::rename(temporary.constData(), path.constData()) != 0) {
        qCWarning(lcRecentFiles) << "could not write" << decodeFileName(path) << ":" << qt_error_string(errno);
        ::unlink(temporary.constData());
        return Replaced::failed;
    }
    return Replaced::yes;
}

// One change of the list: read it, let `edit` change it (false: nothing to
// do), write it, and start again from a fresh read when another program
// wrote it in between.
DesktopRecentFiles::WriteResult change(const QString &filePath, const std::function<bool(GBookmarkFile *)> &edit,
                                       const std::function<void()> &beforeReplace)
{
    using WriteResult = DesktopRecentFiles::WriteResult;
    QMutexLocker locker(&fileMutex);
    // A link to a regular file is read through and replaced, as GLib
    // programs replace it; nothing is written where a link leads.
    const QByteArray path = encodeFileName(filePath);
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        std::optional<Snapshot> snapshot = load(path);
        if (!snapshot)
            return WriteResult::unreadable;
        if (!edit(snapshot->file.get()))
            return WriteResult::unchanged;
        GError *error = nullptr;
        gsize length = 0;
        GOwned<gchar> data(g_bookmark_file_to_data(snapshot->file.get(), &length, &error));
        if (!data) {
            qCWarning(lcRecentFiles) << "could not write" << filePath << ":" << error->message;
            g_error_free(error);
            return WriteResult::failed;
        }
        switch (
            replace(path, QByteArray::fromRawData(data.get(), qsizetype(length)), snapshot->identity, beforeReplace)) {
        case Replaced::yes:
            return WriteResult::written;
        case Replaced::failed:
            return WriteResult::failed;
        case Replaced::changedMeanwhile:
            break;
        }
    }
    qCInfo(lcRecentFiles) << "not changing" << filePath << "now: another program keeps writing it";
    return WriteResult::busy;
}

std::optional<QByteArray> uriOf(const QString &path)
{
    GOwned<gchar> uri(g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr));
    if (!uri)
        return std::nullopt;
    return QByteArray(uri.get());
}

} // namespace

// Notes and clears waiting to be written, in order (a clear is an item
// without a path), our notes not yet seen to stay in the list, and whether a
// writer is at work.
struct DesktopRecentFiles::Queue {
    QString filePath;
    Application application;
    QPointer<QTimer> recheckTimer; // read on the main thread only

    QMutex mutex; // guards the rest
    std::vector<std::optional<QString>> items;
    QStringList unconfirmed;
    bool recheckDue = false;
    bool running = false;
    // Started with the first note or clear and finished once nothing is left
    // to write or to check; none while idle.
    std::shared_ptr<QPromise<void>> done;
};

DesktopRecentFiles::DesktopRecentFiles(QString filePath, Application application)
    : m_filePath(std::move(filePath)), m_application(std::move(application)), m_queue(std::make_shared<Queue>()),
      m_recheckTimer(std::make_unique<QTimer>())
{
    m_queue->filePath = m_filePath;
    m_queue->application = m_application;
    m_queue->recheckTimer = m_recheckTimer.get();
    m_recheckTimer->setSingleShot(true);
    m_recheckTimer->setInterval(recheckDelay);
    QObject::connect(m_recheckTimer.get(), &QTimer::timeout, [queue = m_queue] {
        QMutexLocker locker(&queue->mutex);
        queue->recheckDue = true;
        if (!queue->running)
            startWriter(queue);
    });
}

DesktopRecentFiles::~DesktopRecentFiles() = default;

QString DesktopRecentFiles::defaultFilePath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/recently-used.xbel");
}

DesktopRecentFiles::Application DesktopRecentFiles::ourApplication()
{
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("tandro");
    return {QStringLiteral("tandro"), QLatin1Char('\'') + program + QStringLiteral("' %u")};
}

void DesktopRecentFiles::noteOpened(const QString &path)
{
    if (!path.isEmpty())
        enqueue(path);
}

void DesktopRecentFiles::clearOurs()
{
    enqueue(std::nullopt);
}

void DesktopRecentFiles::enqueue(const std::optional<QString> &path)
{
    QMutexLocker locker(&m_queue->mutex);
    m_queue->items.push_back(path);
    if (!m_queue->done) {
        m_queue->done = std::make_shared<QPromise<void>>();
        m_queue->done->start();
    }
    if (!m_queue->running)
        startWriter(m_queue);
}

// Called with the queue's mutex held.
void DesktopRecentFiles::startWriter(const std::shared_ptr<Queue> &queue)
{
    queue->running = true;
    withBlockingWork(WorkPriority::utility, [queue] {
        const QString &filePath = queue->filePath;
        const Application &application = queue->application;
        // Written, or to be tried again: both are checked after the delay.
        QStringList unconfirmed;
        const auto write = [&](const QStringList &notes) {
            const WriteResult result = add(filePath, notes, application);
            if (result == WriteResult::written || result == WriteResult::busy)
                unconfirmed += notes;
        };
        for (;;) {
            std::vector<std::optional<QString>> items;
            bool recheck = false;
            {
                QMutexLocker locker(&queue->mutex);
                queue->unconfirmed += std::exchange(unconfirmed, {});
                queue->unconfirmed.removeDuplicates();
                if (queue->items.empty() && !queue->recheckDue) {
                    queue->running = false;
                    QCoreApplication *app = QCoreApplication::instance();
                    if (queue->unconfirmed.isEmpty() || !app) {
                        queue->unconfirmed.clear(); // without an event loop, nothing waits to check
                        if (queue->done)
                            queue->done->finish();
                        queue->done.reset();
                    } else {
                        QMetaObject::invokeMethod(
                            app,
                            [queue] {
                                if (queue->recheckTimer)
                                    queue->recheckTimer->start();
                            },
                            Qt::QueuedConnection);
                    }
                    return;
                }
                items.swap(queue->items);
                recheck = std::exchange(queue->recheckDue, false);
                if (recheck)
                    unconfirmed = std::exchange(queue->unconfirmed, {});
            }
            if (recheck) {
                // What another program's write dropped, or a busy write left
                // out, is noted anew.
                const QStringList missing = missingOf(filePath, std::exchange(unconfirmed, {}), application.name);
                if (!missing.isEmpty())
                    write(missing);
            }
            // Notes in a row are one change of the file.
            QStringList notes;
            for (const std::optional<QString> &item : items) {
                if (item) {
                    notes.append(*item);
                    continue;
                }
                if (!notes.isEmpty())
                    write(std::exchange(notes, {}));
                removeOurs(filePath, application.name);
                unconfirmed.clear(); // cleared: nothing of ours is to stay
                QMutexLocker locker(&queue->mutex);
                queue->unconfirmed.clear();
            }
            if (!notes.isEmpty())
                write(notes);
        }
    });
}

QFuture<void> DesktopRecentFiles::written() const
{
    QMutexLocker locker(&m_queue->mutex);
    if (m_queue->done)
        return m_queue->done->future();
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

QFuture<QStringList> DesktopRecentFiles::ourRecentFiles(int maximumCount) const
{
    return withBlockingWork(WorkPriority::utility, [filePath = m_filePath, name = m_application.name, maximumCount] {
        return entriesOf(filePath, name, maximumCount);
    });
}

DesktopRecentFiles::WriteResult DesktopRecentFiles::add(const QString &filePath, const QStringList &paths,
                                                        const Application &application,
                                                        const std::function<void()> &beforeReplace)
{
    // Looked up before the list is read, to keep the read-to-rename window short.
    const QMimeDatabase mimeTypes;
    std::vector<std::pair<QByteArray, QByteArray>> notes; // uri, type
    for (const QString &path : paths) {
        if (const std::optional<QByteArray> uri = uriOf(path))
            notes.emplace_back(*uri, mimeTypes.mimeTypeForFile(path).name().toUtf8());
    }
    if (notes.empty())
        return WriteResult::unchanged;
    const QByteArray name = application.name.toUtf8();
    const QByteArray exec = application.exec.toUtf8();
    return change(
        filePath,
        [&](GBookmarkFile *file) {
            for (const auto &[uri, mimeType] : notes) {
                g_bookmark_file_set_mime_type(file, uri.constData(), mimeType.constData());
                g_bookmark_file_add_application(file, uri.constData(), name.constData(), exec.constData());
            }
            return true;
        },
        beforeReplace);
}

DesktopRecentFiles::WriteResult DesktopRecentFiles::removeOurs(const QString &filePath, const QString &applicationName)
{
    const QByteArray name = applicationName.toUtf8();
    return change(filePath,
                  [&](GBookmarkFile *file) {
                      std::unique_ptr<gchar *, StrvFree> uris(g_bookmark_file_get_uris(file, nullptr));
                      bool changed = false;
                      for (gchar **uri = uris.get(); uri && *uri; ++uri) {
                          if (!g_bookmark_file_has_application(file, *uri, name.constData(), nullptr))
                              continue;
                          std::unique_ptr<gchar *, StrvFree> applications(
                              g_bookmark_file_get_applications(file, *uri, nullptr, nullptr));
                          const bool onlyOurs = applications && applications.get()[0] && !applications.get()[1];
                          // An entry only we noted goes as a whole; others lose our mark only.
                          if (onlyOurs)
                              g_bookmark_file_remove_item(file, *uri, nullptr);
                          else
                              g_bookmark_file_remove_application(file, *uri, name.constData(), nullptr);
                          changed = true;
                      }
                      return changed;
                  },
                  {});
}

QStringList DesktopRecentFiles::missingOf(const QString &filePath, const QStringList &paths,
                                          const QString &applicationName)
{
    std::optional<Snapshot> snapshot;
    {
        QMutexLocker locker(&fileMutex);
        snapshot = load(encodeFileName(filePath));
    }
    if (!snapshot)
        return {};
    const QByteArray name = applicationName.toUtf8();
    QStringList missing;
    for (const QString &path : paths) {
        const std::optional<QByteArray> uri = uriOf(path);
        if (uri && !g_bookmark_file_has_application(snapshot->file.get(), uri->constData(), name.constData(), nullptr))
            missing.append(path);
    }
    return missing;
}

QStringList DesktopRecentFiles::entriesOf(const QString &filePath, const QString &applicationName, int maximumCount)
{
    std::optional<Snapshot> snapshot;
    {
        QMutexLocker locker(&fileMutex);
        snapshot = load(encodeFileName(filePath));
    }
    if (!snapshot)
        return {};
    GBookmarkFile *file = snapshot->file.get();
    const QByteArray name = applicationName.toUtf8();
    std::unique_ptr<gchar *, StrvFree> uris(g_bookmark_file_get_uris(file, nullptr));
    std::vector<std::pair<qint64, QString>> entries;
    for (gchar **uri = uris.get(); uri && *uri; ++uri) {
        GDateTime *stamp = nullptr;
        if (!g_bookmark_file_get_application_info(file, *uri, name.constData(), nullptr, nullptr, &stamp, nullptr))
            continue;
        const qint64 when = stamp ? g_date_time_to_unix(stamp) * 1000000 + g_date_time_get_microsecond(stamp) : 0;
        GOwned<gchar> local(g_filename_from_uri(*uri, nullptr, nullptr));
        if (local)
            entries.emplace_back(when, QFile::decodeName(local.get()));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList paths;
    for (const auto &[when, path] : entries) {
        if (paths.size() >= maximumCount)
            break;
        paths.append(path);
    }
    return paths;
}

} // namespace tandro
