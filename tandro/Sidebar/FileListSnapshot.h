#pragma once

#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/FileListFilter.h"

#include <memory>
#include <optional>
#include <vector>

namespace tandro {

// The rows a sidebar shows at one moment and the navigation questions asked
// of them. Lookups compare urls exactly, not path keys. A snapshot is a value
// that shares its lists, so copying it is cheap; it holds the positions of
// its visible rows among the model's rows rather than copies of them, so a
// filter keystroke over a large tree costs a pass over the rows and a list of
// numbers.
class FileListSnapshot {
public:
    FileListSnapshot();
    // Every visible row whose url is among the filtered ones is matching.
    FileListSnapshot(std::vector<FileListEntry> visible, std::vector<FileListEntry> filtered);
    // Filters `rows`, keeps the ancestors of what passed and resolves the
    // disclosure of folders the filter emptied, in a few passes without
    // hashing: what the model computes for every change it shows.
    // `previous`, the last snapshot made, lends what still holds for the
    // same rows: their folded names, and the rows it passed when this
    // filter only narrows its own. The result is the same without it.
    static FileListSnapshot make(std::shared_ptr<const std::vector<FileListEntry>> rows, const FileListFilter &filter,
                                 const QString &folder, const FileListSnapshot *previous = nullptr);

    // Folds its rows' names now, for the next snapshot of these rows to
    // lend: ahead of the first letter typed into a filter.
    void foldNames();

    // Filtered rows, their ancestors kept for context, disclosure resolved.
    size_t size() const { return m_index ? m_index->size() : m_rows->size(); }
    const FileListEntry &at(size_t index) const;
    // The visible rows as a list of their own (a copy: size() and at() cost
    // nothing).
    std::vector<FileListEntry> visible() const;
    // Whether both show the very rows of one computation, as copies of a
    // snapshot kept while its inputs stay do.
    bool sharesRowsWith(const FileListSnapshot &other) const;
    // Whether both show the same rows of one listing, in the same places,
    // however they were filtered: a list showing one can keep its layout for
    // the other.
    bool showsSameRowsAs(const FileListSnapshot &other) const;
    // The rows that passed the filter.
    const std::vector<FileListEntry> &filtered() const;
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
    using Resolved = std::vector<std::pair<size_t, FileListEntry>>;

    // The visible row before its disclosure is resolved.
    const FileListEntry &baseAt(size_t index) const { return (*m_rows)[m_index ? (*m_index)[index] : index]; }
    std::optional<FileListEntry> stepFile(const std::optional<QString> &url, int direction) const;
    // The visible expanded folders left without a child row, marked.
    std::shared_ptr<const Resolved> resolvedDisclosures() const;

    // The rows the visible ones are taken from.
    std::shared_ptr<const std::vector<FileListEntry>> m_rows;
    // The visible rows' positions in m_rows; none when they are all of them.
    std::shared_ptr<const std::vector<quint32>> m_index;
    // Visible rows whose disclosure the filter changed, by visible position
    // in ascending order; none when there are none.
    std::shared_ptr<const Resolved> m_resolved;
    // Built on first use from the rows and what passed (few callers need it).
    mutable std::shared_ptr<const std::vector<FileListEntry>> m_filtered;
    std::shared_ptr<const std::vector<bool>> m_passed; // per row of m_rows; none when the filter passes everything
    // What it was made with, and the names folded for m_rows if a filter
    // needed them.
    struct Inputs {
        FileListFilter filter;
        QString folder;
    };
    std::shared_ptr<const Inputs> m_inputs;
    std::shared_ptr<const FileListFilter::FoldedNames> m_names;
    // Per visible row; none when every visible row is matching.
    std::shared_ptr<const std::vector<bool>> m_matching;
};

namespace SidebarDisclosureResolver {
// Marks expanded folders left without a child row as emptied by the filter.
std::vector<FileListEntry> resolving(std::vector<FileListEntry> rows);
// The same in place; false when nothing needed changing.
bool resolveInPlace(std::vector<FileListEntry> &rows);
} // namespace SidebarDisclosureResolver

} // namespace tandro
