/*
 * Switches the list between the tree and one folder at a time while following the selected item.
 * Leaving the tree stores its root in the expansion's snapshotRoot; coming back restores that root
 * and reopens the folders down to the selection. With root /p and /p/src/a.cpp selected, the list
 * moves to /p/src, and the way back returns to /p and expands /p/src. canRevealInTree() stands
 * apart and only answers whether expanding could lead to a path.
 */
#include "tandro/Sidebar/SidebarLayoutTransition.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Sidebar/SidebarNavigator.h"

namespace tandro {

SidebarLayoutTransition::SidebarLayoutTransition(FileListModel *model, SidebarTreePresenter *tree,
                                                 SidebarListingCoordinator *listing, QObject *parent)
    : QObject(parent), m_model(model), m_tree(tree), m_listing(listing)
{}

void SidebarLayoutTransition::setNavigator(SidebarNavigator *navigator)
{
    m_navigator = navigator;
}

void SidebarLayoutTransition::toggleLayoutMode()
{
    if (!m_model)
        return;
    if (m_model->display().settings().layoutMode == SidebarLayoutMode::tree)
        switchToDrillDown();
    else
        switchToTree();
}

void SidebarLayoutTransition::switchToDrillDown()
{
    // Must come before the list moves, or the snapshot would hold the selection's folder in place
    // of the tree's root.
    m_tree->expansion().snapshotRoot = m_model->currentDirectory();
    m_listing->applyDisplayChange(SidebarDisplayChange::toggleLayoutMode());
    const std::optional<QString> selection = m_model->selection();
    if (!m_navigator || !selection)
        return;
    // The list moves into the folder that holds the selected item.
    const QString folder = parentPath(*selection);
    if (pathKey(folder) != pathKey(m_model->currentDirectory())) {
        m_navigator->moveCurrentDirectory(folder);
        m_listing->refreshFileList();
    }
}

void SidebarLayoutTransition::switchToTree()
{
    // A copy, since the snapshot is cleared below while revealSelection() still needs the root.
    const std::optional<QString> root = m_tree->expansion().snapshotRoot;
    if (root && m_tree->snapshotRootCovers(m_model->currentDirectory())) {
        // Still at or below the tree's former root: go back to it.
        if (m_navigator && pathKey(*root) != pathKey(m_model->currentDirectory()))
            m_navigator->moveCurrentDirectory(*root);
        m_tree->expansion().snapshotRoot.reset();
        m_listing->applyDisplayChange(SidebarDisplayChange::toggleLayoutMode());
        revealSelection(*root);
        return;
    }
    // With no stored root, or with the list outside it, the former expansion is dropped and the
    // tree starts from the present folder.
    m_tree->invalidateExpansion();
    m_listing->applyDisplayChange(SidebarDisplayChange::toggleLayoutMode());
}

void SidebarLayoutTransition::revealSelection(const QString &root)
{
    const std::optional<QString> selection = m_model ? m_model->selection() : std::nullopt;
    if (!m_navigator || !selection)
        return;
    const QString rootKey = pathKey(root);
    QStringList folders; // outermost first
    QString folder = parentPath(*selection);
    // For root /p and selection /p/src/ui/a.cpp this gathers /p/src and /p/src/ui, so a parent is
    // expanded before its child. A selection directly in the root gathers nothing.
    while (pathKey(folder) != rootKey) {
        if (folder == QLatin1String("/"))
            return; // not below the root
        folders.prepend(folder);
        folder = parentPath(folder);
    }
    if (folders.isEmpty())
        return;
    QPointer<SidebarLayoutTransition> self(this);
    m_listing->refreshFileList([self, folders] {
        if (!self || !self->m_navigator)
            return false;
        for (const QString &path : folders) {
            if (const auto token = self->m_tree->expansion().beginExpanding(pathKey(path), path))
                self->m_tree->loadChildren(*token);
        }
        self->m_model->setSelection(self->m_model->selection());
        return true;
    });
}

bool SidebarLayoutTransition::canRevealInTree(const QString &path) const
{
    if (!m_model || m_model->display().settings().layoutMode != SidebarLayoutMode::tree)
        return false;
    const QString key = pathKey(path);
    const QString current = pathKey(m_model->currentDirectory());
    const QString prefix = current == QLatin1String("/") ? current : current + QLatin1Char('/');
    if (!key.startsWith(prefix))
        return false;
    // Below /p, the path /p/src/ui/a.cpp gives src, ui and a.cpp. A single name would be a row of
    // the list itself, with no folder to expand, hence at least two.
    const QStringList rest = key.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (rest.size() < 2)
        return false;
    if (!m_model->entryIndex().folderByPathKey.contains(prefix + rest.first()))
        return false;
    if (m_model->display().settings().showHiddenFiles)
        return true;
    // The last name is left out: with hidden files off, /p/.cfg/a is refused because of its
    // folder, while /p/src/.env passes.
    for (qsizetype i = 0; i + 1 < rest.size(); ++i) {
        if (rest[i].startsWith(QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace tandro
