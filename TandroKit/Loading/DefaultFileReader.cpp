#include "TandroKit/Loading/FileReading.h"

#include "TandroKit/Foundation/FileNameCoding.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

std::optional<struct stat> statOf(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

} // namespace

bool DefaultFileReader::fileExists(const QString &path) const
{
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
    // O_NONBLOCK so that a FIFO swapped in after a check cannot hang the
    // open; the fstat below then refuses it.
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    data.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    return data;
}

std::optional<QString> DefaultFileReader::readText(const QString &path) const
{
    auto data = readData(path);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

std::optional<QDateTime> DefaultFileReader::modificationDate(const QString &path) const
{
    const auto st = statOf(path);
    if (!st)
        return std::nullopt;
    const qint64 ms = static_cast<qint64>(st->st_mtim.tv_sec) * 1000 + st->st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::optional<qint64> DefaultFileReader::fileSize(const QString &path) const
{
    const auto st = statOf(path);
    if (!st || !S_ISREG(st->st_mode))
        return std::nullopt;
    return static_cast<qint64>(st->st_size);
}

} // namespace tandro
