#include "TandroKit/QuickOpen/FuzzyMatcher.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <bit>
#include <climits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tandro::FuzzyMatcher {

namespace {

// Score units: every matched character is worth 16; where it stands adds a
// bonus (the first query character's bonus counts twice), and a run of
// consecutive characters keeps the bonus of the place the run started, so a
// run from a segment start beats the same letters scattered. Gaps cost 3 to
// open and 1 per further character; nothing before the first or after the
// last match costs anything, so equal matches tie and the shorter path wins.
constexpr int kMatch = 16;
constexpr int kSegmentStart = 9; // at the start or after "/"
constexpr int kWordStart = 8;    // after "-", "_" or a space
constexpr int kCaseChange = 7;   // lower to upper case, letter to digit
constexpr int kAfterDot = 6;     // an extension or dotted name part
constexpr int kConsecutive = 4;  // the least a character in a run gets
constexpr int kInFileName = 5;   // every character matched in the file name
constexpr int kGapOpen = -3;
constexpr int kGapExtend = -1;
constexpr int kNone = INT_MIN / 4;

bool isLower(char16_t c)
{
    return c < 128 ? (c >= 'a' && c <= 'z') : QChar(c).isLower();
}

bool isUpper(char16_t c)
{
    return c < 128 ? (c >= 'A' && c <= 'Z') : QChar(c).isUpper();
}

bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

int positionBonus(const char16_t *original, qsizetype j)
{
    if (j == 0)
        return kSegmentStart;
    const char16_t previous = original[j - 1];
    const char16_t current = original[j];
    switch (previous) {
    case '/':
        return kSegmentStart;
    case '-':
    case '_':
    case ' ':
        return kWordStart;
    case '.':
        return kAfterDot;
    default:
        break;
    }
    if ((isLower(previous) && isUpper(current)) || (!isDigit(previous) && isDigit(current)))
        return kCaseChange;
    return 0;
}

qsizetype nameStartOf(const QString &text)
{
    return text.lastIndexOf(QLatin1Char('/')) + 1;
}

std::vector<char16_t> folded(const QString &text)
{
    std::vector<char16_t> out(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char16_t>(fold(text[i].unicode()));
    return out;
}

// The first place in [from, to) holding c, else `to`. Every candidate that
// passes the character mask is searched this way, so eight units at a time.
qsizetype findForward(const char16_t *text, qsizetype from, qsizetype to, char16_t c)
{
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
    for (; to - from >= 8; from += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + from));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, needle)));
        if (hits)
            return from + std::countr_zero(hits) / 2;
    }
#endif
    while (from < to && text[from] != c)
        ++from;
    return from;
}

// The last place in [from, to) holding c, else from - 1.
qsizetype findBackward(const char16_t *text, qsizetype from, qsizetype to, char16_t c)
{
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
    for (; to - from >= 8; to -= 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + to - 8));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, needle)));
        if (hits)
            return to - 8 + (31 - std::countl_zero(hits)) / 2;
    }
#endif
    while (to > from && text[to - 1] != c)
        --to;
    return to - 1;
}

// Where row i of the search matched, with what it scored and the bonus a
// run through it carries on.
struct Cell {
    qsizetype at;
    int d;
    int bonus;
};

// The score alone, from the same recurrence as scoreFolded() but visiting
// only the places where each row's character stands: D is kNone everywhere
// else, and between those places a row's best value with a gap falls by one
// per character, so M[j] = max(D[j], max over p < j of D[p] + p, less j + 2)
// and the inner maximum is carried along as the next row walks right.
int sparseScore(const char16_t *query, qsizetype m, const char16_t *text, const quint8 *bonuses, qsizetype nameStart,
                const qsizetype *first, const qsizetype *last)
{
    thread_local std::vector<Cell> rowA;
    thread_local std::vector<Cell> rowB;
    std::vector<Cell> *previous = &rowA;
    std::vector<Cell> *current = &rowB;
    previous->clear();
    for (qsizetype j = first[0]; j <= last[0]; j = findForward(text, j + 1, last[0] + 1, query[0])) {
        const int own = bonuses[j];
        previous->push_back({j, kMatch + 2 * own + (j >= nameStart ? kInFileName : 0), own});
    }
    for (qsizetype i = 1; i < m; ++i) {
        current->clear();
        const char16_t q = query[i];
        const Cell *p = previous->data();
        const Cell *const pEnd = p + previous->size();
        int carriedGap = kNone; // max over cells left of j - 1 of D + place
        for (qsizetype j = first[i]; j <= last[i]; j = findForward(text, j + 1, last[i] + 1, q)) {
            while (p != pEnd && p->at < j - 1) {
                carriedGap = std::max(carriedGap, p->d + static_cast<int>(p->at));
                ++p;
            }
            const bool adjacent = p != pEnd && p->at == j - 1;
            int before = adjacent ? p->d : kNone; // M of the row above at j - 1
            if (carriedGap != kNone)
                before = std::max(before, carriedGap - static_cast<int>(j) - 1);
            const int own = bonuses[j];
            const int inName = j >= nameStart ? kInFileName : 0;
            const int viaGap = before == kNone ? kNone : before + kMatch + own + inName;
            int carried = kNone;
            int viaRun = kNone;
            if (adjacent) {
                carried = own >= kWordStart && own > p->bonus ? own : std::max({p->bonus, own, kConsecutive});
                viaRun = p->d + kMatch + carried + inName;
            }
            const bool run = viaRun != kNone && viaRun >= viaGap;
            const int d = run ? viaRun : viaGap;
            if (d != kNone)
                current->push_back({j, d, run ? carried : own});
        }
        std::swap(previous, current);
    }
    int best = kNone;
    for (const Cell &cell : *previous)
        best = std::max(best, cell.d);
    return best;
}

} // namespace

int fold(char16_t c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (QChar::isSurrogate(c))
        return c;
    return QChar::toLower(c);
}

void positionBonuses(const char16_t *original, qsizetype n, quint8 *out)
{
    for (qsizetype j = 0; j < n; ++j)
        out[j] = static_cast<quint8>(positionBonus(original, j));
}

std::optional<int> scoreFolded(const char16_t *query, qsizetype m, const char16_t *text, const quint8 *bonuses,
                               qsizetype n, qsizetype nameStart, QList<int> *positions)
{
    if (m == 0)
        return 0;
    if (m > n)
        return std::nullopt;

    // The leftmost and rightmost place each query character can take in a
    // complete match; the search only looks between them.
    qsizetype first[maxQueryLength];
    qsizetype last[maxQueryLength];
    const qsizetype mm = std::min(m, maxQueryLength);
    {
        qsizetype j = 0;
        for (qsizetype i = 0; i < m; ++i) {
            j = findForward(text, j, n, query[i]);
            if (j == n)
                return std::nullopt;
            if (i < mm)
                first[i] = j;
            ++j;
        }
    }
    if (m > maxQueryLength || n > maxScoredLength) {
        if (positions) {
            for (qsizetype i = 0; i < mm; ++i)
                positions->append(static_cast<int>(first[i]));
        }
        return -static_cast<int>(std::min<qsizetype>(n, INT_MAX / 8));
    }
    {
        qsizetype end = n;
        for (qsizetype i = m - 1; i >= 0; --i) {
            last[i] = findBackward(text, first[i], end, query[i]);
            end = last[i];
        }
    }

    if (!positions) {
        // A ranking wants the score alone, over many texts: the quicker road.
        const int best = sparseScore(query, m, text, bonuses, nameStart, first, last);
        if (best == kNone)
            return std::nullopt;
        return best;
    }

    // D: best score of query[0..i] with query[i] matched at j; B: the bonus
    // a run through j carries on. M: best score of query[0..i] within
    // text[0..j], a gap after the match included. Row i is computed over
    // [first[i], hi(i)]: far enough right that the next row can read it.
    // Every row is kept, with the choices made, to walk the match back.
    const auto hi = [&](qsizetype i) { return i + 1 < m ? last[i + 1] - 1 : last[m - 1]; };
    const std::size_t width = static_cast<std::size_t>(n);
    const auto rows = static_cast<std::size_t>(m);
    thread_local std::vector<int> buffer;
    // Not cleared: every cell read was written first in this call (row i
    // reads row i - 1 only inside the range row i - 1 wrote).
    if (buffer.size() < rows * 3 * width)
        buffer.resize(rows * 3 * width);
    thread_local std::vector<int> fromD;  // M[i][j] came from D[i][fromD]
    thread_local std::vector<char> isRun; // D[i][j] continues a run
    if (fromD.size() < rows * width) {
        fromD.resize(rows * width);
        isRun.resize(rows * width);
    }
    const auto row = [&](qsizetype i) { return static_cast<std::size_t>(i) * 3 * width; };

    for (qsizetype i = 0; i < m; ++i) {
        int *D = buffer.data() + row(i);
        int *M = D + width;
        int *B = M + width;
        const int *Dp = i > 0 ? buffer.data() + row(i - 1) : nullptr;
        const int *Mp = Dp ? Dp + width : nullptr;
        const int *Bp = Mp ? Mp + width : nullptr;
        const bool lastRow = i + 1 == m;
        const int gapOpen = lastRow ? 0 : kGapOpen;
        const int gapExtend = lastRow ? 0 : kGapExtend;
        const char16_t q = query[i];
        const qsizetype lo = first[i];
        const qsizetype top = hi(i);
        int gap = kNone; // best score with j inside a gap after this row's match
        int gapFrom = -1;
        int previousD = kNone;
        for (qsizetype j = lo; j <= top; ++j) {
            if (previousD != kNone && previousD + gapOpen >= (gap == kNone ? kNone : gap + gapExtend)) {
                gap = previousD + gapOpen;
                gapFrom = static_cast<int>(j - 1);
            } else if (gap != kNone) {
                gap += gapExtend;
            }
            int d = kNone;
            int bonus = 0;
            bool run = false;
            if (j <= last[i] && text[j] == q) {
                const int own = bonuses[j];
                const int inName = j >= nameStart ? kInFileName : 0;
                if (i == 0) {
                    d = kMatch + 2 * own + inName;
                    bonus = own;
                } else {
                    const int viaGap = Mp[j - 1] == kNone ? kNone : Mp[j - 1] + kMatch + own + inName;
                    int carried = kNone;
                    int viaRun = kNone;
                    if (Dp[j - 1] != kNone) {
                        carried = own >= kWordStart && own > Bp[j - 1] ? own : std::max({Bp[j - 1], own, kConsecutive});
                        viaRun = Dp[j - 1] + kMatch + carried + inName;
                    }
                    run = viaRun != kNone && viaRun >= viaGap;
                    d = run ? viaRun : viaGap;
                    bonus = run ? carried : own;
                }
            }
            D[j] = d;
            B[j] = bonus;
            previousD = d;
            const bool fromHere = d != kNone && d >= gap;
            M[j] = fromHere ? d : gap;
            const std::size_t at = static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j);
            isRun[at] = run;
            fromD[at] = fromHere ? static_cast<int>(j) : gapFrom;
        }
    }
    const qsizetype end = last[m - 1];
    const int best = buffer[row(m - 1) + width + static_cast<std::size_t>(end)];
    if (best == kNone)
        return std::nullopt;

    QList<int> found(m);
    int j = fromD[static_cast<std::size_t>(m - 1) * width + static_cast<std::size_t>(end)];
    for (qsizetype i = m - 1; i >= 0 && j >= 0; --i) {
        found[i] = j;
        if (i == 0)
            break;
        const std::size_t at = static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j);
        j = isRun[at] ? j - 1 : fromD[static_cast<std::size_t>(i - 1) * width + static_cast<std::size_t>(j - 1)];
    }
    *positions = found;
    return best;
}

QList<int> matchedIndices(const QString &query, const QString &text)
{
    const std::vector<char16_t> q = folded(query);
    const std::vector<char16_t> t = folded(text);
    std::vector<quint8> bonuses(static_cast<std::size_t>(text.size()));
    positionBonuses(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), bonuses.data());
    QList<int> positions;
    if (!scoreFolded(q.data(), query.size(), t.data(), bonuses.data(), text.size(), nameStartOf(text), &positions))
        return {};
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
    if (plain)
        return positions;
    // Positions count characters as shown: map UTF-16 units to graphemes.
    std::vector<int> grapheme(static_cast<std::size_t>(text.size()), 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int index = 0;
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next > start; next = finder.toNextBoundary()) {
        for (qsizetype unit = start; unit < next && unit < text.size(); ++unit)
            grapheme[static_cast<std::size_t>(unit)] = index;
        ++index;
        start = next;
    }
    QList<int> mapped;
    for (int p : positions) {
        const int g = grapheme[static_cast<std::size_t>(p)];
        if (mapped.isEmpty() || mapped.last() != g)
            mapped.append(g);
    }
    return mapped;
}

} // namespace tandro::FuzzyMatcher
