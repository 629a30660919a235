#pragma once

#include "tandro/Git/GitLibrary.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tandro {

// What was learned by hashing working files, so that a status read does not
// hash them again. The application may not write a repository's index, so a
// file whose modification time moved would otherwise be hashed again on
// every read. Entries are trusted only while the file's stat data is the
// same as when it was hashed. Shared by all status reads; thread-safe.
class GitStatHashCache {
public:
    struct FileStat {
        qint64 mtimeSeconds = 0;
        qint64 mtimeNanoseconds = 0;
        qint64 ctimeSeconds = 0;
        qint64 ctimeNanoseconds = 0;
        quint64 size = 0;
        quint64 inode = 0;
        quint64 device = 0;
        quint32 uid = 0;
        quint32 gid = 0;
        quint32 mode = 0;
        friend bool operator==(const FileStat &, const FileStat &) = default;
    };
    struct Known {
        FileStat stat;
        git_oid oid;
    };
    struct Remembered {
        QByteArray path; // repository-relative
        Known known;     // what its file held when it had that stat
    };
    // In the index's order (by path), so that a status pass meets the
    // entries in the order it walks the index, without looking them up.
    using Table = std::vector<Remembered>;

    // `threads`: how many threads a status read may use (0: as many as the
    // process may run on, at most 8).
    explicit GitStatHashCache(int maximumRepositories = 8, int threads = 0);

    // The table of one repository (shared, never changed: cheap to take);
    // none when nothing is remembered, or when it was learned under other
    // rules for storing files (`rulesStamp`: line ends, attributes,
    // filters), which give other hashes for the same bytes.
    std::shared_ptr<const Table> table(const QString &rootPath, const QByteArray &rulesStamp) const;
    // Replaces the repository's table; the least recently stored beyond
    // `maximumRepositories` are dropped.
    void store(const QString &rootPath, const QByteArray &rulesStamp, Table table);
    qsizetype cachedFileCount(const QString &rootPath) const;
    int threads() const { return m_threads; }

    static std::optional<FileStat> stat(const QByteArray &path);
    // lstat of `name` inside an open folder.
    static std::optional<FileStat> statAt(int folderFd, const char *name);
    // How many CPUs this process may run on, at most 8.
    static int defaultThreads();

private:
    int m_maximumRepositories;
    int m_threads;
    mutable std::mutex m_lock; // guards m_tables and m_order
    struct Stored {
        QByteArray rulesStamp;
        std::shared_ptr<const Table> table;
    };
    QHash<QString, Stored> m_tables;
    QStringList m_order; // most recently stored root first
};

} // namespace tandro
