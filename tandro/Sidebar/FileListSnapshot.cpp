#include "tandro/Sidebar/FileListSnapshot.h"

#include <QHash>

namespace tandro {

FileListSnapshot::FileListSnapshot(std::vector<FileListEntry> visible, std::vector<FileListEntry> filtered)
    : m_visible(std::move(visible)), m_filtered(std::move(filtered))
{
    m_matching.reserve(qsizetype(m_filtered.size()));
    for (const FileListEntry &row : m_filtered)
        m_matching.insert(row.url);
}

std::optional<FileListEntry> FileListSnapshot::firstSelectable() const
{
    for (const FileListEntry &row : m_visible) {
        if (m_matching.contains(row.url))
            return row;
    }
    if (m_visible.empty())
        return std::nullopt;
    return m_visible.front();
}

std::optional<FileListEntry> FileListSnapshot::lastSelectable() const
{
    for (auto it = m_visible.rbegin(); it != m_visible.rend(); ++it) {
        if (m_matching.contains(it->url))
            return *it;
    }
    if (m_visible.empty())
        return std::nullopt;
    return m_visible.back();
}

std::optional<qsizetype> FileListSnapshot::index(const std::optional<QString> &url) const
{
    if (!url)
        return std::nullopt;
    for (size_t i = 0; i < m_visible.size(); ++i) {
        if (m_visible[i].url == *url)
            return qsizetype(i);
    }
    return std::nullopt;
}

std::optional<FileListEntry> FileListSnapshot::entry(const std::optional<QString> &url) const
{
    const auto at = index(url);
    if (!at)
        return std::nullopt;
    return m_visible[size_t(*at)];
}

std::optional<FileListEntry> FileListSnapshot::previous(const std::optional<QString> &url) const
{
    const auto at = index(url);
    if (!at)
        return lastSelectable();
    if (*at == 0)
        return std::nullopt;
    return m_visible[size_t(*at - 1)];
}

std::optional<FileListEntry> FileListSnapshot::next(const std::optional<QString> &url) const
{
    const auto at = index(url);
    if (!at)
        return firstSelectable();
    if (size_t(*at) + 1 >= m_visible.size())
        return std::nullopt;
    return m_visible[size_t(*at + 1)];
}

std::optional<FileListEntry> FileListSnapshot::stepFile(const std::optional<QString> &url, int direction) const
{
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
        if (i < 0 || i >= qsizetype(m_visible.size()))
            return std::nullopt;
        if (!m_visible[size_t(i)].isFolder())
            return m_visible[size_t(i)];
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
    const auto at = index(url);
    if (!at)
        return std::nullopt;
    const int depth = m_visible[size_t(*at)].depth;
    if (depth < 1)
        return std::nullopt;
    for (qsizetype i = *at - 1; i >= 0; --i) {
        if (m_visible[size_t(i)].depth < depth)
            return m_visible[size_t(i)];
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

std::vector<FileListEntry> resolving(std::vector<FileListEntry> rows)
{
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
        if (!hasChild)
            row.disclosure = SidebarDisclosureState::expandedEmpty(true);
    }
    return rows;
}

} // namespace SidebarDisclosureResolver

} // namespace tandro
