#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tandro {

// File-system questions every component asks through one interface, so tests
// can answer them with a fake. Implementations are stateless and may be called
// from any thread; none of them may be called on the main thread for a path
// that could block (network mounts, FIFOs).
class FileReading {
public:
    virtual ~FileReading() = default;
    // True when anything exists at the path (a dangling link does not count).
    virtual bool fileExists(const QString &path) const = 0;
    // True when a folder exists there (a link to a folder counts).
    virtual bool directoryExists(const QString &path) const = 0;
    // True when a regular file exists there (a link to one counts).
    virtual bool regularFileExists(const QString &path) const = 0;
    // The whole file as UTF-8 text; none when it cannot be read or is not a
    // regular file (FIFOs and devices are never opened).
    virtual std::optional<QString> readText(const QString &path) const = 0;
    // The whole file's bytes, with the same rules as readText.
    virtual std::optional<QByteArray> readData(const QString &path) const = 0;
    virtual std::optional<QDateTime> modificationDate(const QString &path) const = 0;
    // Size in bytes of the regular file there (a link to one counts); none for
    // anything else. Asks stat() only, so it never blocks on a FIFO.
    virtual std::optional<qint64> fileSize(const QString &path) const = 0;
};

class DefaultFileReader final : public FileReading {
public:
    bool fileExists(const QString &path) const override;
    bool directoryExists(const QString &path) const override;
    bool regularFileExists(const QString &path) const override;
    std::optional<QString> readText(const QString &path) const override;
    std::optional<QByteArray> readData(const QString &path) const override;
    std::optional<QDateTime> modificationDate(const QString &path) const override;
    std::optional<qint64> fileSize(const QString &path) const override;
};

} // namespace tandro
