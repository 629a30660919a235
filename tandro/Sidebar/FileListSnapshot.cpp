/*
 * Presents a shared row list through a filter without copying the rows that stay visible. The make
 * function tests each row, adds the ancestors of passing rows, and records the outcome as a list
 * of kept positions, a mask of true matches and a few replaced folder rows. Lookups and navigation
 * then work on visible positions, with at() putting the replacements in. Consecutive snapshots of
 * the same row vector share folded names and, when the filter narrows, test only the rows that
 * passed before.
 */
#include "tandro/Sidebar/FileListSnapshot.h"

#include "tandro/Sidebar/FileListFilter.h"

#include <QSet>

#include <algorithm>

namespace tandro {

// Both pointers start at one empty vector, so filtered() has something to return. Members
// initialise in declaration order, so m_rows has to be declared before m_filtered.
FileListSnapshot::FileListSnapshot() : m_rows(std::make_shared<const std::vector<FileListEntry>>()), m_filtered(m_rows)
{}

// Builds a snapshot from lists already worked out elsewhere. It sets no m_inputs, so make() never
// reuses anything from it.
FileListSnapshot::FileListSnapshot(std::vector<FileListEntry> visible, std::vector<FileListEntry> filtered)
{
    QSet<QString> matching;
    matching.reserve(qsizetype(filtered.size()));
    for (const FileListEntry &row : filtered)
        matching.insert(row.url);
    // The mask has to be complete before visible is moved from below. Rows are matched by url, so
    // rows with equal urls are marked alike.
    auto mask = std::make_shared<std::vector<bool>>(visible.size());
    for (size_t i = 0; i < visible.size(); ++i)
        (*mask)[i] = matching.contains(visible[i].url);
    m_matching = std::move(mask);
    m_rows = std::make_shared<const std::vector<FileListEntry>>(std::move(visible));
    m_filtered = std::make_shared<const std::vector<FileListEntry>>(std::move(filtered));
}

FileListSnapshot FileListSnapshot::make(std::shared_ptr<const std::vector<FileListEntry>> rows,
                                        const FileListFilter &filter, const QString &folder,
                                        const FileListSnapshot *previous)
{
    FileListSnapshot snapshot;
    snapshot.m_rows = std::move(rows);
    snapshot.m_inputs = std::make_shared<const Inputs>(Inputs{filter, folder});
    const std::vector<FileListEntry> &all = *snapshot.m_rows;
    // For the same listing the names folded for it hold, and when the filter
    // only narrows, a row the last filter turned away stays away.
    const bool sameRows = previous && previous->m_rows == snapshot.m_rows && previous->m_inputs;
    if (sameRows)
        snapshot.m_names = previous->m_names;
    const FileListFilter::Matcher matcher(filter, folder);
    // This path leaves m_passed null, so the next snapshot finds no candidates and tests every
    // row. Disclosures are still resolved, since an expanded folder may have no children even
    // without a filter.
    if (matcher.passesEverything()) {
        snapshot.m_filtered = snapshot.m_rows;
        snapshot.m_resolved = snapshot.resolvedDisclosures();
        return snapshot;
    }

    const std::vector<bool> *candidates = nullptr;
    // After "re" matched 40 of 1,000 names, "rea" needs to test only those 40. The mask used is
    // m_passed, so ancestors kept merely for context are not candidates; they failed the earlier
    // filter themselves.
    if (sameRows && previous->m_inputs->folder == folder && FileListFilter::narrows(previous->m_inputs->filter, filter))
        candidates = previous->m_passed.get();
    auto passed = std::make_shared<std::vector<bool>>(all.size());
    // Fills m_names as well when no folded names were carried over, so the next snapshot can reuse
    // them.
    const size_t passing = matcher.markPassing(all, candidates, snapshot.m_names, *passed);
    const bool nested = std::any_of(all.begin(), all.end(), [](const FileListEntry &row) { return row.depth >= 1; });
    // The ancestors of a passing row: the last row seen at each smaller depth,
    // since a folder always comes before its children.
    std::vector<bool> kept = *passed;
    size_t keeping = passing;
    if (nested && passing != all.size()) {
        // Take src at depth 0, lib at 1 and a.txt at 2, with only a.txt passing. The table reads
        // 0, 1, 2 when a.txt is reached, the walk keeps lib and then src, and keeping goes from 1
        // to 3. Entries left from an earlier branch do no harm as long as depth rises by at most
        // one per row, because the smaller depths have then been overwritten on the way down.
        std::vector<size_t> lastAtDepth;
        for (size_t i = 0; i < all.size(); ++i) {
            const size_t depth = size_t(std::max(all[i].depth, 0));
            // The largest size_t marks a depth at which no row has been seen yet.
            if (lastAtDepth.size() <= depth)
                lastAtDepth.resize(depth + 1, size_t(-1));
            lastAtDepth[depth] = i;
            if (!(*passed)[i] || depth == 0)
                continue;
            for (size_t d = depth; d-- > 0;) {
                const size_t ancestor = lastAtDepth[d];
                if (ancestor == size_t(-1) || kept[ancestor])
                    break; // kept already, and so are its own ancestors
                kept[ancestor] = true;
                ++keeping;
            }
        }
    }
    // m_index stays null when every row is kept; otherwise it holds the kept rows' positions in
    // m_rows, in ascending order.
    if (keeping != all.size()) {
        auto index = std::make_shared<std::vector<quint32>>();
        index->reserve(keeping);
        for (size_t i = 0; i < all.size(); ++i) {
            if (kept[i])
                index->push_back(quint32(i));
        }
        snapshot.m_index = std::move(index);
    }
    // Needed only when some visible rows are mere ancestors. It has one flag per visible row, not
    // per listed row: false, false, true for src, lib and a.txt above.
    if (keeping != passing) {
        auto matching = std::make_shared<std::vector<bool>>();
        matching->reserve(keeping);
        for (size_t i = 0; i < all.size(); ++i) {
            if (kept[i])
                matching->push_back((*passed)[i]);
        }
        snapshot.m_matching = std::move(matching);
    }
    if (passing == all.size())
        snapshot.m_filtered = snapshot.m_rows;
    else
        snapshot.m_filtered.reset();
    snapshot.m_passed = std::move(passed);
    // Has to come after m_index is set, because it looks for children among the visible rows only.
    snapshot.m_resolved = snapshot.resolvedDisclosures();
    return snapshot;
}

void FileListSnapshot::foldNames()
{
    if (!m_names)
        m_names = FileListFilter::FoldedNames::of(*m_rows);
}

// Returns replacement rows paired with their visible positions, or null when there are none. A
// folder that passes by name while none of its children do is one case: it is marked as expanded
// but empty. The shared rows stay untouched, as other snapshots may use them.
std::shared_ptr<const FileListSnapshot::Resolved> FileListSnapshot::resolvedDisclosures() const
{
    // As SidebarDisclosureResolver does, over the visible positions.
    std::shared_ptr<Resolved> resolved;
    const size_t count = size();
    for (size_t i = 0; i < count; ++i) {
        const FileListEntry &row = baseAt(i);
        if (!row.disclosure || row.disclosure->kind() != SidebarDisclosureState::Case::expanded)
            continue;
        bool hasChild = false;
        for (size_t j = i + 1; j < count; ++j) {
            const int depth = baseAt(j).depth;
            if (depth <= row.depth)
                break;
            if (depth == row.depth + 1) {
                hasChild = true;
                break;
            }
        }
        if (hasChild)
            continue;
        if (!resolved)
            resolved = std::make_shared<Resolved>();
        FileListEntry marked = row;
        marked.disclosure = SidebarDisclosureState::expandedEmpty(true);
        // Positions are appended in ascending order, which the binary search in at() depends on.
        resolved->emplace_back(i, std::move(marked));
    }
    return resolved;
}

const FileListEntry &FileListSnapshot::at(size_t index) const
{
    if (m_resolved) {
        const auto found = std::lower_bound(m_resolved->begin(), m_resolved->end(), index,
                                            [](const auto &item, size_t at) { return item.first < at; });
        if (found != m_resolved->end() && found->first == index)
            return found->second;
    }
    return baseAt(index);
}

// Goes through at(), so the copies carry the resolved disclosures, whereas filtered() copies rows
// as they were listed.
std::vector<FileListEntry> FileListSnapshot::visible() const
{
    std::vector<FileListEntry> rows;
    rows.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        rows.push_back(at(i));
    return rows;
}

// Compares pointers only, so two snapshots computed separately may differ here and still show the
// same rows. showsSameRowsAs compares the positions themselves.
bool FileListSnapshot::sharesRowsWith(const FileListSnapshot &other) const
{
    return m_rows == other.m_rows && m_index == other.m_index && m_resolved == other.m_resolved &&
           m_matching == other.m_matching;
}

bool FileListSnapshot::showsSameRowsAs(const FileListSnapshot &other) const
{
    if (m_rows != other.m_rows)
        return false;
    // The disclosures the filter resolved follow from the visible rows alone.
    if (m_index == other.m_index)
        return true;
    // In snapshots from make(), one null index means all rows against fewer, so the two differ.
    return m_index && other.m_index && *m_index == *other.m_index;
}

const std::vector<FileListEntry> &FileListSnapshot::filtered() const
{
    if (!m_filtered) {
        auto rows = std::make_shared<std::vector<FileListEntry>>();
        // Without a mask the loop ends at once and the result is empty. The result is cached, so
        // later calls return the same vector.
        for (size_t i = 0; m_passed && i < m_rows->size(); ++i) {
            if ((*m_passed)[i])
                rows->push_back((*m_rows)[i]);
        }
        m_filtered = std::move(rows);
    }
    return *m_filtered;
}

// Prefers a row that matches by itself over a folder kept for its children. If no row matches, the
// first visible row is used; an empty list gives none.
std::optional<FileListEntry> FileListSnapshot::firstSelectable() const
{
    for (size_t i = 0; i < size(); ++i) {
        if (isMatchingAt(i))
            return at(i);
    }
    if (size() == 0)
        return std::nullopt;
    return at(0);
}

std::optional<FileListEntry> FileListSnapshot::lastSelectable() const
{
    // Testing before decrementing lets the unsigned counter stop after row 0 without wrapping.
    for (size_t i = size(); i-- > 0;) {
        if (isMatchingAt(i))
            return at(i);
    }
    if (size() == 0)
        return std::nullopt;
    return at(size() - 1);
}

// A linear search over visible positions, so a url that the filter hides counts as not found. The
// navigation methods below then treat it like no selection.
std::optional<qsizetype> FileListSnapshot::index(const std::optional<QString> &url) const
{
    if (!url)
        return std::nullopt;
    // Resolving a disclosure never changes a url.
    for (size_t i = 0; i < size(); ++i) {
        if (baseAt(i).url == *url)
            return qsizetype(i);
    }
    return std::nullopt;
}

std::optional<FileListEntry> FileListSnapshot::entry(const std::optional<QString> &url) const
{
    const auto found = index(url);
    if (!found)
        return std::nullopt;
    return at(size_t(*found));
}

// An unknown url enters the list from the end, while the first row has nothing before it. next()
// mirrors this from the other side.
std::optional<FileListEntry> FileListSnapshot::previous(const std::optional<QString> &url) const
{
    const auto found = index(url);
    if (!found)
        return lastSelectable();
    if (*found == 0)
        return std::nullopt;
    return at(size_t(*found - 1));
}

std::optional<FileListEntry> FileListSnapshot::next(const std::optional<QString> &url) const
{
    const auto found = index(url);
    if (!found)
        return firstSelectable();
    if (size_t(*found) + 1 >= size())
        return std::nullopt;
    return at(size_t(*found + 1));
}

// The direction must be 1 or -1, as nextFile and previousFile pass. For src, a.txt and b.txt with
// no url, going forward starts at the folder src and steps on to a.txt, while going back returns
// b.txt directly.
std::optional<FileListEntry> FileListSnapshot::stepFile(const std::optional<QString> &url, int direction) const
{
    std::optional<qsizetype> found = index(url);
    if (!found) {
        const auto start = direction > 0 ? firstSelectable() : lastSelectable();
        if (!start)
            return std::nullopt;
        if (!start->isFolder())
            return start;
        found = index(start->url);
    }
    // Folders are stepped over; the walk ends at either end, never wraps.
    qsizetype i = *found;
    while (true) {
        i += direction;
        if (i < 0 || i >= qsizetype(size()))
            return std::nullopt;
        if (!baseAt(size_t(i)).isFolder())
            return at(size_t(i));
    }
}

std::optional<FileListEntry> FileListSnapshot::nextFile(const std::optional<QString> &url) const
{
    return stepFile(url, 1);
}

std::optional<FileListEntry> FileListSnapshot::previousFile(const std::optional<QString> &url) const
{
    return stepFile(url, -1);
}

std::optional<FileListEntry> FileListSnapshot::parent(const QString &url) const
{
    const auto found = index(url);
    if (!found)
        return std::nullopt;
    const int depth = baseAt(size_t(*found)).depth;
    if (depth < 1)
        return std::nullopt;
    // The nearest earlier row with a smaller depth is the parent, because folders precede their
    // children and make() keeps the ancestors of each passing row.
    for (qsizetype i = *found - 1; i >= 0; --i) {
        if (baseAt(size_t(i)).depth < depth)
            return at(size_t(i));
    }
    return std::nullopt;
}

namespace SidebarDisclosureResolver {

// Applies the rule of resolvedDisclosures to a plain vector, so the two must change together. Only
// disclosures are rewritten, never depths, so marking one row cannot affect the test of a later
// one. Returns whether any row was marked.
bool resolveInPlace(std::vector<FileListEntry> &rows)
{
    bool changed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        FileListEntry &row = rows[i];
        if (!row.disclosure || row.disclosure->kind() != SidebarDisclosureState::Case::expanded)
            continue;
        bool hasChild = false;
        for (size_t j = i + 1; j < rows.size() && rows[j].depth > row.depth; ++j) {
            if (rows[j].depth == row.depth + 1) {
                hasChild = true;
                break;
            }
        }
        if (!hasChild) {
            row.disclosure = SidebarDisclosureState::expandedEmpty(true);
            changed = true;
        }
    }
    return changed;
}

std::vector<FileListEntry> resolving(std::vector<FileListEntry> rows)
{
    resolveInPlace(rows);
    return rows;
}

} // namespace SidebarDisclosureResolver

} // namespace tandro
