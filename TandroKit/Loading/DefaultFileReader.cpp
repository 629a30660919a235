/*
 * Answers file questions from a fresh stat on each call, and reads contents through RegularFile.
 * Nothing is cached, so two calls in a row may disagree if the file changes between them.
 */
#include "TandroKit/Loading/FileReading.h"

#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/PathLookupSeam.h"
#include "TandroKit/Foundation/RegularFile.h"

#include <QFile>

#include <limits>

#include <sys/stat.h>

namespace tandro {

namespace {

std::optional<struct stat> statOf(const QString &path)
{
    struct stat st {};
    if (path.isEmpty())
        return std::nullopt;
    PathLookupSeam::enter(path);
    // stat follows links, so the answer describes the target, and a dangling link fails here.
    if (::stat(encodeFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

} // namespace

bool DefaultFileReader::fileExists(const QString &path) const
{
    // Success alone is enough, so folders, FIFOs and devices count as existing too.
    return statOf(path).has_value();
}

bool DefaultFileReader::directoryExists(const QString &path) const
{
    const auto st = statOf(path);
    return st && S_ISDIR(st->st_mode);
}

bool DefaultFileReader::regularFileExists(const QString &path) const
{
    const auto st = statOf(path);
    return st && S_ISREG(st->st_mode);
}

std::optional<QByteArray> DefaultFileReader::readData(const QString &path) const
{
    // No bound of its own: what it reads is what its callers chose to read.
    return RegularFile::read(path, std::numeric_limits<qint64>::max() - 1).bytes;
}

std::optional<QString> DefaultFileReader::readText(const QString &path) const
{
    auto data = readData(path);
    if (!data)
        return std::nullopt;
    // Bytes that are not valid UTF-8 become replacement characters; they do not make the read
    // fail.
    return QString::fromUtf8(*data);
}

std::optional<QDateTime> DefaultFileReader::modificationDate(const QString &path) const
{
    const auto st = statOf(path);
    if (!st)
        return std::nullopt;
    // The part below a millisecond is dropped: 2 s and 345678901 ns give 2345 ms.
    const qint64 ms = static_cast<qint64>(st->st_mtim.tv_sec) * 1000 + st->st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::optional<qint64> DefaultFileReader::fileSize(const QString &path) const
{
    const auto st = statOf(path);
    // The size stat gives for a folder or device is not a content length, so it is withheld.
    if (!st || !S_ISREG(st->st_mode))
        return std::nullopt;
    return static_cast<qint64>(st->st_size);
}

} // namespace tandro
