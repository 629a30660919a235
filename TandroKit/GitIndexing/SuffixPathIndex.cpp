/*
 * Packs paths into one text buffer and finds them again by hashing their last component. The
 * builder records where each path and its name lie, then build() chains equal names in a hash
 * table and hands the tables to the index. A lookup hashes the last component of what is asked
 * for, walks that name's chain and compares the longer text of each entry. Positions follow the
 * order of adding, and the parallel vectors are indexed by them.
 */
#include "TandroKit/GitIndexing/SuffixPathIndex.h"

#include <algorithm>

namespace tandro {

namespace {

qsizetype lastComponentStart(QStringView path)
{
    // Without a slash lastIndexOf gives -1, so the start becomes 0 and the whole text is the name.
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

// FNV-1a over the UTF-16 units: quick for short names and well spread.
constexpr quint32 kHashStart = 2166136261u;

// Placing and looking up must hash alike, so both go through here; the unsigned product wraps by
// design.
quint32 hashName(QStringView name)
{
    quint32 hash = kHashStart;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

struct SuffixPathIndex::Builder::Parts {
    std::shared_ptr<Tables> tables = std::make_shared<Tables>();
    qsizetype used = 0; // units of text filled; the string itself is larger
};

// Either the prefix ends with "/" or the paths begin with it: commit() looks for the name only
// after the prefix, while lookups take the last component of the whole path.
SuffixPathIndex::Builder::Builder(const QString &prefix, qsizetype expectedCount, qsizetype expectedLength)
    : m_parts(std::make_unique<Parts>())
{
    Tables &tables = *m_parts->tables;
    tables.prefix = prefix;
    tables.text.resize(std::max<qsizetype>(expectedLength, 0));
    tables.ends.reserve(size_t(std::max<qsizetype>(expectedCount, 0)));
    tables.nameStart.reserve(size_t(std::max<qsizetype>(expectedCount, 0)));
    tables.hashes.reserve(size_t(std::max<qsizetype>(expectedCount, 0)));
}

// Defaulted here rather than in the header, because unique_ptr needs the complete Parts to destroy
// it.
SuffixPathIndex::Builder::Builder(Builder &&) noexcept = default;
SuffixPathIndex::Builder &SuffixPathIndex::Builder::operator=(Builder &&) noexcept = default;
SuffixPathIndex::Builder::~Builder() = default;

char16_t *SuffixPathIndex::Builder::room(qsizetype length)
{
    QString &text = m_parts->tables->text;
    // Growing at least doubles the buffer, so repeated appends stay cheap: with 8 of 10 units
    // used, asking for 5 resizes to 20, not 13. The resize may move the text, which ends the life
    // of earlier pointers.
    if (m_parts->used + length > text.size())
        text.resize(std::max(m_parts->used + length, text.size() * 2));
    return reinterpret_cast<char16_t *>(text.data()) + m_parts->used;
}

void SuffixPathIndex::Builder::commit(qsizetype length)
{
    Tables &tables = *m_parts->tables;
    const char16_t *begin = reinterpret_cast<const char16_t *>(tables.text.constData()) + m_parts->used;
    // The name is hashed from its end back to the last "/", while the path
    // just written is still in the cache.
    const char16_t *name = begin + length;
    // Stopping at begin keeps the scan out of the previous path. For "docs/guide.md" written at
    // unit 100, nameStart is 5, counted from the path, and the end is 113, counted from the
    // buffer.
    while (name > begin && name[-1] != u'/')
        --name;
    tables.nameStart.push_back(qint32(name - begin));
    tables.hashes.push_back(hashName(QStringView(name, begin + length)));
    m_parts->used += length;
    tables.ends.push_back(m_parts->used);
}

void SuffixPathIndex::Builder::append(QStringView path)
{
    std::copy(path.utf16(), path.utf16() + path.size(), room(path.size()));
    commit(path.size());
}

SuffixPathIndex SuffixPathIndex::Builder::build() &&
{
    // Moving the tables out and dropping m_parts leaves the builder unusable, so nothing can alter
    // the text once an index shares it.
    std::shared_ptr<Tables> tables = std::move(m_parts->tables);
    tables->text.resize(m_parts->used);
    tables->text.squeeze();
    placeNames(*tables);
    m_parts.reset();
    return SuffixPathIndex(std::move(tables));
}

SuffixPathIndex::SuffixPathIndex(std::shared_ptr<Tables> tables) : m_tables(std::move(tables)) {}

SuffixPathIndex::SuffixPathIndex(const QStringList &candidates)
{
    qsizetype length = 0;
    for (const QString &path : candidates)
        length += path.size();
    Builder builder(QString(), candidates.size(), length);
    for (const QString &path : candidates)
        builder.append(path);
    *this = std::move(builder).build();
    // The list is already made: keep it rather than make it again.
    std::call_once(m_tables->listed, [&] { m_tables->list = candidates; });
}

// Fills the name table and the chains. At least twice as many slots as names keeps it half empty
// or more, so a probe always reaches a free slot; 100 names get 256 slots. The power of two lets
// the mask stand in for a division.
void SuffixPathIndex::placeNames(Tables &tables)
{
    const qsizetype count = qsizetype(tables.ends.size());
    size_t capacity = 16;
    while (capacity < size_t(count) * 2)
        capacity *= 2;
    tables.buckets.resize(capacity);
    tables.next.assign(size_t(count), -1);
    const size_t mask = capacity - 1;
    const auto nameAt = [&](qsizetype position) {
        const qsizetype start = position == 0 ? 0 : tables.ends[size_t(position - 1)];
        return QStringView(tables.text)
            .mid(start + tables.nameStart[size_t(position)],
                 tables.ends[size_t(position)] - start - tables.nameStart[size_t(position)]);
    };
    // From the back, so that each name's chain runs in the given order. The
    // table is larger than the caches: its slots are fetched a few names
    // ahead, so that the waits for memory overlap.
    constexpr qsizetype kAhead = 16;
    for (qsizetype i = count - 1; i >= 0; --i) {
        if (i >= kAhead)
            __builtin_prefetch(&tables.buckets[tables.hashes[size_t(i - kAhead)] & mask]);
        const quint32 hash = tables.hashes[size_t(i)];
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            Tables::Slot &entry = tables.buckets[slot];
            if (entry.first < 0) {
                entry = {hash, qint32(i)};
                break;
            }
            // Comparing the texts too keeps different names with equal hashes in separate slots. A
            // repeated name goes to the front of its chain: if positions 2 and 7 share one, 7 is
            // placed first, then 2 points to 7, and a lookup meets 2 before 7.
            if (entry.hash == hash && nameAt(entry.first) == nameAt(i)) {
                tables.next[size_t(i)] = entry.first;
                entry.first = qint32(i);
                break;
            }
        }
    }
    tables.hashes = {};
}

// The view points into the shared text and lives as long as the tables do. The position must come
// from this index, since it is not checked.
QStringView SuffixPathIndex::pathAt(qint32 position) const
{
    const qsizetype start = position == 0 ? 0 : m_tables->ends[size_t(position - 1)];
    return QStringView(m_tables->text).mid(start, m_tables->ends[size_t(position)] - start);
}

QStringView SuffixPathIndex::nameOf(qint32 position) const
{
    return pathAt(position).mid(m_tables->nameStart[size_t(position)]);
}

QString SuffixPathIndex::candidateAt(qint32 position) const
{
    return m_tables->prefix + pathAt(position).toString();
}

bool SuffixPathIndex::candidateEquals(qint32 position, QStringView path) const
{
    const QString &prefix = m_tables->prefix;
    return path.startsWith(prefix) && path.mid(prefix.size()) == pathAt(position);
}

bool SuffixPathIndex::candidateEndsWith(qint32 position, QStringView tail) const
{
    const QStringView path = pathAt(position);
    if (tail.size() <= path.size())
        return path.endsWith(tail);
    // The tail reaches back into the prefix, so it is compared in two pieces without joining the
    // strings. With prefix "/home/u/repo/" and path "docs/guide.md", the 19 units of
    // "/repo/docs/guide.md" leave 6, "/repo/", for the prefix to end with.
    const qsizetype inPrefix = tail.size() - path.size();
    const QString &prefix = m_tables->prefix;
    return inPrefix <= prefix.size() && tail.mid(inPrefix) == path && QStringView(prefix).endsWith(tail.left(inPrefix));
}

const QStringList &SuffixPathIndex::candidates() const
{
    static const QStringList none;
    if (!m_tables)
        return none;
    // Threads asking at the same time wait for one of them to fill the list. It stays unchanged
    // afterwards, so a reference can be returned without a lock.
    std::call_once(m_tables->listed, [this] {
        QStringList list;
        list.reserve(count());
        for (qint32 i = 0; i < qint32(count()); ++i)
            list.append(candidateAt(i));
        m_tables->list = std::move(list);
    });
    return m_tables->list;
}

qint32 SuffixPathIndex::firstWithName(QStringView name) const
{
    if (!m_tables || m_tables->buckets.empty())
        return -1;
    const quint32 hash = hashName(name);
    const size_t mask = m_tables->buckets.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Tables::Slot &entry = m_tables->buckets[slot];
        // An empty slot proves the name absent: placing would have used it, and entries are not
        // removed.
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
    // A trailing slash leaves an empty last component, which names no file.
    if (wanted.isEmpty() || wanted.endsWith(QLatin1Char('/')))
        return {};
    // The added slash enforces the component boundary: "ocs/guide.md" reaches the chain of
    // "guide.md" but fails against "/docs/guide.md". The separate equality test below admits a
    // candidate that is the wanted text itself, with no slash before it.
    const QString tail = QLatin1Char('/') + wanted;
    QStringList result;
    for (qint32 i = firstWithName(QStringView(wanted).mid(lastComponentStart(wanted))); i >= 0;
         i = m_tables->next[size_t(i)]) {
        if (candidateEndsWith(i, tail) || candidateEquals(i, wanted))
            result.append(candidateAt(i));
    }
    return result;
}

bool SuffixPathIndex::contains(const QString &path) const
{
    // Unlike matches(), the path is taken as it stands, with no leading part removed. A
    // default-made index gives -1 at once, so its missing tables are not touched.
    for (qint32 i = firstWithName(QStringView(path).mid(lastComponentStart(path))); i >= 0;
         i = m_tables->next[size_t(i)]) {
        if (candidateEquals(i, path))
            return true;
    }
    return false;
}

} // namespace tandro
