#pragma once

#include "TandroKit/Loading/FileReading.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tandro {

enum class SortOrder { foldersFirst, alphabetical };
inline constexpr std::array<SortOrder, 2> allSortOrders{SortOrder::foldersFirst, SortOrder::alphabetical};
QString rawValue(SortOrder order);

// The disclosure of a folder row in the tree layout.
class SidebarDisclosureState {
public:
    enum class Case { collapsed, loadingChildren, expanded, expandedEmpty, expandedFailed };

    static SidebarDisclosureState collapsed() { return SidebarDisclosureState(Case::collapsed); }
    static SidebarDisclosureState loadingChildren() { return SidebarDisclosureState(Case::loadingChildren); }
    static SidebarDisclosureState expanded() { return SidebarDisclosureState(Case::expanded); }
    // Expanded without a child row: no children (false), or all of them
    // hidden by the list's filters (true).
    static SidebarDisclosureState expandedEmpty(bool isFiltered)
    {
        SidebarDisclosureState state(Case::expandedEmpty);
        state.m_isFiltered = isFiltered;
        return state;
    }
    static SidebarDisclosureState expandedFailed() { return SidebarDisclosureState(Case::expandedFailed); }

    Case kind() const { return m_case; }
    // Any of the expanded cases, as a chevron shows it.
    bool isOpen() const { return m_case != Case::collapsed; }

    friend bool operator==(const SidebarDisclosureState &, const SidebarDisclosureState &) = default;

private:
    explicit SidebarDisclosureState(Case c) : m_case(c) {}
    Case m_case;
    bool m_isFiltered = false; // only ever true for expandedEmpty
};

// One row of the sidebar or the folder listing.
struct FileListEntry {
    enum class Kind { folder, file };

    QString url; // the normalized path (symlinks kept)
    Kind kind = Kind::file;
    QString pathKey; // url with every symlink resolved
    int depth = 0;
    std::optional<SidebarDisclosureState> disclosure;

    bool isFolder() const { return kind == Kind::folder; }
    QString name() const;
    // The text after the last "/"; inline, since filters ask it of every row.
    QStringView nameView() const
    {
        const QChar *data = url.constData();
        qsizetype start = url.size();
        while (start > 0 && data[start - 1] != QLatin1Char('/'))
            --start;
        return QStringView(url).mid(start);
    }

    static FileListEntry make(const QString &path, Kind kind);
    friend bool operator==(const FileListEntry &, const FileListEntry &) = default;
};

struct DirectoryListing {
    std::vector<FileListEntry> rootChildren;
    bool didFailEnumeration = false;

    static DirectoryListing empty() { return {}; }
    static DirectoryListing failed() { return {{}, true}; }
    friend bool operator==(const DirectoryListing &, const DirectoryListing &) = default;
};

// Lookup of rows by path key; the first row with a key wins.
struct FileListEntryIndex {
    QHash<QString, FileListEntry> byPathKey;
    QHash<QString, FileListEntry> folderByPathKey;

    FileListEntryIndex() = default;
    explicit FileListEntryIndex(const std::vector<FileListEntry> &entries);

    std::optional<FileListEntry> entry(const QString &pathKey) const;
    // The url of the first row with the path's key, or the path itself.
    QString matchingEntryURL(const QString &path) const;
};

// Turns one folder of the file system into rows. Stateless; any thread.
namespace DirectoryLister {
// The default reader every sidebar and folder test uses.
std::shared_ptr<const FileReading> fileReader();

// The folder's rows in display order; none when it cannot be read.
std::optional<std::vector<FileListEntry>> childEntries(const QString &folder, SortOrder sortOrder,
                                                       bool showHiddenFiles);
// The rows with a row for the shown file appended when the listing of its
// own folder lacks it (a hidden file, one that appeared meanwhile), so the
// shown file stays visible and selectable.
std::vector<FileListEntry> appendingOpenFile(const std::optional<QString> &openFile, std::vector<FileListEntry> rows,
                                             const QString &listedFolder);
// Every entry, hidden ones too, folders and files merged by name.
std::optional<QStringList> allEntriesSorted(const QString &folder, const FileReading &reader);
bool isWithinHome(const QString &path, const QString &home);
// How far up the sidebar goes from `path`: the home folder for a path inside
// it, else the file system's root (a repository under /srv or /mnt).
QString navigationLimit(const QString &path, const QString &home);
} // namespace DirectoryLister

// A path's parent, "/" for "/" itself.
QString parentPath(const QString &path);
// Whether `path` is `folder` or lies below it; both already path keys.
bool isSameOrBelow(const QString &path, const QString &folder);

} // namespace tandro
