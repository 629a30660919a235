#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tandro {

// Absolute file paths, found by a trailing part of their path: a link such as
// "docs/guide.md" matches every candidate ending in "/docs/guide.md". Built
// once and then only read, so it can be shared between threads.
class SuffixPathIndex {
public:
    SuffixPathIndex() = default;
    explicit SuffixPathIndex(const QStringList &candidates);

    // Candidates whose path ends with the suffix at a component boundary, in
    // the order they were given. Leading "./" and "/" of the suffix are
    // ignored; an empty suffix matches nothing.
    QStringList matches(const QString &suffix) const;
    bool contains(const QString &path) const;
    const QStringList &candidates() const { return m_candidates; }
    qsizetype count() const { return m_candidates.size(); }
    bool isEmpty() const { return m_candidates.isEmpty(); }

private:
    QStringList m_candidates;
    // Last path component -> positions in m_candidates.
    QHash<QString, QList<qsizetype>> m_byFileName;
};

} // namespace tandro
