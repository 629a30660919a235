#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <mutex>
#include <vector>

namespace tandro {

// Absolute file paths, found by a trailing part of their path: a link such as
// "docs/guide.md" matches every candidate ending in "/docs/guide.md". Built
// once and then only read, so it can be shared between threads; copies share
// their tables.
class SuffixPathIndex {
public:
    // Candidates that share a leading part (a repository's folder), added one
    // by one: every path lands in one buffer, so a hundred thousand paths
    // cost a few allocations, not one each.
    class Builder {
    public:
        // `prefix` is put before every candidate; `expectedCount` and
        // `expectedLength` (the units of all paths after the prefix) only
        // size the buffers.
        explicit Builder(const QString &prefix = QString(), qsizetype expectedCount = 0, qsizetype expectedLength = 0);
        Builder(Builder &&) noexcept;
        Builder &operator=(Builder &&) noexcept;
        ~Builder();

        void append(QStringView path);
        // Room for a path of at most `length` units, written by the caller
        // and kept by commit(), which takes how many were written. Valid
        // until the next call.
        char16_t *room(qsizetype length);
        void commit(qsizetype length);

        SuffixPathIndex build() &&;

    private:
        struct Parts;
        std::unique_ptr<Parts> m_parts;
    };

    SuffixPathIndex() = default;
    explicit SuffixPathIndex(const QStringList &candidates);

    // Candidates whose path ends with the suffix at a component boundary, in
    // the order they were given. Leading "./" and "/" of the suffix are
    // ignored; an empty suffix matches nothing.
    QStringList matches(const QString &suffix) const;
    bool contains(const QString &path) const;
    // Made on first use and then kept: most users only look up suffixes.
    const QStringList &candidates() const;
    qsizetype count() const { return m_tables ? qsizetype(m_tables->ends.size()) : 0; }
    bool isEmpty() const { return count() == 0; }

private:
    // The candidates after their common prefix, back to back in one buffer,
    // and their positions by last path component: an open hash table of
    // names (each slot the name's hash and its first position), and for each
    // position the next one with the same name.
    struct Tables {
        struct Slot {
            quint32 hash = 0;
            qint32 first = -1; // -1: empty
        };
        QString prefix;
        QString text;
        std::vector<qsizetype> ends;   // where each candidate's text ends
        std::vector<qint32> nameStart; // its last component, from the candidate's start
        std::vector<quint32> hashes;   // of the last components; dropped once placed
        std::vector<Slot> buckets;     // a power of two in size
        std::vector<qint32> next;

        mutable std::once_flag listed;
        mutable QStringList list;
    };

    explicit SuffixPathIndex(std::shared_ptr<Tables> tables);
    static void placeNames(Tables &tables);

    qint32 firstWithName(QStringView name) const;
    QStringView pathAt(qint32 position) const;
    QStringView nameOf(qint32 position) const;
    QString candidateAt(qint32 position) const;
    bool candidateEquals(qint32 position, QStringView path) const;
    bool candidateEndsWith(qint32 position, QStringView tail) const;

    std::shared_ptr<const Tables> m_tables;
};

} // namespace tandro
