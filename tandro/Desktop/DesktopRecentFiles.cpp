#include "tandro/Desktop/DesktopRecentFiles.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>

#include <algorithm>
#include <vector>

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

// The file as it is now; none when it exists but cannot be read as a
// bookmark file (then nothing may be written over it). A missing or empty
// file is an empty list.
std::optional<BookmarkFile> load(const QString &filePath)
{
    BookmarkFile file(g_bookmark_file_new());
    GError *error = nullptr;
    if (g_bookmark_file_load_from_file(file.get(), QFile::encodeName(filePath).constData(), &error))
        return file;
    const bool empty = (error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT) ||
                       (error->domain == G_MARKUP_ERROR && error->code == G_MARKUP_ERROR_EMPTY);
    if (!empty)
        qCWarning(lcRecentFiles) << "not changing" << filePath << ":" << error->message;
    g_error_free(error);
    if (!empty)
        return std::nullopt;
    return BookmarkFile(g_bookmark_file_new());
}

bool save(GBookmarkFile *file, const QString &filePath)
{
    GError *error = nullptr;
    gsize length = 0;
    GOwned<gchar> data(g_bookmark_file_to_data(file, &length, &error));
    if (!data) {
        qCWarning(lcRecentFiles) << "could not write" << filePath << ":" << error->message;
        g_error_free(error);
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    g_mkdir_with_parents(folder.constData(), 0700);
    // The list tells which files the user opened: readable by the user only.
    if (!g_file_set_contents_full(QFile::encodeName(filePath).constData(), data.get(), gssize(length),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        qCWarning(lcRecentFiles) << "could not write" << filePath << ":" << error->message;
        g_error_free(error);
        return false;
    }
    return true;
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
// without a path), and whether a writer is at work.
struct DesktopRecentFiles::Queue {
    QMutex mutex; // guards items, running and current
    std::vector<std::optional<QString>> items;
    bool running = false;
    QFuture<void> current;
};

DesktopRecentFiles::DesktopRecentFiles(QString filePath, Application application)
    : m_filePath(std::move(filePath)), m_application(std::move(application)), m_queue(std::make_shared<Queue>())
{}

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
    if (m_queue->running)
        return;
    m_queue->running = true;
    m_queue->current =
        withBlockingWork(WorkPriority::utility, [queue = m_queue, filePath = m_filePath, application = m_application] {
            for (;;) {
                std::vector<std::optional<QString>> items;
                {
                    QMutexLocker itemsLocker(&queue->mutex);
                    if (queue->items.empty()) {
                        queue->running = false;
                        return;
                    }
                    items.swap(queue->items);
                }
                // Notes in a row are one change of the file.
                QStringList notes;
                for (const std::optional<QString> &item : items) {
                    if (item) {
                        notes.append(*item);
                        continue;
                    }
                    if (!notes.isEmpty())
                        add(filePath, std::exchange(notes, {}), application);
                    removeOurs(filePath, application.name);
                }
                if (!notes.isEmpty())
                    add(filePath, notes, application);
            }
        });
}

QFuture<void> DesktopRecentFiles::written() const
{
    QMutexLocker locker(&m_queue->mutex);
    if (m_queue->running)
        return m_queue->current;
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
                                                        const Application &application)
{
    QMutexLocker locker(&fileMutex);
    std::optional<BookmarkFile> file = load(filePath);
    if (!file)
        return WriteResult::unreadable;
    const QByteArray name = application.name.toUtf8();
    const QByteArray exec = application.exec.toUtf8();
    const QMimeDatabase mimeTypes;
    bool changed = false;
    for (const QString &path : paths) {
        const std::optional<QByteArray> uri = uriOf(path);
        if (!uri)
            continue;
        const QByteArray mimeType = mimeTypes.mimeTypeForFile(path).name().toUtf8();
        g_bookmark_file_set_mime_type(file->get(), uri->constData(), mimeType.constData());
        g_bookmark_file_add_application(file->get(), uri->constData(), name.constData(), exec.constData());
        changed = true;
    }
    if (!changed)
        return WriteResult::unchanged;
    return save(file->get(), filePath) ? WriteResult::written : WriteResult::failed;
}

DesktopRecentFiles::WriteResult DesktopRecentFiles::removeOurs(const QString &filePath, const QString &applicationName)
{
    QMutexLocker locker(&fileMutex);
    if (!QFileInfo::exists(filePath))
        return WriteResult::unchanged;
    std::optional<BookmarkFile> file = load(filePath);
    if (!file)
        return WriteResult::unreadable;
    const QByteArray name = applicationName.toUtf8();
    std::unique_ptr<gchar *, StrvFree> uris(g_bookmark_file_get_uris(file->get(), nullptr));
    bool changed = false;
    for (gchar **uri = uris.get(); uri && *uri; ++uri) {
        if (!g_bookmark_file_has_application(file->get(), *uri, name.constData(), nullptr))
            continue;
        std::unique_ptr<gchar *, StrvFree> applications(
            g_bookmark_file_get_applications(file->get(), *uri, nullptr, nullptr));
        const bool onlyOurs = applications && applications.get()[0] && !applications.get()[1];
        // An entry only we noted goes as a whole; others lose our mark only.
        if (onlyOurs)
            g_bookmark_file_remove_item(file->get(), *uri, nullptr);
        else
            g_bookmark_file_remove_application(file->get(), *uri, name.constData(), nullptr);
        changed = true;
    }
    if (!changed)
        return WriteResult::unchanged;
    return save(file->get(), filePath) ? WriteResult::written : WriteResult::failed;
}

QStringList DesktopRecentFiles::entriesOf(const QString &filePath, const QString &applicationName, int maximumCount)
{
    std::optional<BookmarkFile> file;
    {
        QMutexLocker locker(&fileMutex);
        file = load(filePath);
    }
    if (!file)
        return {};
    const QByteArray name = applicationName.toUtf8();
    std::unique_ptr<gchar *, StrvFree> uris(g_bookmark_file_get_uris(file->get(), nullptr));
    std::vector<std::pair<qint64, QString>> entries;
    for (gchar **uri = uris.get(); uri && *uri; ++uri) {
        GDateTime *stamp = nullptr;
        if (!g_bookmark_file_get_application_info(file->get(), *uri, name.constData(), nullptr, nullptr, &stamp,
                                                  nullptr))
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
