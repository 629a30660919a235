#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <git2.h>
#include <git2/sys/alloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <utime.h>

namespace tandro::test {

// A scratch folder in which tests build small repositories with the git
// command, isolated from the machine's and the user's git configuration.
class GitScratch {
public:
    GitScratch()
    {
        m_home.setPath(m_dir.path() + QStringLiteral("/.home"));
        QDir().mkpath(m_home.path());
    }

    QString path() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // Runs git in `folder` (relative to the scratch folder); fails the test
    // when it fails unless `mayFail`. Returns standard output.
    QString git(const QString &folder, const QStringList &arguments, bool mayFail = false) const
    {
        return QString::fromUtf8(gitBytes(folder, arguments, mayFail)).trimmed();
    }

    // The same, standard output as it came (names need not be UTF-8).
    QByteArray gitBytes(const QString &folder, const QStringList &arguments, bool mayFail = false) const
    {
        int exitCode = 0;
        return gitBytes(folder, arguments, mayFail, exitCode);
    }

    // Whether git succeeds (git check-ignore answers by its exit code).
    bool gitSucceeds(const QString &folder, const QStringList &arguments) const
    {
        int exitCode = 0;
        gitBytes(folder, arguments, /*mayFail=*/true, exitCode);
        return exitCode == 0;
    }

    QByteArray gitBytes(const QString &folder, const QStringList &arguments, bool mayFail, int &exitCode) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        env.insert(QStringLiteral("GIT_AUTHOR_DATE"), QStringLiteral("2024-01-01T00:00:00Z"));
        env.insert(QStringLiteral("GIT_COMMITTER_DATE"), QStringLiteral("2024-01-01T00:00:00Z"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.startsWith(QLatin1Char('/')) ? folder : path(folder));
        QStringList all{QStringLiteral("-c"), QStringLiteral("user.name=Test"),
                        QStringLiteral("-c"), QStringLiteral("user.email=test@example.invalid"),
                        QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main"),
                        QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always")};
        all += arguments;
        process.start(QStringLiteral("git"), all);
        process.waitForFinished(60000);
        exitCode = process.exitCode();
        if (!mayFail) {
            EXPECT_EQ(process.exitCode(), 0)
                << "git " << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        }
        return process.readAllStandardOutput();
    }

    void write(const QString &relative, const QByteArray &content) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        out.write(content);
    }

    // A repository in `folder` with `files` committed on main (`force`:
    // also those its own ignore rules name).
    void makeRepository(const QString &folder, const QList<std::pair<QString, QByteArray>> &files = {},
                        bool force = false) const
    {
        QDir().mkpath(path(folder));
        git(folder, {"init", "-q"});
        for (const auto &[name, content] : files)
            write(folder + QLatin1Char('/') + name, content);
        if (!files.isEmpty()) {
            git(folder, force ? QStringList{"add", "-A", "-f"} : QStringList{"add", "-A"});
            git(folder, {"commit", "-q", "-m", "initial"});
        }
    }

private:
    QTemporaryDir m_dir;
    QDir m_home;
};

// Hand-made index files for damaged split indexes: version 2, no entries of
// their own, the given extensions, then the 20 bytes where git keeps the
// file's hash (a shared index is named after them).
inline QByteArray bigEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
    return out;
}

inline QByteArray indexExtension(const char *signature, const QByteArray &content)
{
    return QByteArray(signature, 4) + bigEndian(quint64(content.size()), 4) + content;
}

inline QByteArray indexFileBytes(const QByteArray &extensions, const QByteArray &trailer)
{
    return "DIRC" + bigEndian(2, 4) + bigEndian(0, 4) + extensions + trailer;
}

// One of git's compressed (EWAH) bitmaps: its size in bits and its words.
inline QByteArray ewahBitmap(quint32 bits, const std::vector<quint64> &words)
{
    QByteArray out = bigEndian(bits, 4) + bigEndian(words.size(), 4);
    for (quint64 word : words)
        out += bigEndian(word, 8);
    return out + bigEndian(0, 4);
}

struct DamagedIndex {
    const char *name;
    // Writes "index" and the shared index it names into a git folder.
    std::function<void(const QString &gitDir)> write;
};

inline void writeIndexFile(const QString &path, const QByteArray &content)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    out.write(content);
}

// Indexes no reader may follow: each once brought down (or ran out of
// memory in) whatever read it.
inline std::vector<DamagedIndex> damagedIndexes()
{
    const auto sharedPath = [](const QString &gitDir, const QByteArray &name) {
        return gitDir + QStringLiteral("/sharedindex.") + QString::fromLatin1(name.toHex());
    };
    return {
        {"a shared index that names itself",
         [=](const QString &gitDir) {
             // 60 bytes: a link to itself, once as the index and once as the
             // shared index it names.
             const QByteArray self(20, '\xab');
             const QByteArray bytes = indexFileBytes(indexExtension("link", self), QByteArray(20, '\x01'));
             writeIndexFile(gitDir + QStringLiteral("/index"), bytes);
             writeIndexFile(sharedPath(gitDir, self), bytes);
         }},
        {"a shared index that is not the one its name says",
         [=](const QString &gitDir) {
             const QByteArray named(20, '\x22');
             writeIndexFile(gitDir + QStringLiteral("/index"),
                            indexFileBytes(indexExtension("link", named), QByteArray(20, '\x01')));
             writeIndexFile(sharedPath(gitDir, named), indexFileBytes({}, QByteArray(20, '\x33')));
         }},
        {"a deletion run past the shared index's entries",
         [=](const QString &gitDir) {
             // One word: a run of (2^32 - 1) * 64 set bits, over a shared
             // index of no entries.
             const QByteArray shared(20, '\x44');
             const quint64 onesRun = (quint64(0xffffffffu) << 1) | 1;
             writeIndexFile(
                 gitDir + QStringLiteral("/index"),
                 indexFileBytes(indexExtension("link", shared + ewahBitmap(64, {onesRun}) + ewahBitmap(0, {})),
                                QByteArray(20, '\x01')));
             writeIndexFile(sharedPath(gitDir, shared), indexFileBytes({}, shared));
         }},
        {"a header that claims 2^31 entries",
         [](const QString &gitDir) {
             // Its hash is right: only the count gives it away, against the
             // file's 32 bytes.
             const QByteArray header = "DIRC" + bigEndian(2, 4) + bigEndian(quint64(1) << 31, 4);
             writeIndexFile(gitDir + QStringLiteral("/index"),
                            header + QCryptographicHash::hash(header, QCryptographicHash::Sha1));
         }},
    };
}

// While it lives, libgit2 in this process is refused any one allocation
// larger than `limit`, and the guard remembers that one was asked for: a
// read that handed libgit2 what it must not size its tables by is caught by
// what it asked for, not by how long it took. One at a time.
class LibraryAllocationGuard {
public:
    explicit LibraryAllocationGuard(size_t limit)
    {
        s_limit = limit;
        s_refused = false;
        git_allocator allocator{};
        allocator.gmalloc = [](size_t n, const char *, int) { return fits(n) ? std::malloc(n) : nullptr; };
        allocator.gcalloc = [](size_t count, size_t size, const char *, int) {
            return fits(count, size) ? std::calloc(count, size) : nullptr;
        };
        allocator.gstrdup = [](const char *text, const char *, int) { return ::strdup(text); };
        allocator.gstrndup = [](const char *text, size_t n, const char *, int) {
            return fits(n) ? ::strndup(text, n) : nullptr;
        };
        allocator.gsubstrdup = [](const char *text, size_t n, const char *, int) -> char * {
            if (!fits(n, 1))
                return nullptr;
            auto *copy = static_cast<char *>(std::malloc(n + 1));
            if (copy) {
                std::memcpy(copy, text, n);
                copy[n] = 0;
            }
            return copy;
        };
        allocator.grealloc = [](void *p, size_t n, const char *, int) {
            return fits(n) ? std::realloc(p, n) : nullptr;
        };
        allocator.greallocarray = [](void *p, size_t count, size_t size, const char *, int) {
            return fits(count, size) ? std::realloc(p, count * size) : nullptr;
        };
        allocator.gmallocarray = [](size_t count, size_t size, const char *, int) {
            return fits(count, size) ? std::malloc(count * size) : nullptr;
        };
        allocator.gfree = [](void *p) { std::free(p); };
        git_libgit2_opts(GIT_OPT_SET_ALLOCATOR, &allocator);
    }
    ~LibraryAllocationGuard() { git_libgit2_opts(GIT_OPT_SET_ALLOCATOR, nullptr); }
    LibraryAllocationGuard(const LibraryAllocationGuard &) = delete;
    LibraryAllocationGuard &operator=(const LibraryAllocationGuard &) = delete;

    bool refusedAny() const { return s_refused; }

private:
    static bool fits(size_t count, size_t size = 1)
    {
        if (size != 0 && count <= s_limit / size)
            return true;
        s_refused = true;
        return false;
    }
    static inline size_t s_limit = 0;
    static inline std::atomic<bool> s_refused = false;
};

// Runs `check` on the root of a small repository (one file committed,
// "a.md") with each damaged index, in a child with a memory cap and a time
// limit, so a read that crashes or runs away fails only its case; nor may
// libgit2 be asked for a large allocation on the way.
inline void checkEachDamagedRepository(const std::function<bool(const QString &root)> &check)
{
    for (const DamagedIndex &damaged : damagedIndexes()) {
        SCOPED_TRACE(damaged.name);
        GitScratch scratch;
        scratch.makeRepository("app", {{"a.md", "a\n"}});
        damaged.write(scratch.path("app/.git"));
        const QString root = scratch.path("app");
        const BoundedRun run = runBounded(
            [&] {
                const LibraryAllocationGuard guard(64 << 20);
                return check(root) && !guard.refusedAny();
            },
            256 << 20, 30);
        EXPECT_TRUE(run.passed()) << run.describe();
    }
}

inline void setModificationTime(const QString &path, time_t seconds)
{
    struct utimbuf times {
        seconds, seconds
    };
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace tandro::test
