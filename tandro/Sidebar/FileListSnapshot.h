#pragma once

#include "tandro/Sidebar/FileListEntry.h"

#include <QSet>

#include <optional>
#include <vector>

namespace tandro {

// The rows a sidebar shows at one moment and the navigation questions asked
// of them. Lookups compare urls exactly, not path keys.
class FileListSnapshot {
public:
    FileListSnapshot() = default;
    FileListSnapshot(std::vector<FileListEntry> visible, std::vector<FileListEntry> filtered);

    // Filtered rows, their ancestors kept for context, disclosure resolved.
    const std::vector<FileListEntry> &visible() const { return m_visible; }
    // The rows that passed the filter.
    const std::vector<FileListEntry> &filtered() const { return m_filtered; }
    bool isMatching(const QString &url) const { return m_matching.contains(url); }

    std::optional<FileListEntry> firstSelectable() const;
    std::optional<FileListEntry> lastSelectable() const;
    std::optional<FileListEntry> previous(const std::optional<QString> &url) const;
    std::optional<FileListEntry> next(const std::optional<QString> &url) const;
    std::optional<FileListEntry> nextFile(const std::optional<QString> &url) const;
    std::optional<FileListEntry> previousFile(const std::optional<QString> &url) const;
    std::optional<FileListEntry> parent(const QString &url) const;
    std::optional<FileListEntry> entry(const std::optional<QString> &url) const;
    std::optional<qsizetype> index(const std::optional<QString> &url) const;

private:
    std::optional<FileListEntry> stepFile(const std::optional<QString> &url, int direction) const;

    std::vector<FileListEntry> m_visible;
    std::vector<FileListEntry> m_filtered;
    QSet<QString> m_matching;
};

namespace SidebarTreeFilter {
// The full rows that passed the filter or lead to one that did.
std::vector<FileListEntry> keepingAncestors(const std::vector<FileListEntry> &filtered,
                                            const std::vector<FileListEntry> &all);
} // namespace SidebarTreeFilter

namespace SidebarDisclosureResolver {
// Marks expanded folders left without a child row as emptied by the filter.
std::vector<FileListEntry> resolving(std::vector<FileListEntry> rows);
} // namespace SidebarDisclosureResolver

} // namespace tandro
