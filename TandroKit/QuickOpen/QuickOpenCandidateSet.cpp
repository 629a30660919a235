#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"

#include "TandroKit/QuickOpen/FuzzyMatcher.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tandro {

namespace {

quint64 maskBit(char16_t folded)
{
    if (folded >= 'a' && folded <= 'z')
        return quint64(1) << (folded - 'a');
    if (folded >= '0' && folded <= '9')
        return quint64(1) << (26 + folded - '0');
    return quint64(1) << (36 + folded % 28);
}

int sourceRank(QuickOpenCandidate::Source source)
{
    switch (source) {
    case QuickOpenCandidate::Source::recentDocument:
        return 0;
    case QuickOpenCandidate::Source::bookmark:
        return 1;
    case QuickOpenCandidate::Source::other:
        break;
    }
    return 2;
}

constexpr int maxThreads = 8; // the calling thread and the helpers

constexpr quint32 parallelFrom = 20000; // candidates: fewer are ranked on the calling thread alone
constexpr quint32 chunkSize = 4096;

QThreadPool &rankingPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool(); // lives for the process; its threads end with it
        made->setMaxThreadCount(
            static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, static_cast<unsigned>(maxThreads))) -
            1);
        return made;
    }();
    return *pool;
}

} // namespace

struct QuickOpenCandidateSet::Index {
    QList<QuickOpenCandidate> candidates;
    std::vector<char16_t> folded; // every path text, folded, one after another
    std::vector<quint8> bonuses;  // beside folded: what a match at each place earns
    std::vector<quint32> offsets; // candidate i: folded[offsets[i], offsets[i + 1])
    std::vector<quint32> nameStarts;
    std::vector<quint64> masks; // which characters a path text holds
    std::vector<quint8> ranks;
};

namespace {

struct Hit {
    int score;
    quint32 index;
};

// Sorts the best `limit` hits to the front and drops the rest. Ties go to
// recent documents and bookmarks, then to the shorter path, then to the
// collected order.
void keepBest(std::vector<Hit> &hits, const QuickOpenCandidateSet::Index &ix, std::size_t limit)
{
    const auto better = [&](const Hit &a, const Hit &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (ix.ranks[a.index] != ix.ranks[b.index])
            return ix.ranks[a.index] < ix.ranks[b.index];
        const quint32 lengthA = ix.offsets[a.index + 1] - ix.offsets[a.index];
        const quint32 lengthB = ix.offsets[b.index + 1] - ix.offsets[b.index];
        if (lengthA != lengthB)
            return lengthA < lengthB;
        return a.index < b.index;
    };
    const std::size_t keep = std::min(hits.size(), limit);
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(keep), hits.end(), better);
    hits.resize(keep);
}

// What one thread has found: its best hits so far and the score below which
// a candidate cannot join them.
struct Scan {
    explicit Scan(std::size_t limit) : cut(std::max<std::size_t>(limit, 64)) {}

    void add(const QuickOpenCandidateSet::Index &ix, const std::vector<char16_t> &q, quint64 queryMask, quint32 begin,
             quint32 end)
    {
        for (quint32 i = begin; i < end; ++i) {
            if ((ix.masks[i] & queryMask) != queryMask)
                continue;
            const quint32 start = ix.offsets[i];
            const auto score =
                FuzzyMatcher::scoreFolded(q.data(), static_cast<qsizetype>(q.size()), ix.folded.data() + start,
                                          ix.bonuses.data() + start, ix.offsets[i + 1] - start, ix.nameStarts[i]);
            if (!score || (hits.size() >= cut && *score < floor))
                continue;
            hits.push_back({*score, i});
            if (hits.size() >= 2 * cut) {
                // Keep the list short: what cannot reach the best `cut`
                // any more goes.
                keepBest(hits, ix, cut);
                floor = hits.back().score;
            }
        }
    }

    std::size_t cut;
    int floor = INT_MIN;
    std::vector<Hit> hits;
};

// One ranking over a large set, shared by the threads that take its chunks.
struct Ranking {
    Ranking(std::shared_ptr<const QuickOpenCandidateSet::Index> index, std::vector<char16_t> query, quint64 queryMask,
            std::size_t limit)
        : index(std::move(index)), query(std::move(query)), queryMask(queryMask), limit(limit),
          chunks((static_cast<quint32>(this->index->candidates.size()) + chunkSize - 1) / chunkSize)
    {}

    void work()
    {
        Scan scan(limit);
        quint32 done = 0;
        const auto count = static_cast<quint32>(index->candidates.size());
        for (quint32 chunk = next++; chunk < chunks; chunk = next++) {
            scan.add(*index, query, queryMask, chunk * chunkSize, std::min(count, (chunk + 1) * chunkSize));
            ++done;
        }
        if (done == 0)
            return;
        keepBest(scan.hits, *index, scan.cut);
        const std::lock_guard lock(mutex);
        hits.insert(hits.end(), scan.hits.begin(), scan.hits.end());
        finished += done;
        if (finished == chunks)
            allFinished.notify_all();
    }

    // Once every chunk is done: the best `limit`, best first.
    std::vector<Hit> collect()
    {
        std::unique_lock lock(mutex);
        allFinished.wait(lock, [this] { return finished == chunks; });
        keepBest(hits, *index, limit);
        return std::move(hits);
    }

    const std::shared_ptr<const QuickOpenCandidateSet::Index> index;
    const std::vector<char16_t> query;
    const quint64 queryMask;
    const std::size_t limit;
    const quint32 chunks;
    std::atomic<quint32> next{0};
    std::mutex mutex; // guards hits and finished
    std::condition_variable allFinished;
    std::vector<Hit> hits;
    quint32 finished = 0;
};

// The best `limit` of candidates [begin, end), best first.
std::vector<Hit> bestOf(const QuickOpenCandidateSet::Index &ix, const std::vector<char16_t> &q, quint64 queryMask,
                        std::size_t limit, quint32 begin, quint32 end)
{
    Scan scan(limit);
    scan.add(ix, q, queryMask, begin, end);
    keepBest(scan.hits, ix, limit);
    return std::move(scan.hits);
}

} // namespace

QuickOpenCandidateSet::QuickOpenCandidateSet(QList<QuickOpenCandidate> candidates, bool isTruncated)
    : m_truncated(isTruncated)
{
    auto index = std::make_shared<Index>();
    index->candidates = std::move(candidates);
    const auto count = static_cast<std::size_t>(index->candidates.size());
    index->offsets.reserve(count + 1);
    index->nameStarts.reserve(count);
    index->masks.reserve(count);
    index->ranks.reserve(count);
    qsizetype total = 0;
    for (const QuickOpenCandidate &c : index->candidates)
        total += c.pathText.size();
    index->folded.reserve(static_cast<std::size_t>(total));
    index->bonuses.resize(static_cast<std::size_t>(total));
    for (const QuickOpenCandidate &c : index->candidates) {
        FuzzyMatcher::positionBonuses(reinterpret_cast<const char16_t *>(c.pathText.utf16()), c.pathText.size(),
                                      index->bonuses.data() + index->folded.size());
        index->offsets.push_back(static_cast<quint32>(index->folded.size()));
        quint64 mask = 0;
        for (const QChar ch : c.pathText) {
            const auto f = static_cast<char16_t>(FuzzyMatcher::fold(ch.unicode()));
            index->folded.push_back(f);
            mask |= maskBit(f);
        }
        index->masks.push_back(mask);
        index->nameStarts.push_back(static_cast<quint32>(c.pathText.lastIndexOf(QLatin1Char('/')) + 1));
        index->ranks.push_back(static_cast<quint8>(sourceRank(c.source)));
    }
    index->offsets.push_back(static_cast<quint32>(index->folded.size()));
    m_index = std::move(index);
}

const QList<QuickOpenCandidate> &QuickOpenCandidateSet::candidates() const
{
    static const QList<QuickOpenCandidate> none;
    return m_index ? m_index->candidates : none;
}

QList<QuickOpenCandidate> QuickOpenCandidateSet::matches(const QString &query, qsizetype limit) const
{
    if (!m_index || limit <= 0)
        return {};
    std::vector<char16_t> q;
    q.reserve(static_cast<std::size_t>(query.size()));
    quint64 queryMask = 0;
    for (const QChar ch : query) {
        const auto f = static_cast<char16_t>(FuzzyMatcher::fold(ch.unicode()));
        q.push_back(f);
        queryMask |= maskBit(f);
    }
    if (q.empty())
        return initialCandidates(limit);

    const auto count = static_cast<quint32>(m_index->candidates.size());
    std::vector<Hit> hits;
    if (count < parallelFrom) {
        hits = bestOf(*m_index, q, queryMask, static_cast<std::size_t>(limit), 0, count);
    } else {
        // Chunks taken in turn by this thread and helpers of a pool: on a
        // busy machine a helper may start late or not at all, and the
        // chunks it would have had go to whoever is running. Only a helper
        // inside a chunk is waited for.
        auto ranking = std::make_shared<Ranking>(m_index, std::move(q), queryMask, static_cast<std::size_t>(limit));
        for (int helper = 0; helper < rankingPool().maxThreadCount(); ++helper)
            rankingPool().start([ranking] { ranking->work(); });
        ranking->work();
        hits = ranking->collect();
    }
    const Index &ix = *m_index;
    QList<QuickOpenCandidate> out;
    out.reserve(static_cast<qsizetype>(hits.size()));
    for (const Hit &hit : hits)
        out.append(ix.candidates[hit.index]);
    return out;
}

QList<QuickOpenCandidate> QuickOpenCandidateSet::initialCandidates(qsizetype limit) const
{
    QList<QuickOpenCandidate> out;
    if (!m_index)
        return out;
    for (int rank = 0; rank < 3 && out.size() < limit; ++rank) {
        for (qsizetype i = 0; i < m_index->candidates.size() && out.size() < limit; ++i) {
            if (m_index->ranks[static_cast<std::size_t>(i)] == rank)
                out.append(m_index->candidates[i]);
        }
    }
    return out;
}

} // namespace tandro
