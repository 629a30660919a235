/*
 * Keeps the recent paths in a stored list and passes openings and clearing on to the desktop's
 * list when one was given. Renames and seeding touch the stored list alone. An empty path or an
 * empty batch is dropped before either list is reached.
 */
#include "tandro/Session/RecentDocumentsStore.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "tandro/Desktop/DesktopRecentFiles.h"

namespace tandro {

RecentDocumentsStore::RecentDocumentsStore(UserDefaults &defaults, int maximumCount, DesktopRecentNoting *desktop)
    : m_recentPaths(defaults, SettingKeys::recentDocumentPaths.key(), maximumCount), m_desktop(desktop)
{}

QStringList RecentDocumentsStore::recentPaths() const
{
    return m_recentPaths.urls();
}

void RecentDocumentsStore::noteOpened(const QString &path)
{
    if (path.isEmpty())
        return;
    m_recentPaths.moveToFront(path);
    if (m_desktop)
        m_desktop->noteOpened(path);
}

void RecentDocumentsStore::noteOpened(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // One write: the files in reverse order before those listed.
    QStringList front(paths.crbegin(), paths.crend());
    // With a and then b opened while c is stored, the list handed over is b, a, c.
    m_recentPaths.replaceAll(front + m_recentPaths.urls());
    if (m_desktop) {
        // Goes in opening order, so the file opened last is also noted last.
        for (const QString &path : paths)
            m_desktop->noteOpened(path);
    }
}

void RecentDocumentsStore::noteRenamed(const QString &from, const QString &to)
{
    m_recentPaths.replace(from, to);
}

void RecentDocumentsStore::clear()
{
    m_recentPaths.replaceAll({});
    if (m_desktop)
        m_desktop->clearOurs();
}

void RecentDocumentsStore::seed(const QStringList &desktopPaths)
{
    m_recentPaths.replaceAll(m_recentPaths.urls() + desktopPaths);
}

} // namespace tandro
