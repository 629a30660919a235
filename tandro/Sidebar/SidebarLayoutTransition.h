#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarListingCoordinator.h"
#include "tandro/Sidebar/SidebarTreePresenter.h"

#include <QObject>
#include <QPointer>

namespace tandro {

class SidebarNavigator;

// Switches a sidebar between the drill-down list and the tree so that the
// user keeps their place. Main thread only.
class SidebarLayoutTransition final : public QObject {
    Q_OBJECT
public:
    SidebarLayoutTransition(FileListModel *model, SidebarTreePresenter *tree, SidebarListingCoordinator *listing,
                            QObject *parent = nullptr);

    void setNavigator(SidebarNavigator *navigator);
    void toggleLayoutMode();
    // Relists and opens the tree from `root` down to the selected item.
    void revealSelection(const QString &root);
    // Whether the file can be shown in the current tree by expanding folders.
    bool canRevealInTree(const QString &path) const;

private:
    void switchToDrillDown();
    void switchToTree();

    QPointer<FileListModel> m_model;
    QPointer<SidebarTreePresenter> m_tree;
    QPointer<SidebarListingCoordinator> m_listing;
    QPointer<SidebarNavigator> m_navigator;
};

} // namespace tandro
