/*
 * Rebuilds a recent-repositories menu from the host's data each time it is about to show. The
 * entries are grouped by main repository; a group becomes plain items or a submenu of its
 * worktrees, and the clear command comes last. Each item carries its entry, which goes back to the
 * host when the item is triggered. Without a host the menu lists no repositories and its commands
 * do nothing.
 */
#include "tandro/Git/RecentRepositoriesMenuController.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Desktop/RebuiltMenu.h"
#include "tandro/Desktop/ShownName.h"

#include <QApplication>
#include <QFileInfo>

namespace tandro {

namespace {

QString folderName(const QString &path)
{
    // The root folder "/" has no last name, so its whole path is shown.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Folder and branch names are anyone's text: escaped and cut as file names
// are, "&" not a mnemonic.
QString menuText(const QString &title)
{
    return ShownName::menuText(title, QApplication::font("QMenu"));
}

// Branch "fix" checked out in "/src/app" gives "fix (app)"; a worktree with no branch gives "app".
QString worktreeTitle(const GitWorktree &worktree)
{
    const QString folder = folderName(worktree.root);
    return worktree.branch ? *worktree.branch + QStringLiteral(" (") + folder + QLatin1Char(')') : folder;
}

} // namespace

RecentRepositoriesMenuController::RecentRepositoriesMenuController(RecentRepositoriesMenuHost *host, QObject *parent)
    : QObject(parent), m_host(host)
{}

void RecentRepositoriesMenuController::attach(QMenu *menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

QList<RecentRepositoriesMenuController::RepositoryGroup>
RecentRepositoriesMenuController::groups(const QList<RecentRepositoryEntry> &entries)
{
    QList<RepositoryGroup> groups;
    // Maps a key to its place in `groups`. Groups are only appended, so each stands where its
    // first entry stood: A, B and a worktree of A give A with two entries, then B.
    QHash<QString, qsizetype> byKey;
    for (const RecentRepositoryEntry &entry : entries) {
        // Stored roots are keys already: folded, never resolved here (a
        // repository on a mount that does not answer must not hold the menu).
        const QString mainRoot = entry.mainRootPath.value_or(entry.rootPath);
        const QString key = nativeBackedFileURL(mainRoot);
        auto it = byKey.constFind(key);
        if (it == byKey.constEnd()) {
            it = byKey.insert(key, groups.size());
            groups.append({mainRoot, {}});
        }
        groups[*it].entries.append(entry);
    }
    return groups;
}

void RecentRepositoriesMenuController::menuNeedsUpdate(QMenu *menu)
{
    RebuiltMenu::clearLastOpening(menu);
    const QList<RecentRepositoryEntry> entries = m_host ? m_host->recentRepositories() : QList<RecentRepositoryEntry>();
    const QIcon icon = Desktop::folderIcon();
    for (const RepositoryGroup &group : groups(entries))
        addItems(group, menu, icon);
    QAction *clear = RebuiltMenu::addLastCommand(menu, !entries.isEmpty(), "menu.file.clearMenu");
    connect(clear, &QAction::triggered, this, [this] { clearRecentRepositories(); });
}

void RecentRepositoriesMenuController::addItems(const RepositoryGroup &group, QMenu *menu, const QIcon &icon)
{
    const std::vector<GitWorktree> worktrees = m_host ? m_host->worktrees(group.mainRoot) : std::vector<GitWorktree>();
    // With one worktree or none known there is nothing to gather, so each entry is listed directly
    // under its own label.
    if (worktrees.size() < 2) {
        for (const RecentRepositoryEntry &entry : group.entries)
            openItem(menu, entry.label, entry, icon);
        return;
    }
    // addMenu does not take ownership, so the submenu is made a child of `menu`.
    auto *submenu = new QMenu(menuText(folderName(group.mainRoot)), menu);
    submenu->setIcon(icon);
    menu->addMenu(submenu);
    QList<RecentRepositoryEntry> remaining = group.entries;
    // The worktrees' roots were keyed as they were read, off the main thread.
    const QString mainRootKey = nativeBackedFileURL(group.mainRoot);
    for (const GitWorktree &worktree : worktrees) {
        const QString worktreeKey = nativeBackedFileURL(worktree.root);
        const QString title = worktreeTitle(worktree);
        // Used for a worktree with no recent entry of its own; the main one has no main root to
        // name.
        RecentRepositoryEntry entry{worktreeKey, title, std::nullopt,
                                    worktree.isMain ? std::nullopt : std::optional<QString>(mainRootKey)};
        for (qsizetype i = 0; i < remaining.size(); ++i) {
            if (nativeBackedFileURL(remaining[i].rootPath) == worktreeKey) {
                // Taking the stored entry keeps its last tab group for opening and leaves only
                // unlisted entries in `remaining`, so it does not show twice.
                entry = remaining.takeAt(i);
                break;
            }
        }
        openItem(submenu, title, entry, icon);
    }
    // Recent entries whose root is not among the known worktrees still get an item.
    for (const RecentRepositoryEntry &entry : remaining)
        openItem(submenu, entry.label, entry, icon);
}

QAction *RecentRepositoriesMenuController::openItem(QMenu *menu, const QString &title,
                                                    const RecentRepositoryEntry &entry, const QIcon &icon)
{
    QAction *item = menu->addAction(icon, menuText(title));
    // The item holds a copy, so a click opens what was shown even if the host's list has changed
    // since.
    item->setData(QVariant::fromValue(entry));
    connect(item, &QAction::triggered, this, [this, item] { openRecentRepository(item); });
    return item;
}

void RecentRepositoriesMenuController::openRecentRepository(QAction *item)
{
    if (!item || !item->data().canConvert<RecentRepositoryEntry>() || !m_host)
        return;
    m_host->openRecentRepository(item->data().value<RecentRepositoryEntry>());
}

void RecentRepositoriesMenuController::clearRecentRepositories()
{
    if (m_host)
        m_host->clearRecentRepositories();
}

} // namespace tandro
