#pragma once

#include "tandro/Git/GitLibrary.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

namespace tandro {

// What was learned by hashing working files, so that a status read does not
// hash them again. The application may not write a repository's index, so
// libgit2 would otherwise re-hash every file whose modification time moved
// on every read. Entries are trusted only while the file's stat data is the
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

    // `minimumProvenForCopy`: how many entries must be proven clean before
    // the index is copied (a copy of a large index is not free).
    explicit GitStatHashCache(int maximumRepositories = 8, int hashingThreads = 0, size_t minimumProvenForCopy = 512);

    // An in-memory copy of the repository's index in which every entry whose
    // working file is known (by this cache or by hashing it now) to hold the
    // entry's content carries the file's current stat data. Installed as the
    // repository's index, it lets a status pass (with NO_REFRESH) skip
    // hashing unchanged files. Nothing is written to disk. False when the
    // copy cannot be made; the repository then keeps its own index.
    bool installTrustedIndex(git_repository *repository, const QString &rootPath);

    qsizetype cachedFileCount(const QString &rootPath) const;

    static std::optional<FileStat> stat(const QByteArray &path);
    // lstat of `name` inside an open folder.
    static std::optional<FileStat> statAt(int folderFd, const char *name);

private:
    struct Known {
        FileStat stat;
        git_oid oid;
    };
    using Table = QHash<QByteArray, Known>;

    int m_maximumRepositories;
    size_t m_minimumProvenForCopy;
    int m_hashingThreads;
    mutable std::mutex m_lock; // guards m_tables and m_order
    QHash<QString, Table> m_tables;
    QStringList m_order; // most recently used root first
};

} // namespace tandro
