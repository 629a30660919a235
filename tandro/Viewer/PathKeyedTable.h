#pragma once

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <cmath>
#include <optional>

namespace tandro {

// A per-file table in memory, keyed by pathKey(): a file reached through a
// link shares its entry with its target.
template <typename Value> class PathKeyedTable {
public:
    std::optional<Value> value(const QString &path) const
    {
        const auto found = m_values.constFind(pathKey(path));
        if (found == m_values.constEnd())
            return std::nullopt;
        return *found;
    }

    void setValue(const Value &value, const QString &path) { m_values.insert(pathKey(path), value); }

    // Moves the entry of `from` to `to` (overwriting one there). Without an
    // entry under `from`, an entry under `to` stays.
    void migrateValue(const QString &from, const QString &to)
    {
        const QString oldKey = pathKey(from);
        const QString newKey = pathKey(to);
        if (oldKey == newKey)
            return;
        const auto found = m_values.constFind(oldKey);
        if (found == m_values.constEnd())
            return;
        const Value moved = *found;
        m_values.remove(oldKey);
        m_values.insert(newKey, moved);
    }

    int count() const { return int(m_values.size()); }

private:
    QHash<QString, Value> m_values;
};

namespace detail {
// The stored form of one entry, or none when the stored object has another type.
template <typename Value> std::optional<Value> storedEntry(const QVariant &stored);

template <> inline std::optional<double> storedEntry<double>(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return stored.toDouble();
    default:
        return std::nullopt;
    }
}
} // namespace detail

// A per-file table kept whole under one key of the user defaults, as a
// dictionary from path key to value. A stored object of another shape (not a
// dictionary, or an entry of the wrong type) reads as an empty table; the next
// write replaces it.
template <typename Value> class PathKeyedDictionary {
public:
    PathKeyedDictionary(UserDefaults &defaults, QString key) : m_defaults(defaults), m_key(std::move(key)) {}

    std::optional<Value> value(const QString &path) const
    {
        const QVariantMap table = read(m_defaults.object(m_key));
        const auto found = table.constFind(pathKey(path));
        if (found == table.constEnd())
            return std::nullopt;
        return detail::storedEntry<Value>(*found);
    }

    void setValue(const Value &value, const QString &path)
    {
        const QString key = pathKey(path);
        m_defaults.modify(m_key, [&](const QVariant &current) {
            QVariantMap table = read(current);
            table.insert(key, QVariant::fromValue(value));
            return QVariant(table);
        });
    }

    void migrateValue(const QString &from, const QString &to)
    {
        const QString oldKey = pathKey(from);
        const QString newKey = pathKey(to);
        if (oldKey == newKey || !read(m_defaults.object(m_key)).contains(oldKey))
            return; // nothing to move: write nothing
        m_defaults.modify(m_key, [&](const QVariant &current) {
            QVariantMap table = read(current);
            if (!table.contains(oldKey))
                return current;
            const QVariant moved = table.take(oldKey);
            table.insert(newKey, moved);
            return QVariant(table);
        });
    }

    QString key() const { return m_key; }

private:
    static QVariantMap read(const QVariant &stored)
    {
        if (stored.typeId() != QMetaType::QVariantMap)
            return {};
        const QVariantMap table = stored.toMap();
        for (const QVariant &entry : table) {
            if (!detail::storedEntry<Value>(entry))
                return {};
        }
        return table;
    }

    UserDefaults &m_defaults;
    QString m_key;
};

} // namespace tandro
