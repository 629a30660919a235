#include "TandroKit/Files/PathKey.h"

#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/PathLookupSeam.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <optional>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

constexpr int maxSymlinkHops = 40; // as the kernel's own ELOOP limit

QString absolute(const QString &path)
{
    if (path.isEmpty())
        return QDir::currentPath();
    return QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

// Folds "." and "..", drops empty components. Purely lexical.
QStringList lexicalComponents(const QString &absPath)
{
    QStringList out;
    for (const QString &part : absPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(part);
    }
    return out;
}

QString join(const QStringList &components)
{
    return QLatin1Char('/') + components.join(QLatin1Char('/'));
}

std::optional<QString> realPath(const QString &path)
{
    char buffer[PATH_MAX];
    if (::realpath(encodeFileName(path).constData(), buffer) == nullptr)
        return std::nullopt;
    return decodeFileName(buffer);
}

std::optional<QString> readLink(const QString &path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(encodeFileName(path).constData(), buffer, sizeof buffer - 1);
    if (n < 0)
        return std::nullopt;
    return decodeFileName(QByteArray(buffer, static_cast<int>(n)));
}

// Resolves `path` (absolute) component by component: the existing part
// through the kernel, a dangling link through its target, the missing rest
// lexically.
QString resolve(const QString &path, int hops)
{
    if (auto resolved = realPath(path))
        return *resolved;

    // Walk the raw components: ".." must apply after the symlinks before it
    // are resolved, which is exactly what realpath does for existing prefixes.
    const QStringList raw = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolvedPrefix = QStringLiteral("/");
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString candidate =
            resolvedPrefix == QLatin1String("/") ? resolvedPrefix + raw[i] : resolvedPrefix + QLatin1Char('/') + raw[i];
        if (auto resolved = realPath(candidate)) {
            resolvedPrefix = *resolved;
            continue;
        }
        QStringList rest = raw.mid(i + 1);
        struct stat st {};
        if (hops < maxSymlinkHops && ::lstat(encodeFileName(candidate).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // A dangling link: follow its target lexically.
            if (auto target = readLink(candidate)) {
                const QString base = QDir::isAbsolutePath(*target) ? QString() : resolvedPrefix + QLatin1Char('/');
                QString next = base + *target;
                if (!rest.isEmpty())
                    next += QLatin1Char('/') + rest.join(QLatin1Char('/'));
                return resolve(join(lexicalComponents(next)), hops + 1);
            }
        }
        // Nothing exists from here on: fold the remainder lexically.
        QStringList tail = lexicalComponents(resolvedPrefix);
        for (const QString &part : raw.mid(i)) {
            if (part == QLatin1String("."))
                continue;
            if (part == QLatin1String("..")) {
                if (!tail.isEmpty())
                    tail.removeLast();
                continue;
            }
            tail.append(part);
        }
        return join(tail);
    }
    return resolvedPrefix;
}

// Keys resolved on the pool for paths from outside, read by the main
// thread instead of the disk. Cleared when it grows past any session's size.
struct RememberedKeys {
    static constexpr qsizetype limit = 20000;
    QMutex mutex; // guards `keys`
    QHash<QString, QString> keys;
};

RememberedKeys &rememberedKeys()
{
    static RememberedKeys remembered;
    return remembered;
}

std::optional<QString> remembered(const QString &absolutePath)
{
    RememberedKeys &memory = rememberedKeys();
    QMutexLocker lock(&memory.mutex);
    const auto it = memory.keys.constFind(absolutePath);
    if (it == memory.keys.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString pathKey(const QString &path)
{
    const QString absolutePath = absolute(path);
    if (std::optional<QString> key = remembered(absolutePath))
        return *key;
    PathLookupSeam::enter(absolutePath);
    return resolve(absolutePath, 0);
}

QString rememberPathKey(const QString &path)
{
    const QString absolutePath = absolute(path);
    PathLookupSeam::enter(absolutePath);
    const QString key = resolve(absolutePath, 0);
    RememberedKeys &memory = rememberedKeys();
    QMutexLocker lock(&memory.mutex);
    if (memory.keys.size() >= RememberedKeys::limit)
        memory.keys.clear();
    memory.keys.insert(absolutePath, key);
    memory.keys.insert(key, key);
    return key;
}

QString knownPathKey(const QString &path)
{
    const QString absolutePath = absolute(path);
    if (std::optional<QString> key = remembered(absolutePath))
        return *key;
    return join(lexicalComponents(absolutePath));
}

QString nativeBackedFileURL(const QString &path)
{
    return join(lexicalComponents(absolute(path)));
}

namespace PathRelativizer {

QString relativePath(const QString &path, const QString &base)
{
    const QString relative = QDir(nativeBackedFileURL(base)).relativeFilePath(nativeBackedFileURL(path));
    return relative.isEmpty() ? QStringLiteral(".") : relative;
}

} // namespace PathRelativizer

} // namespace tandro
