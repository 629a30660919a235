#include "TandroKit/GitIndexing/SuffixPathIndex.h"

namespace tandro {

namespace {

qsizetype lastComponentStart(QStringView path)
{
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

quint32 hashName(QStringView name)
{
    // FNV-1a over the UTF-16 units: quick for short names and well spread.
    quint32 hash = 2166136261u;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

SuffixPathIndex::SuffixPathIndex(const QStringList &candidates) : m_candidates(candidates)
{
    auto tables = std::make_shared<Tables>();
    const qsizetype count = m_candidates.size();
    size_t capacity = 16;
    while (capacity < size_t(count) * 2)
        capacity *= 2;
    tables->buckets.resize(capacity);
    tables->next.assign(size_t(count), -1);
    tables->nameStart.resize(size_t(count));
    const size_t mask = capacity - 1;
    const auto nameAt = [&](qsizetype position) {
        return QStringView(m_candidates.at(position)).mid(tables->nameStart[size_t(position)]);
    };
    std::vector<quint32> hashes(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QString &path = m_candidates.at(i);
        const qsizetype start = lastComponentStart(path);
        tables->nameStart[size_t(i)] = qint32(start);
        hashes[size_t(i)] = hashName(QStringView(path).mid(start));
    }
    // From the back, so that each name's chain runs in the given order. The
    // table is larger than the caches: its slots are fetched a few names
    // ahead, so that the waits for memory overlap.
    constexpr qsizetype kAhead = 16;
    for (qsizetype i = count - 1; i >= 0; --i) {
        if (i >= kAhead)
            __builtin_prefetch(&tables->buckets[hashes[size_t(i - kAhead)] & mask]);
        const quint32 hash = hashes[size_t(i)];
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            Tables::Slot &entry = tables->buckets[slot];
            if (entry.first < 0) {
                entry = {hash, qint32(i)};
                break;
            }
            if (entry.hash == hash && nameAt(entry.first) == nameAt(i)) {
                tables->next[size_t(i)] = entry.first;
                entry.first = qint32(i);
                break;
            }
        }
    }
    m_tables = std::move(tables);
}

QStringView SuffixPathIndex::nameOf(qint32 position) const
{
    return QStringView(m_candidates.at(position)).mid(m_tables->nameStart[size_t(position)]);
}

qint32 SuffixPathIndex::firstWithName(QStringView name) const
{
    if (!m_tables || m_tables->buckets.empty())
        return -1;
    const quint32 hash = hashName(name);
    const size_t mask = m_tables->buckets.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Tables::Slot &entry = m_tables->buckets[slot];
        if (entry.first < 0)
            return -1;
        if (entry.hash == hash && nameOf(entry.first) == name)
            return entry.first;
    }
}

QStringList SuffixPathIndex::matches(const QString &suffix) const
{
    QString wanted = suffix;
    while (wanted.startsWith(QLatin1String("./")))
        wanted.remove(0, 2);
    while (wanted.startsWith(QLatin1Char('/')))
        wanted.remove(0, 1);
    if (wanted.isEmpty() || wanted.endsWith(QLatin1Char('/')))
        return {};
    const QString tail = QLatin1Char('/') + wanted;
    QStringList result;
    for (qint32 i = firstWithName(QStringView(wanted).mid(lastComponentStart(wanted))); i >= 0;
         i = m_tables->next[size_t(i)]) {
        const QString &candidate = m_candidates.at(i);
        if (candidate.endsWith(tail) || candidate == wanted)
            result.append(candidate);
    }
    return result;
}

bool SuffixPathIndex::contains(const QString &path) const
{
    for (qint32 i = firstWithName(QStringView(path).mid(lastComponentStart(path))); i >= 0;
         i = m_tables->next[size_t(i)]) {
        if (m_candidates.at(i) == path)
            return true;
    }
    return false;
}

} // namespace tandro
