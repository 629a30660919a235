#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tandro {

class UserDefaults;

// An ordered list of file paths under one defaults key (recent documents,
// the session's open files), optionally capped. Paths are kept absolute and
// standardized ("." and ".." folded) as given; two paths name the same entry
// when they resolve to the same file (pathKey), so a file reached through a
// link is not listed twice. Every change is one locked read-modify-write.
class PathListDefaults {
public:
    PathListDefaults(UserDefaults &defaults, QString key, std::optional<int> maximumCount = std::nullopt);

    const QString &key() const { return m_key; }

    // The stored paths in order; empty when nothing is stored.
    QStringList urls() const;
    // Whether anything at all is stored under the key (an empty list counts).
    bool hasStoredValue() const;

    // To the front (most recent first); the cap drops entries from the end.
    void moveToFront(const QString &path);
    // To the end unless listed; the cap drops entries from the front.
    void appendIfAbsent(const QString &path);
    void remove(const QString &path);
    // Puts `to` where `from` stands; nothing when `from` is not listed.
    void replace(const QString &from, const QString &to);
    // Stores exactly this list (repeats dropped, capped from the end); an
    // empty list clears it but leaves a stored value behind.
    void replaceAll(const QStringList &paths);

private:
    void change(const std::function<void(QStringList &)> &edit);

    UserDefaults &m_defaults;
    const QString m_key;
    const std::optional<int> m_maximumCount;
};

} // namespace tandro
