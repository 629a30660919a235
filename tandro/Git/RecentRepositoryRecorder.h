#pragma once

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "tandro/Git/GitRepository.h"
#include "tandro/Git/RecentRepositoriesStore.h"
#include "tandro/Git/SessionTabGroup.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

// What the recorder needs of a viewer window.
class RecordedWindow {
public:
    virtual ~RecordedWindow() = default;
    // The object whose destruction ends the window; the recorder holds it weakly.
    virtual QObject *windowObject() = 0;
    virtual bool isSlideWindow() const = 0;
    virtual std::optional<QString> currentDocumentPath() const = 0;
    virtual std::optional<QString> repositoryRoot() const = 0;
    virtual void setRepositoryRoot(const QString &root) = 0;
    // The documents of the window's tab group; none when it has none.
    virtual std::optional<SessionTabGroup> tabGroup() const = 0;
};

// Notes the repository of each document a viewer window opens, and saves a
// window's tab group for its repository. Main thread only; the root lookup
// and the identity are read off the main thread.
class RecentRepositoryRecorder : public QObject {
    Q_OBJECT
public:
    using ResolveIdentity = std::function<RepositoryIdentity(const QString &root)>;

    RecentRepositoryRecorder(RecentRepositoriesStore &store, std::shared_ptr<GitFileIndexing> gitFileIndex,
                             ResolveIdentity resolveIdentity, QObject *parent = nullptr);

    // Nothing for a slide window, a document outside any repository, or a
    // window that has moved on to another document (or closed) by the time
    // the repository is known.
    QFuture<void> recordIfNeeded(const QString &documentPath, RecordedWindow &window);
    void recordTabGroup(RecordedWindow &window, bool force);

signals:
    // A document's repository was recorded; `mainRoot` is the main
    // repository of a linked worktree, else the repository itself.
    void repositoryRecorded(const QString &mainRoot);

private:
    void apply(const QString &root, const RepositoryIdentity &identity, RecordedWindow *window,
               const QString &documentPath);

    RecentRepositoriesStore &m_store;
    std::shared_ptr<GitFileIndexing> m_gitFileIndex;
    ResolveIdentity m_resolveIdentity;
};

} // namespace tandro
