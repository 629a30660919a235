#pragma once

#include <QList>
#include <QStringList>

#include <optional>

namespace tandro {

// The heading levels (1 to 6) that the heading jump bar lists. Never empty.
class HeadingJumpLevels {
public:
    // h1 to h3.
    static HeadingJumpLevels defaultLevels();
    // From the stored texts ("h1" ... "h6"): unknown entries and duplicates are
    // dropped; nothing usable (absent, empty, all unknown) gives the default.
    static HeadingJumpLevels stored(const std::optional<QStringList> &value);

    // Sorted texts "h1" ... "h6", as stored and as the page takes them.
    QStringList storedValue() const;
    QList<int> levels() const { return m_levels; }
    bool contains(int level) const { return m_levels.contains(level); }

    friend bool operator==(const HeadingJumpLevels &, const HeadingJumpLevels &) = default;

private:
    explicit HeadingJumpLevels(QList<int> levels) : m_levels(std::move(levels)) {}
    QList<int> m_levels; // ascending, unique, 1...6
};

// Where the page's report of changed levels goes (the application's defaults).
class HeadingJumpLevelRecording {
public:
    virtual ~HeadingJumpLevelRecording() = default;
    virtual void record(const HeadingJumpLevels &levels) = 0;
};

} // namespace tandro
