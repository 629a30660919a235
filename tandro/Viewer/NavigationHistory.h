#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tandro {

// What a window's document area showed at one step of its history.
class HistoryPresentation {
public:
    enum class Kind { file, folder };

    static HistoryPresentation file(const QString &path) { return HistoryPresentation(Kind::file, path); }
    // A folder listing; none means the listing of the entry's own folder.
    static HistoryPresentation folder(const std::optional<QString> &path = std::nullopt)
    {
        return HistoryPresentation(Kind::folder, path);
    }

    Kind kind() const { return m_kind; }
    const std::optional<QString> &path() const { return m_path; }

    // Same kind and the same place with symlinks resolved.
    bool isSamePresentation(const HistoryPresentation &other) const;
    // The presentation pointed at `newPath` when it shows the place whose
    // resolved path is `resolvedPath`; otherwise unchanged.
    HistoryPresentation remapping(const QString &resolvedPath, const QString &newPath) const;

    // Structural equality (the stored paths as they are).
    friend bool operator==(const HistoryPresentation &, const HistoryPresentation &) = default;

private:
    HistoryPresentation(Kind kind, std::optional<QString> path) : m_kind(kind), m_path(std::move(path)) {}
    Kind m_kind;
    std::optional<QString> m_path;
};

// One step of a window's history: the folder its sidebar showed, its current
// file, and what its document area showed.
struct HistoryEntry {
    QString directory;
    std::optional<QString> file;
    HistoryPresentation presentation = HistoryPresentation::folder();

    // Equal places with symlinks resolved.
    bool isSamePlace(const HistoryEntry &other) const;
    friend bool operator==(const HistoryEntry &a, const HistoryEntry &b) { return a.isSamePlace(b); }
};

// A window's back and forward list. Unbounded; main thread only.
class NavigationHistory {
public:
    const QList<HistoryEntry> &entries() const { return m_entries; }
    // -1 while the history is empty.
    int currentIndex() const { return m_currentIndex; }

    // Records a step: the same place as the current entry changes nothing
    // (forward entries stay); otherwise forward entries are dropped and the
    // entry becomes current.
    void push(const HistoryEntry &entry);
    // Steps by `offset`; none (and nothing changes) outside the list.
    std::optional<HistoryEntry> move(int offset);
    // Nearest first.
    QList<HistoryEntry> backEntries() const;
    QList<HistoryEntry> forwardEntries() const;
    // A file moved: entries showing it are pointed at the new path, and
    // entries that became equal neighbours are merged.
    void renameOccurred(const QString &oldPath, const QString &newPath);

private:
    QList<HistoryEntry> m_entries;
    int m_currentIndex = -1;
};

} // namespace tandro
