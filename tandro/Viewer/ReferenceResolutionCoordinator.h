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

// What a window does with its links: the owner of its coordinator.
class ReferenceResolutionHost {
public:
    virtual ~ReferenceResolutionHost() = default;
    // The document links resolve against; none: the window shows none and
    // its links do nothing.
    virtual std::optional<QString> referenceBase() const = 0;
    // `fragment`: what follows the link's "#", as written; empty for none.
    virtual void openReference(const QString &path, const QString &fragment, OpenDisposition disposition) = 0;
    virtual void openWebAddress(const QUrl &url) = 0;
    // A local link pointed at `path`, which is nowhere to be found.
    virtual void presentMissingReference(const QString &path) = 0;
    // A local file's URL carries the link's fragment, set in decoded mode.
    virtual void presentReferenceMenu(const QUrl &url, bool isExternal) = 0;
};

// One window's link handling: resolves what the page reports (clicks, menu
// requests, batches of link targets) off the main thread and acts on every
// result; a second click does not cancel the first. A click's or a menu's
// result reaches the host only while the coordinator lives. Main thread only.
class ReferenceResolutionCoordinator : public QObject {
    Q_OBJECT
public:
    // `host` outlives the coordinator.
    ReferenceResolutionCoordinator(std::shared_ptr<GitFileIndexing> gitIndex, TrackedPathResolver resolver,
                                   ReferenceResolutionHost &host, QObject *parent = nullptr);

    // A click: opens a local file, hands a web link to the desktop, reports a
    // local target found nowhere as missing (with the path it pointed at).
    QFuture<void> handleOpenReference(const QString &href, OpenDisposition disposition);
    // A right click: the link's menu for a web link or an existing file only.
    QFuture<void> handleContextMenu(const QString &href);
    // Link target -> absolute path, for the targets that are local files;
    // `reply` runs once on the main thread, also after the coordinator is gone.
    void resolveReferences(const QStringList &hrefs, std::function<void(const QMap<QString, QString> &)> reply);

private:
    std::shared_ptr<GitFileIndexing> m_gitIndex;
    TrackedPathResolver m_resolver;
    ReferenceResolutionHost &m_host;
    QFuture<void> m_pendingOpenReferenceTask;
};

} // namespace tandro
