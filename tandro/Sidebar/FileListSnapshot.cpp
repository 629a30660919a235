#include "tandro/Sidebar/FileListSnapshot.h"

#include "tandro/Sidebar/FileListFilter.h"

#include <QSet>

namespace tandro {

FileListSnapshot::FileListSnapshot()
    : m_visible(std::make_shared<const std::vector<FileListEntry>>()), m_filtered(m_visible)
{}

FileListSnapshot::FileListSnapshot(std::vector<FileListEntry> visible, std::vector<FileListEntry> filtered)
{
    QSet<QString> matching;
    matching.reserve(qsizetype(filtered.size()));
    for (const FileListEntry &row : filtered)
        matching.insert(row.url);
    auto mask = std::make_shared<std::vector<bool>>(visible.size());
    for (size_t i = 0; i < visible.size(); ++i)
        (*mask)[i] = matching.contains(visible[i].url);
    m_matching = std::move(mask);
    m_visible = std::make_shared<const std::vector<FileListEntry>>(std::move(visible));
    m_filtered = std::make_shared<const std::vector<FileListEntry>>(std::move(filtered));
}

FileListSnapshot FileListSnapshot::make(std::shared_ptr<const std::vector<FileListEntry>> rows,
                                        const FileListFilter &filter, const QString &folder)
{
    FileListSnapshot snapshot;
    const std::vector<FileListEntry> &all = *rows;
    const FileListFilter::Matcher matcher(filter, folder);
    if (matcher.passesEverything()) {
        snapshot.m_filtered = rows;
        std::vector<FileListEntry> resolved;
        // Unfiltered rows rarely need it; copy only when they do.
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].disclosure && all[i].disclosure->kind() == SidebarDisclosureState::Case::expanded &&
                (i + 1 >= all.size() || all[i + 1].depth <= all[i].depth)) {
                resolved = all;
                SidebarDisclosureResolver::resolveInPlace(resolved);
                break;
            }
        }
        snapshot.m_visible =
            resolved.empty() ? rows : std::make_shared<const std::vector<FileListEntry>>(std::move(resolved));
        return snapshot;
    }

    std::vector<bool> passed(all.size());
    size_t passing = 0;
    bool nested = false;
    for (size_t i = 0; i < all.size(); ++i) {
        nested = nested || all[i].depth >= 1;
        if (matcher.passes(all[i])) {
            passed[i] = true;
            ++passing;
        }
    }
    // The ancestors of a passing row: the last row seen at each smaller depth,
    // since a folder always comes before its children.
    std::vector<bool> kept = passed;
    if (nested && passing != all.size()) {
        std::vector<size_t> lastAtDepth;
        for (size_t i = 0; i < all.size(); ++i) {
            const size_t depth = size_t(std::max(all[i].depth, 0));
            if (lastAtDepth.size() <= depth)
                lastAtDepth.resize(depth + 1, size_t(-1));
            lastAtDepth[depth] = i;
            if (!passed[i] || depth == 0)
                continue;
            for (size_t d = depth; d-- > 0;) {
                const size_t ancestor = lastAtDepth[d];
                if (ancestor == size_t(-1) || kept[ancestor])
                    break; // kept already, and so are its own ancestors
                kept[ancestor] = true;
            }
        }
    }
    std::vector<FileListEntry> visible;
    auto matching = std::make_shared<std::vector<bool>>();
    visible.reserve(passing);
    for (size_t i = 0; i < all.size(); ++i) {
        if (kept[i]) {
            visible.push_back(all[i]);
            matching->push_back(passed[i]);
        }
    }
    SidebarDisclosureResolver::resolveInPlace(visible);
    snapshot.m_visible = std::make_shared<const std::vector<FileListEntry>>(std::move(visible));
    snapshot.m_filtered.reset();
    snapshot.m_all = std::move(rows);
    snapshot.m_passed = std::make_shared<const std::vector<bool>>(std::move(passed));
    snapshot.m_matching = std::move(matching);
    return snapshot;
}

const std::vector<FileListEntry> &FileListSnapshot::filtered() const
{
    if (!m_filtered) {
        auto rows = std::make_shared<std::vector<FileListEntry>>();
        for (size_t i = 0; m_all && i < m_all->size(); ++i) {
            if ((*m_passed)[i])
                rows->push_back((*m_all)[i]);
        }
        m_filtered = std::move(rows);
    }
    return *m_filtered;
}

bool FileListSnapshot::isMatching(const QString &url) const
{
    const auto at = index(url);
    return at && isMatchingAt(size_t(*at));
}

std::optional<FileListEntry> FileListSnapshot::firstSelectable() const
{
    const std::vector<FileListEntry> &rows = *m_visible;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (isMatchingAt(i))
            return rows[i];
    }
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<FileListEntry> FileListSnapshot::lastSelectable() const
{
    const std::vector<FileListEntry> &rows = *m_visible;
    for (size_t i = rows.size(); i-- > 0;) {
        if (isMatchingAt(i))
            return rows[i];
    }
    if (rows.empty())
        return std::nullopt;
    return rows.back();
}

std::optional<qsizetype> FileListSnapshot::index(const std::optional<QString> &url) const
{
    if (!url)
        return std::nullopt;
    const std::vector<FileListEntry> &rows = *m_visible;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].url == *url)
            return qsizetype(i);
    }
    return std::nullopt;
}

std::optional<FileListEntry> FileListSnapshot::entry(const std::optional<QString> &url) const
{
    const auto at = index(url);
    if (!at)
        return std::nullopt;
    return (*m_visible)[size_t(*at)];
}

std::optional<FileListEntry> FileListSnapshot::previous(const std::optional<QString> &url) const
{
    const auto at = index(url);
    if (!at)
        return lastSelectable();
    if (*at == 0)
        return std::nullopt;
    return (*m_visible)[size_t(*at - 1)];
}

std::optional<FileListEntry> FileListSnapshot::next(const std::optional<QString> &url) const
{
    const auto at = index(url);
    if (!at)
        return firstSelectable();
    if (size_t(*at) + 1 >= m_visible->size())
        return std::nullopt;
    return (*m_visible)[size_t(*at + 1)];
}

std::optional<FileListEntry> FileListSnapshot::stepFile(const std::optional<QString> &url, int direction) const
{
    const std::vector<FileListEntry> &rows = *m_visible;
    std::optional<qsizetype> at = index(url);
    if (!at) {
        const auto start = direction > 0 ? firstSelectable() : lastSelectable();
        if (!start)
            return std::nullopt;
        if (!start->isFolder())
            return start;
        at = index(start->url);
    }
    // Folders are stepped over; the walk ends at either end, never wraps.
    qsizetype i = *at;
    while (true) {
        i += direction;
        if (i < 0 || i >= qsizetype(rows.size()))
            return std::nullopt;
        if (!rows[size_t(i)].isFolder())
            return rows[size_t(i)];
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
    const std::vector<FileListEntry> &rows = *m_visible;
    const auto at = index(url);
    if (!at)
        return std::nullopt;
    const int depth = rows[size_t(*at)].depth;
    if (depth < 1)
        return std::nullopt;
    for (qsizetype i = *at - 1; i >= 0; --i) {
        if (rows[size_t(i)].depth < depth)
            return rows[size_t(i)];
    }
    return std::nullopt;
}

namespace SidebarTreeFilter {

std::vector<FileListEntry> keepingAncestors(const std::vector<FileListEntry> &filtered,
                                            const std::vector<FileListEntry> &all)
{
    if (filtered.size() == all.size())
        return filtered;
    bool nested = false;
    for (const FileListEntry &row : all) {
        if (row.depth >= 1) {
            nested = true;
            break;
        }
    }
    if (!nested)
        return filtered;
    QSet<QString> matching;
    matching.reserve(qsizetype(filtered.size()));
    for (const FileListEntry &row : filtered)
        matching.insert(row.url);
    QSet<QString> keep = matching;
    std::vector<const QString *> lastAtDepth;
    for (const FileListEntry &row : all) {
        const size_t depth = size_t(std::max(row.depth, 0));
        if (lastAtDepth.size() <= depth)
            lastAtDepth.resize(depth + 1, nullptr);
        lastAtDepth[depth] = &row.url;
        if (row.depth >= 1 && matching.contains(row.url)) {
            for (size_t d = 0; d < depth; ++d) {
                if (lastAtDepth[d])
                    keep.insert(*lastAtDepth[d]);
            }
        }
    }
    if (keep.size() <= matching.size())
        return filtered;
    std::vector<FileListEntry> out;
    out.reserve(size_t(keep.size()));
    for (const FileListEntry &row : all) {
        if (keep.contains(row.url))
            out.push_back(row);
    }
    return out;
}

} // namespace SidebarTreeFilter

namespace SidebarDisclosureResolver {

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
