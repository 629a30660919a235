#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"

#include "TandroKit/QuickOpen/FuzzyMatcher.h"

#include <algorithm>
#include <climits>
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

constexpr int maxThreads = 8;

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

    const Index &ix = *m_index;
    const auto count = static_cast<quint32>(ix.candidates.size());
    // One slice per thread: a keystroke over a large set must stay within a
    // frame. Each slice keeps only its own best `limit`.
    const unsigned threads =
        count < 20000 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(maxThreads));
    std::vector<std::vector<Hit>> slices(threads);
    const auto work = [&](unsigned slice) {
        std::vector<Hit> &hits = slices[slice];
        const auto cut = static_cast<std::size_t>(std::max<qsizetype>(limit, 64));
        int floor = INT_MIN;
        const quint32 begin = static_cast<quint32>(quint64(count) * slice / threads);
        const quint32 end = static_cast<quint32>(quint64(count) * (slice + 1) / threads);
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
                // Keep the list short: what cannot reach the best `limit`
                // any more goes.
                keepBest(hits, ix, cut);
                floor = hits.back().score;
            }
        }
        keepBest(hits, ix, cut);
    };
    if (threads == 1) {
        work(0);
    } else {
        std::vector<std::thread> running;
        for (unsigned slice = 1; slice < threads; ++slice)
            running.emplace_back(work, slice);
        work(0);
        for (std::thread &t : running)
            t.join();
    }
    std::vector<Hit> hits;
    for (const std::vector<Hit> &slice : slices)
        hits.insert(hits.end(), slice.begin(), slice.end());
    keepBest(hits, ix, static_cast<std::size_t>(limit));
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
