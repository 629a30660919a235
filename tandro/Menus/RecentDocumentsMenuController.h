#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

namespace tandro {

// Fills the Open Recent menu each time it is about to open: the recent
// documents, most recent first, each with its type's icon, its name and its
// folder in the two columns of `FileMenuTitleLayout`; then "Clear Menu",
// which is always there. A listed file that is gone stays listed and is
// handed to the open handler like any other. Main thread only.
class RecentDocumentsMenuController : public QObject {
    Q_OBJECT
public:
    using RecentPaths = std::function<QStringList()>;
    using OpenHandler = std::function<void(const QString &path)>;
    using ClearHandler = std::function<void()>;

    RecentDocumentsMenuController(RecentPaths recentPaths, OpenHandler openHandler, ClearHandler clearHandler,
                                  QObject *parent = nullptr);

    // Rebuilds `menu` whenever it is about to open.
    void attach(QMenu *menu);
    void menuNeedsUpdate(QMenu *menu);
    // The action of every document item: opens the file it carries.
    void openRecentDocument(const QAction *item);

private:
    RecentPaths m_recentPaths;
    OpenHandler m_openHandler;
    ClearHandler m_clearHandler;
};

} // namespace tandro
