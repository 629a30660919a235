/*
 * Keeps a window's visited places in one list with an index marking the current one, so going back
 * or forward only moves the index. Places are compared by path key, and the same comparison drops
 * repeated steps in push() and merges neighbours after a rename.
 */
#include "tandro/Viewer/NavigationHistory.h"

#include "TandroKit/Files/PathKey.h"

#include <QFileInfo>

#include <algorithm>

namespace tandro {

namespace {

// Two absent paths count as the same place; an absent and a present one do not.
bool samePlace(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || pathKey(*a) == pathKey(*b);
}

} // namespace

bool HistoryPresentation::isSamePresentation(const HistoryPresentation &other) const
{
    return m_kind == other.m_kind && samePlace(m_path, other.m_path);
}

// The given path is compared as it stands, so the caller must pass a path key, as renameOccurred()
// does.
HistoryPresentation HistoryPresentation::remapping(const QString &resolvedPath, const QString &newPath) const
{
    if (!m_path || pathKey(*m_path) != resolvedPath)
        return *this;
    return HistoryPresentation(m_kind, newPath);
}

bool HistoryEntry::isSamePlace(const HistoryEntry &other) const
{
    return pathKey(directory) == pathKey(other.directory) && samePlace(file, other.file) &&
           presentation.isSamePresentation(other.presentation);
}

void NavigationHistory::push(const HistoryEntry &entry)
{
    if (m_currentIndex >= 0 && m_entries[m_currentIndex] == entry)
        return;
    // With four entries and index 1, the list is cut to two, the new entry is appended and the
    // index becomes 2. An empty history has index -1 and is cut to zero.
    m_entries.resize(m_currentIndex + 1);
    m_entries.append(entry);
    m_currentIndex = int(m_entries.size()) - 1;
}

std::optional<HistoryEntry> NavigationHistory::move(int offset)
{
    // Added in 64 bits so that a large offset cannot overflow before the range check.
    const qint64 target = qint64(m_currentIndex) + offset;
    if (target < 0 || target >= m_entries.size())
        return std::nullopt;
    m_currentIndex = int(target);
    return m_entries[m_currentIndex];
}

QList<HistoryEntry> NavigationHistory::backEntries() const
{
    QList<HistoryEntry> back;
    for (int i = m_currentIndex - 1; i >= 0; --i)
        back.append(m_entries[i]);
    return back;
}

QList<HistoryEntry> NavigationHistory::forwardEntries() const
{
    if (m_currentIndex < 0)
        return {};
    return m_entries.mid(m_currentIndex + 1);
}

void NavigationHistory::renameOccurred(const QString &oldPath, const QString &newPath)
{
    const QString oldKey = pathKey(oldPath);
    const QString oldFolderKey = pathKey(QFileInfo(oldPath).path());
    const QString newFolder = QFileInfo(newPath).path();

    QList<HistoryEntry> kept;
    int keptAtOrBeforeCurrent = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        HistoryEntry entry = m_entries[i];
        if (entry.file && pathKey(*entry.file) == oldKey) {
            // The folder follows the file only if it was the file's own; an entry whose sidebar
            // showed another folder, such as a parent, keeps it.
            if (pathKey(entry.directory) == oldFolderKey)
                entry.directory = newFolder;
            entry.file = newPath;
            entry.presentation = entry.presentation.remapping(oldKey, newPath);
        }
        if (!kept.isEmpty() && kept.last() == entry)
            continue;
        kept.append(entry);
        if (i <= m_currentIndex)
            ++keptAtOrBeforeCurrent;
    }
    m_entries = kept;
    // Counting the kept entries up to the current one finds its new index even when it was merged
    // away. If the second of three entries is current and merges into the first, the count is 1
    // and the index becomes 0.
    m_currentIndex = m_entries.isEmpty() ? -1 : std::clamp(keptAtOrBeforeCurrent - 1, 0, int(m_entries.size()) - 1);
}

} // namespace tandro
