#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;

namespace tandro {

// What the Open Recent menu asks of the application.
class RecentDocumentsMenuHost {
public:
    virtual ~RecentDocumentsMenuHost() = default;
    // Most recent first.
    virtual QStringList recentDocumentPaths() const = 0;
    virtual void openRecentDocument(const QString &path) = 0;
    virtual void clearRecentDocuments() = 0;
};

// Fills the Open Recent menu each time it is about to open: the recent
// documents, most recent first, each with its type's icon, its name and its
// folder in the two columns of `FileMenuTitleLayout`; then "Clear Menu",
// which is always there. A listed file that is gone stays listed and is
// handed to the host to open like any other. Main thread only.
class RecentDocumentsMenuController : public QObject {
    Q_OBJECT
public:
    // `host` outlives the controller.
    explicit RecentDocumentsMenuController(RecentDocumentsMenuHost *host, QObject *parent = nullptr);

    // Rebuilds `menu` whenever it is about to open.
    void attach(QMenu *menu);
    void menuNeedsUpdate(QMenu *menu);
    // The action of every document item: opens the file it carries.
    void openRecentDocument(const QAction *item);

private:
    RecentDocumentsMenuHost *m_host;
};

} // namespace tandro
