#pragma once

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "TandroKit/Links/TrackedPathResolver.h"
#include "TandroKit/Page/OpenDisposition.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

// What a window does with a resolved link. The callbacks hold the window
// weakly: they may run after it closed and then do nothing.
struct ReferenceActions {
    std::function<void(const QString &path, OpenDisposition)> open;
    std::function<void(const QUrl &)> openExternal;
    std::function<void(const QString &path)> presentNotFound;
    std::function<void(const QUrl &url, bool isExternal)> presentContextMenu;
};

// One window's link handling: resolves what the page reports (clicks, menu
// requests, batches of link targets) off the main thread and acts on every
// result; a second click does not cancel the first. Main thread only.
class ReferenceResolutionCoordinator : public QObject {
    Q_OBJECT
public:
    using BaseURL = std::function<std::optional<QString>()>;

    ReferenceResolutionCoordinator(std::shared_ptr<GitFileIndexing> gitIndex, TrackedPathResolver resolver,
                                   ReferenceActions actions, BaseURL baseURL, QObject *parent = nullptr);

    // A click: opens a local file, hands a web link to the desktop, reports a
    // local target found nowhere as missing (with the path it pointed at).
    QFuture<void> handleOpenReference(const QString &href, OpenDisposition disposition);
    // A right click: the link's menu for a web link or an existing file only.
    QFuture<void> handleContextMenu(const QString &href);
    // Link target -> absolute path, for the targets that are local files;
    // `reply` runs once on the main thread.
    void resolveReferences(const QStringList &hrefs, std::function<void(const QMap<QString, QString> &)> reply);

private:
    std::shared_ptr<GitFileIndexing> m_gitIndex;
    TrackedPathResolver m_resolver;
    ReferenceActions m_actions;
    BaseURL m_baseURL;
    QFuture<void> m_pendingOpenReferenceTask;
};

} // namespace tandro
