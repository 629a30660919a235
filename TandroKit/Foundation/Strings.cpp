/*
 * Merges the JSON string tables found in the resources into one hash on first use and answers key
 * lookups from it. tables() builds the hash once through loadTables(); after that it is only read,
 * so lookups in it need no lock. The set of keys already reported as missing does change later,
 * and has its own mutex.
 */
#include "TandroKit/Foundation/Strings.h"

#include "TandroKit/Foundation/Logging.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

// Stays outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initTandroKitStrings()
{
    Q_INIT_RESOURCE(tandrokit_strings);
}

namespace tandro {

namespace {

QHash<QString, QString> loadTables()
{
    initTandroKitStrings();
    QHash<QString, QString> table;
    const QDir dir(QStringLiteral(":/tandro/strings/en"));
    // Sorted by name, so when two files hold the same key, the one with the later name wins.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        // A value that is not a string is stored as empty text, and its key still counts as
        // present.
        for (auto it = object.begin(); it != object.end(); ++it)
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

const QHash<QString, QString> &tables()
{
    static const QHash<QString, QString> table = loadTables(); // thread-safe static init
    return table;
}

} // namespace

QString localized(const QString &key)
{
    const auto &table = tables();
    const auto it = table.constFind(key);
    if (it != table.constEnd())
        return *it;
    static QMutex reportedLock; // guards `reported`
    static QSet<QString> reported;
    {
        QMutexLocker locker(&reportedLock);
        if (!reported.contains(key)) {
            reported.insert(key);
            qCWarning(lcStrings) << "missing localized string" << key;
        }
    }
    return key;
}

QString localized(const char *key)
{
    return localized(QString::fromUtf8(key));
}

bool hasLocalizedString(const QString &key)
{
    return tables().contains(key);
}

QMap<QString, QString> localizedStringsWithPrefix(const QString &prefix)
{
    QMap<QString, QString> matching;
    const auto &table = tables();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it.key().startsWith(prefix))
            matching.insert(it.key(), it.value());
    }
    return matching;
}

} // namespace tandro
