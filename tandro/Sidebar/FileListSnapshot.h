#pragma once

#include "tandro/Sidebar/FileListEntry.h"

#include <memory>
#include <optional>
#include <vector>

namespace tandro {

struct FileListFilter;

// The rows a sidebar shows at one moment and the navigation questions asked
// of them. Lookups compare urls exactly, not path keys. A snapshot is a value
// that shares its row lists, so copying it is cheap.
class FileListSnapshot {
public:
    FileListSnapshot();
    // Every visible row whose url is among the filtered ones is matching.
    FileListSnapshot(std::vector<FileListEntry> visible, std::vector<FileListEntry> filtered);
    // Filters `rows`, keeps the ancestors of what passed and resolves the
    // disclosure of folders the filter emptied, in a few passes without
    // hashing: what the model computes for every change it shows.
    static FileListSnapshot make(std::shared_ptr<const std::vector<FileListEntry>> rows, const FileListFilter &filter,
                                 const QString &folder);

    // Filtered rows, their ancestors kept for context, disclosure resolved.
    const std::vector<FileListEntry> &visible() const { return *m_visible; }
    // The rows that passed the filter.
    const std::vector<FileListEntry> &filtered() const;
    bool isMatching(const QString &url) const;
    // Whether the visible row at `index` passed the filter (an ancestor kept
    // only for context did not).
    bool isMatchingAt(size_t index) const { return !m_matching || (*m_matching)[index]; }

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

    std::shared_ptr<const std::vector<FileListEntry>> m_visible;
    // Built on first use from the rows and what passed (few callers need it).
    mutable std::shared_ptr<const std::vector<FileListEntry>> m_filtered;
    std::shared_ptr<const std::vector<FileListEntry>> m_all;
    std::shared_ptr<const std::vector<bool>> m_passed;
    // Per visible row; none when every visible row is matching.
    std::shared_ptr<const std::vector<bool>> m_matching;
};

namespace SidebarTreeFilter {
// The full rows that passed the filter or lead to one that did; rows are
// recognised by url.
std::vector<FileListEntry> keepingAncestors(const std::vector<FileListEntry> &filtered,
                                            const std::vector<FileListEntry> &all);
} // namespace SidebarTreeFilter

namespace SidebarDisclosureResolver {
// Marks expanded folders left without a child row as emptied by the filter.
std::vector<FileListEntry> resolving(std::vector<FileListEntry> rows);
// The same in place; false when nothing needed changing.
bool resolveInPlace(std::vector<FileListEntry> &rows);
} // namespace SidebarDisclosureResolver

} // namespace tandro
