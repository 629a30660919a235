#pragma once

#include "TandroKit/Bookmarks/PathListDefaults.h"

#include <QString>
#include <QStringList>

namespace tandro {

class DesktopRecentNoting;
class UserDefaults;

// The documents opened recently, most recent first, under
// "RecentDocumentPaths" (capped), for Open Recent and quick open. Each file
// opened is also noted in the desktop's recent list. Main thread only.
class RecentDocumentsStore {
public:
    // How many the application keeps.
    static constexpr int applicationMaximumCount = 25;

    // Without `desktop` the desktop's list is left alone.
    RecentDocumentsStore(UserDefaults &defaults, int maximumCount, DesktopRecentNoting *desktop);
    RecentDocumentsStore(const RecentDocumentsStore &) = delete;
    RecentDocumentsStore &operator=(const RecentDocumentsStore &) = delete;

    QStringList recentPaths() const;
    // To the front of the list, and into the desktop's list.
    void noteOpened(const QString &path);
    // The same for files opened one after another: the last comes first.
    void noteOpened(const QStringList &paths);
    // The new path takes the old one's place in the list.
    void noteRenamed(const QString &from, const QString &to);
    // Empties the list (an empty list stays stored) and takes our entries
    // out of the desktop's list.
    void clear();
    // The desktop's recent files join the list, behind the files already in
    // it. The application asks for them once: at a start that finds nothing
    // at all stored under the key (an emptied list is not asked again).
    void seed(const QStringList &desktopPaths);
    bool hasStoredValue() const { return m_recentPaths.hasStoredValue(); }

private:
    PathListDefaults m_recentPaths;
    DesktopRecentNoting *m_desktop;
};

} // namespace tandro
