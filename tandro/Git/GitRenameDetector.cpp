/*
 * Pairs vanished paths with new ones in two rounds that share the same records: which destinations
 * are paired, how often a source is used, and the scores. Equal object ids are settled first. What
 * remains is loaded, cut into hashed chunks and scored, and the best candidates of the
 * destinations go into one sorted table from which pairs are taken greedily. Rename or copy is
 * decided only at the end, from the use counts, so both rounds must finish first.
 */
#include "tandro/Git/GitRenameDetector.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace tandro {

namespace {

constexpr quint64 kMaxScore = 60000;
constexpr quint64 kMinimumScore = 30000; // 50 %, git's default
constexpr quint32 kHashBase = 107927;
constexpr int kCandidatesPerDestination = 4;

bool isRegular(quint32 mode)
{
    return (mode & 0170000) == 0100000;
}

// git's test for a file name in common: the same last component.
bool sameBaseName(const QByteArray &source, const QByteArray &destination)
{
    // Walks both paths back from their ends. "a/x.c" and "b/x.c" agree down to the slash. With
    // "x.c" and "dir/x.c" the shorter path runs out, and the last line accepts it because the
    // longer one stands at a slash; "ax.c" and "x.c" fail there.
    qsizetype s = source.size();
    qsizetype d = destination.size();
    while (s && d) {
        const char a = source.at(--s);
        const char b = destination.at(--d);
        if (a != b)
            return false;
        if (a == '/')
            return true;
    }
    return (!s || source.at(s - 1) == '/') && (!d || destination.at(d - 1) == '/');
}

// A file as git measures it for similarity: its size and how many bytes
// each chunk hash stands for, sorted by hash.
struct Measure {
    quint64 size = 0;
    std::vector<std::pair<quint32, quint64>> spans;
};

// Cuts the data into chunks that end at a line feed or after 64 counted bytes and adds up the
// bytes per chunk hash. "ab", a line feed and "cd" give chunks of three and two bytes; a line that
// occurs three times gives one entry of three times its length.
Measure measure(const QByteArray &data)
{
    Measure out;
    out.size = quint64(data.size());
    // A NUL in the first 8000 bytes makes a file binary; a text file's
    // CR before LF does not count.
    const bool isText = std::memchr(data.constData(), 0, size_t(std::min<qsizetype>(data.size(), 8000))) == nullptr;
    // An ordered map, because copiedAmount walks two span lists side by side and needs both
    // ascending by hash.
    std::map<quint32, quint64> counts;
    quint32 accum1 = 0;
    quint32 accum2 = 0;
    quint32 n = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    size_t left = size_t(data.size());
    while (left) {
        const quint32 c = *p++;
        --left;
        // left is tested before the next byte is looked at, so a CR at the very end reads nothing
        // past the data and is counted. A dropped CR is missing from the spans but still part of
        // size.
        if (isText && c == '\r' && left && *p == '\n')
            continue;
        const quint32 old1 = accum1;
        accum1 = (accum1 << 7) ^ (accum2 >> 25);
        accum2 = (accum2 << 7) ^ (old1 >> 25);
        accum1 += c;
        if (++n < 64 && c != '\n')
            continue;
        counts[(accum1 + accum2 * 0x61) % kHashBase] += n;
        n = 0;
        accum1 = accum2 = 0;
    }
    if (n > 0)
        counts[(accum1 + accum2 * 0x61) % kHashBase] += n;
    out.spans.assign(counts.begin(), counts.end());
    return out;
}

// How much of the destination came from the source, in git's units.
quint64 copiedAmount(const Measure &source, const Measure &destination)
{
    // For a hash on both sides only the smaller amount counts: 6 bytes in the source and 4 in the
    // destination add 4. d never moves back, which works only while both lists are sorted.
    quint64 copied = 0;
    auto d = destination.spans.begin();
    for (const auto &[hash, count] : source.spans) {
        while (d != destination.spans.end() && d->first < hash)
            ++d;
        if (d != destination.spans.end() && d->first == hash)
            copied += std::min(count, d->second);
    }
    return copied;
}

struct Score {
    int score = 0;
    int nameScore = 0;
    long destination = -1; // -1: an empty slot
    long source = -1;
};

// git's order of candidate pairs: better scores first, then the same file
// name, empty best last.
int compareScores(const Score &a, const Score &b)
{
    // Negative when a goes first, positive when b does, 0 for a tie.
    if (a.destination < 0)
        return b.destination >= 0 ? 1 : 0;
    if (b.destination < 0)
        return -1;
    if (a.score == b.score)
        return b.nameScore - a.nameScore;
    return b.score - a.score;
}

// best points to the slots of one destination. The slot that sorts last gives way if the candidate
// sorts before it; empty slots sort last and so fill up first. On a tie the earlier candidate
// stays.
void keepIfBetter(Score *best, const Score &candidate)
{
    int worst = 0;
    for (int i = 1; i < kCandidatesPerDestination; ++i) {
        if (compareScores(best[i], best[worst]) > 0)
            worst = i;
    }
    if (compareScores(best[worst], candidate) > 0)
        best[worst] = candidate;
}

bool readBool(git_config *config, const char *name, bool &value)
{
    int raw = 0;
    if (git_config_get_bool(&raw, config, name) != 0)
        return false;
    value = raw != 0;
    return true;
}

std::optional<GitRenameDetector::Mode> readMode(git_config *config, const char *name)
{
    git_buf buffer{};
    if (git_config_get_string_buf(&buffer, config, name) != 0)
        return std::nullopt;
    const QByteArray text = QByteArray(buffer.ptr ? buffer.ptr : "").toLower();
    git_buf_dispose(&buffer);
    // The copy words are tested first because they are no booleans and readBool would reject them.
    // A value that is neither gives none, and readSettings goes on to the next key.
    if (text == "copies" || text == "copy")
        return GitRenameDetector::Mode::copies;
    bool on = true;
    if (!readBool(config, name, on))
        return std::nullopt;
    return on ? GitRenameDetector::Mode::renames : GitRenameDetector::Mode::off;
}

} // namespace

GitRenameDetector::Settings GitRenameDetector::readSettings(git_config *config)
{
    Settings settings;
    if (const auto mode = readMode(config, "status.renames"))
        settings.mode = *mode;
    else if (const auto fallback = readMode(config, "diff.renames"))
        settings.mode = *fallback;
    // The first key that reads as an integer wins. A negative value becomes 0, which detect takes
    // as no limit.
    int32_t limit = 0;
    if (git_config_get_int32(&limit, config, "status.renamelimit") == 0 ||
        git_config_get_int32(&limit, config, "diff.renamelimit") == 0)
        settings.limit = std::max(limit, 0);
    return settings;
}

std::vector<GitRenameDetector::Pair>
GitRenameDetector::detect(const Settings &settings, const std::vector<File> &sources, const std::vector<bool> &kept,
                          const std::vector<File> &destinations, const ContentLoader &content)
{
    std::vector<Pair> pairs;
    if (settings.mode == Mode::off || sources.empty() || destinations.empty())
        return pairs;
    const bool copies = settings.mode == Mode::copies;
    // How often each source is used; a kept source counts itself.
    std::vector<int> used(sources.size(), 0);
    // kept may be shorter than sources; the rest count as not kept. Without copy detection a kept
    // source is never paired, since both rounds then pass over used sources.
    for (size_t s = 0; s < sources.size(); ++s)
        used[s] = s < kept.size() && kept[s] ? 1 : 0;
    std::vector<bool> paired(destinations.size(), false);
    std::vector<std::pair<size_t, size_t>> recorded; // (destination, source)
    std::vector<int> scores(destinations.size(), 0);
    const auto record = [&](size_t destination, size_t source, int score) {
        paired[destination] = true;
        scores[destination] = score;
        recorded.emplace_back(destination, source);
        ++used[source];
    };

    // Identical contents.
    std::unordered_map<std::string, std::vector<size_t>> byId;
    // Sources go in by ascending index, which lets the first of several equals win below.
    for (size_t s = 0; s < sources.size(); ++s) {
        if (sources[s].id)
            byId[std::string(reinterpret_cast<const char *>(sources[s].id->id), GIT_OID_RAWSZ)].push_back(s);
    }
    for (size_t d = 0; d < destinations.size(); ++d) {
        const File &target = destinations[d];
        if (!target.id)
            continue;
        const auto found = byId.find(std::string(reinterpret_cast<const char *>(target.id->id), GIT_OID_RAWSZ));
        if (found == byId.end())
            continue;
        long best = -1;
        int bestScore = -1;
        // Counts down over the sources actually scored, not those skipped for their mode or use.
        // After 100 the best so far is taken.
        int alternatives = 100;
        for (size_t s : found->second) {
            const File &source = sources[s];
            // Two regular files may differ in permissions, 0100644 against 0100755. As soon as one
            // is something else, such as a link, the modes must be equal.
            if ((!isRegular(source.mode) || !isRegular(target.mode)) && source.mode != target.mode)
                continue;
            int score = used[s] ? 0 : 1;
            if (used[s] && !copies)
                continue;
            score += sameBaseName(source.path, target.path) ? 1 : 0;
            // Strictly greater, so a tie keeps the earlier source. A score of 2 means unused and
            // of the same name, which nothing can beat.
            if (score > bestScore) {
                best = long(s);
                bestScore = score;
                if (score == 2)
                    break;
            }
            if (!--alternatives)
                break;
        }
        if (best >= 0)
            record(d, size_t(best), int(kMaxScore));
    }

    // Similar contents, unless there are too many candidates.
    std::vector<size_t> available;
    for (size_t s = 0; s < sources.size(); ++s) {
        if (copies || !used[s])
            available.push_back(s);
    }
    std::vector<size_t> remaining;
    for (size_t d = 0; d < destinations.size(); ++d) {
        if (!paired[d])
            remaining.push_back(d);
    }
    const quint64 limit = quint64(settings.limit);
    // With a limit of 1000, 2000 destinations against 500 sources are just allowed, against 501
    // they are not. The 64-bit products have room for the square of any int limit.
    const bool tooMany = limit > 0 && quint64(remaining.size()) * quint64(available.size()) > limit * limit;
    if (!remaining.empty() && !available.empty() && !tooMany) {
        // Both vectors have their full size from the start, so the pointers that measured hands
        // out stay valid while other files are loaded.
        std::vector<std::optional<Measure>> sourceMeasures(sources.size());
        std::vector<std::optional<Measure>> destinationMeasures(destinations.size());
        const auto measured = [&](bool isSource, size_t index) -> const Measure * {
            std::optional<Measure> &slot = isSource ? sourceMeasures[index] : destinationMeasures[index];
            if (!slot) {
                const std::optional<QByteArray> data = content(isSource, index);
                if (!data)
                    return nullptr;
                slot = measure(*data);
            }
            return &*slot;
        };
        std::vector<Score> matrix(remaining.size() * kCandidatesPerDestination);
        for (size_t r = 0; r < remaining.size(); ++r) {
            const size_t d = remaining[r];
            Score *best = &matrix[r * kCandidatesPerDestination];
            for (size_t s : available) {
                Score candidate;
                candidate.destination = long(d);
                candidate.source = long(s);
                candidate.nameScore = sameBaseName(sources[s].path, destinations[d].path) ? 1 : 0;
                // Only regular files are compared; a link or submodule is
                // paired only when identical.
                if (isRegular(sources[s].mode) && isRegular(destinations[d].mode)) {
                    const Measure *source = measured(true, s);
                    const Measure *destination = measured(false, d);
                    if (source && destination) {
                        // Sizes 100 and 50 just pass the test below, with 3000000 on both sides;
                        // 100 and 49 do not. Asking for a non-empty destination also keeps larger
                        // from being zero in the division. 80 shared bytes of 100 score 48000.
                        const quint64 larger = std::max(source->size, destination->size);
                        const quint64 smaller = std::min(source->size, destination->size);
                        // No pair where the size changes too much to reach
                        // the minimum score.
                        if (larger * (kMaxScore - kMinimumScore) >= (larger - smaller) * kMaxScore && destination->size)
                            candidate.score = int(copiedAmount(*source, *destination) * kMaxScore / larger);
                    }
                }
                keepIfBetter(best, candidate);
            }
        }
        std::stable_sort(matrix.begin(), matrix.end(),
                         [](const Score &a, const Score &b) { return compareScores(a, b) < 0; });
        // The first pass gives a source away once at most. The second, for copies only, lets
        // destinations still unpaired share a used source.
        for (bool allowUsed : {false, true}) {
            if (allowUsed && !copies)
                break;
            for (const Score &candidate : matrix) {
                // The table is sorted with empty slots last, so nothing after this entry can
                // qualify.
                if (candidate.destination < 0 || quint64(candidate.score) < kMinimumScore)
                    break;
                if (paired[size_t(candidate.destination)])
                    continue;
                if (!allowUsed && used[size_t(candidate.source)])
                    continue;
                record(size_t(candidate.destination), size_t(candidate.source), candidate.score);
            }
        }
    }

    // In path order of the destinations, a source used more than once (or
    // kept) is copied to all but its last destination.
    std::sort(recorded.begin(), recorded.end());
    for (const auto &[destination, source] : recorded) {
        // A source paired twice and not kept counts 2: the first destination leaves 1 and is a
        // copy, the second leaves 0 and is the rename. A kept source starts one higher and never
        // gets down to 0 here.
        const bool copied = --used[source] > 0;
        pairs.push_back({source, destination, int(quint64(scores[destination]) * 100 / kMaxScore), copied});
    }
    return pairs;
}

} // namespace tandro
