#pragma once

#include "TandroKit/Loading/FileReading.h"

namespace tandro::test {

// The disk, with a hook every existence question passes through first: the
// fakes that hang, slow down or count those questions derive from it.
class HookedFileReader : public FileReading {
public:
    bool fileExists(const QString &path) const override
    {
        beforeCheck(path);
        return m_disk.fileExists(path);
    }
    bool directoryExists(const QString &path) const override
    {
        beforeCheck(path);
        return m_disk.directoryExists(path);
    }
    bool regularFileExists(const QString &path) const override
    {
        beforeCheck(path);
        return m_disk.regularFileExists(path);
    }
    std::optional<QString> readText(const QString &path) const override { return m_disk.readText(path); }
    std::optional<QByteArray> readData(const QString &path) const override { return m_disk.readData(path); }
    std::optional<QDateTime> modificationDate(const QString &path) const override
    {
        return m_disk.modificationDate(path);
    }
    std::optional<qint64> fileSize(const QString &path) const override { return m_disk.fileSize(path); }

protected:
    // Called on the thread that asks, before the disk answers.
    virtual void beforeCheck(const QString &path) const = 0;

private:
    DefaultFileReader m_disk;
};

} // namespace tandro::test
