#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

namespace tandro {

// Absolute file paths, found by a trailing part of their path: a link such as
// "docs/guide.md" matches every candidate ending in "/docs/guide.md". Built
// once and then only read, so it can be shared between threads; copies share
// their tables.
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
    // Positions of the candidates by their last path component: an open
    // hash table of names (each slot the name's hash and its first
    // position), and for each position the next one with the same name.
    // Repositories hand in a hundred thousand paths and more, so the table
    // copies no name and allocates nothing per candidate.
    struct Tables {
        struct Slot {
            quint32 hash = 0;
            qint32 first = -1; // -1: empty
        };
        std::vector<Slot> buckets; // a power of two in size
        std::vector<qint32> next;
        std::vector<qint32> nameStart; // where each candidate's last component starts
    };

    qint32 firstWithName(QStringView name) const;
    QStringView nameOf(qint32 position) const;

    QStringList m_candidates;
    std::shared_ptr<const Tables> m_tables;
};

} // namespace tandro
