/*
 * Gives sidebar tests listers, git reads and index watches that the test completes or fires by
 * hand, a host that records what it is told, and a small folder tree on disk. Each request to a
 * lister or git reader is queued as a shared record with an unfinished future; the test picks a
 * record and finishes it, and the main loop is drained so that continuations run before the call
 * returns. The functions handed out by the listers and by the watcher fake capture their fake by
 * address, so the fake must outlive whatever received them.
 */
#pragma once

#include "TandroKit/Files/PathKey.h"
#include "tandro/Sidebar/SidebarGitCoordination.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/Sidebar/SidebarListingCoordinator.h"
#include "tandro/Sidebar/SidebarTreePresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>

namespace tandro::test {

// Runs posted main-loop work (continuations, next-turn steps) until none is
// left: the tests' manual executor.
inline void drainMainLoop()
{
    // A continuation run in one pass can post more work, so the passes repeat. The count is a
    // bound, and work still running on another thread is not waited for.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A future the test finishes by hand, in the order it likes.
template <typename T> struct ManualFuture {
    // Shared because a QPromise can be moved but not copied: copies of this struct finish one and
    // the same future.
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    ManualFuture() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    void finish(const T &value)
    {
        // Works once per future, since Qt ignores results added after finish().
        promise->addResult(value);
        promise->finish();
        drainMainLoop();
    }
    // True once a holder of the future canceled it; the cancel reaches the promise through the
    // state the two share.
    bool isCanceled() const { return promise->isCanceled(); }
};

// A folder lister whose results the test hands out one call at a time.
struct ManualDirectoryLister {
    struct Call {
        QString folder;
        SortOrder sortOrder;
        bool showHiddenFiles;
        ManualFuture<DirectoryListing> result;
    };
    // In order of arrival. Finished calls stay, so indexes do not shift as the test goes on.
    std::deque<std::shared_ptr<Call>> calls;

    DirectoryListerFunction function()
    {
        return [this](const QString &folder, SortOrder order, bool hidden) {
            auto call = std::make_shared<Call>(Call{folder, order, hidden, {}});
            calls.push_back(call);
            return call->result.future();
        };
    }
};

// The same for the children of one folder. The sort order and the hidden-files flag are dropped,
// so a test cannot check them here.
struct ManualChildrenLister {
    struct Call {
        QString folder;
        ManualFuture<std::optional<std::vector<FileListEntry>>> result;
    };
    std::deque<std::shared_ptr<Call>> calls;

    ChildrenLister function()
    {
        return [this](const QString &folder, SortOrder, bool) {
            auto call = std::make_shared<Call>(Call{folder, {}});
            calls.push_back(call);
            return call->result.future();
        };
    }
    // The latest load of the folder.
    std::shared_ptr<Call> callFor(const QString &folder) const
    {
        // Goes from the newest call back: after two loads of one folder the second is returned.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (pathKey((*it)->folder) == pathKey(folder))
                return *it;
        }
        // Null when the folder was never loaded, so a test has to check before using the call.
        return nullptr;
    }
};

// Git reads the test completes by hand.
class FakeGitReading final : public SidebarGitReading {
public:
    // Plain status requests and requests after file changes share one queue, in the order they
    // were made.
    struct StatusCall {
        QString directory;
        GitComparisonTarget target;
        GitStatusRefreshPolicy policy;
        ManualFuture<GitStatusResult> result;
        QStringList changedFiles; // a request after files changed on disk
    };
    struct RootCall {
        QString directory;
        ManualFuture<SidebarRootLookup> result;
    };

    QFuture<SidebarRootLookup> repositoryRootLookup(const QString &directory) override
    {
        auto call = std::make_shared<RootCall>(RootCall{directory, {}});
        rootCalls.push_back(call);
        return call->result.future();
    }
    QFuture<GitStatusResult> statuses(const QString &directory, GitComparisonTarget target,
                                      GitStatusRefreshPolicy policy) override
    {
        auto call = std::make_shared<StatusCall>(StatusCall{directory, target, policy, {}, {}});
        statusCalls.push_back(call);
        return call->result.future();
    }
    QFuture<GitStatusResult> filesChanged(const QString &directory, GitComparisonTarget target,
                                          const QStringList &filePaths) override
    {
        // This request carries no policy, so `always` is recorded for it; the file paths tell it
        // from a call to statuses().
        auto call =
            std::make_shared<StatusCall>(StatusCall{directory, target, GitStatusRefreshPolicy::always, {}, filePaths});
        statusCalls.push_back(call);
        return call->result.future();
    }

    std::deque<std::shared_ptr<StatusCall>> statusCalls;
    std::deque<std::shared_ptr<RootCall>> rootCalls;
};

// Index watches that the test fires by hand.
struct FakeWatchers {
    // The owner deletes a watch once it stopped it: the flag outlives it.
    struct Stopped {
        bool stopped = false;
    };
    struct Watch final : FileWatching {
        explicit Watch(std::shared_ptr<Stopped> state) : state(std::move(state)) {}
        void stop() override { state->stopped = true; }
        std::shared_ptr<Stopped> state;
    };
    struct Made {
        QString path;
        std::function<void()> onChange;
        std::shared_ptr<Stopped> watch;
    };
    std::vector<Made> made;

    FileWatcherFactory factory()
    {
        // A test plays a change on disk by calling the recorded onChange. Stopping a watch just
        // sets its flag, so the callback can still be called afterwards, to see what a late change
        // does.
        return [this](const QString &path, std::function<void()> onChange) {
            auto state = std::make_shared<Stopped>();
            auto watch = std::make_unique<Watch>(state);
            made.push_back(Made{path, std::move(onChange), state});
            return std::unique_ptr<FileWatching>(std::move(watch));
        };
    }
};

class FakeHost final : public QObject, public SidebarNavigatorHost {
public:
    std::optional<QString> currentFileURL() const override { return currentFile; }
    std::optional<PreviewTarget> presentedTarget() const override { return target; }
    void performFileSwitch(const QString &path, std::function<void(FileSwitchOutcome)> done) override
    {
        switches.append(path);
        // `missing` holds pathKey values, not raw paths. A refused path is still recorded in
        // `switches`, while currentFile stays as it was. Either way `done` runs before this
        // returns.
        if (missing.contains(pathKey(path))) {
            done(FileSwitchOutcome::notSwitched);
            return;
        }
        currentFile = path;
        done(FileSwitchOutcome::switched);
    }
    void historyStateDidChange() override { ++historyChanges; }
    void gitContextDidChange() override { ++gitContextChanges; }
    GitComparisonTarget comparisonTarget() const override { return comparison; }

    std::optional<QString> currentFile;
    std::optional<PreviewTarget> target = PreviewTarget::file();
    GitComparisonTarget comparison = GitComparisonTarget::parentBranch;
    QStringList switches;
    QSet<QString> missing;
    int historyChanges = 0;
    int gitContextChanges = 0;
};

// A small tree on disk: nested folders, hidden files, a symlinked folder and
// a dangling link.
struct SampleTree {
    QTemporaryDir dir;
    SampleTree()
    {
        // Folders come first, because opening a file for writing does not create its parents.
        for (const char *folder : {"p/a/b", "p/c", "p/.cache", "q"})
            QDir().mkpath(path(folder));
        for (const char *file :
             {"p/x.md", "p/y.md", "p/.env", "p/a/a1.md", "p/a/b/deep.md", "p/c/c1.md", "p/.cache/h.md", "q/q1.md"})
            touch(file);
        QFile::link(path("p/a"), path("p/link-to-a"));
        QFile::link(path("p/missing-target"), path("p/dangling"));
    }
    // An empty relative path gives the root with a trailing slash, which tests pass as the home
    // folder.
    QString path(const QString &relative) const { return pathKey(dir.path()) + "/" + relative; }
    void touch(const QString &relative) const
    {
        QFile file(path(relative));
        file.open(QIODevice::WriteOnly);
    }
};

inline FileListEntry fileRow(const QString &path, int depth = 0)
{
    FileListEntry entry = FileListEntry::make(path, FileListEntry::Kind::file);
    entry.depth = depth;
    return entry;
}

// Tests of the tree layout pass a disclosure state; left out, the row has none, as in the
// drill-down tests.
inline FileListEntry folderRow(const QString &path, int depth = 0,
                               std::optional<SidebarDisclosureState> disclosure = std::nullopt)
{
    FileListEntry entry = FileListEntry::make(path, FileListEntry::Kind::folder);
    entry.depth = depth;
    entry.disclosure = disclosure;
    return entry;
}

inline QStringList names(const std::vector<FileListEntry> &rows)
{
    QStringList out;
    for (const FileListEntry &row : rows)
        out.append(row.name());
    return out;
}

// The first field is the staged change and the second the unstaged one, so this is an edit not yet
// added.
inline GitFileStatus modified()
{
    return GitFileStatus{std::nullopt, GitFileStatus::Change::modified, false, std::nullopt};
}
inline GitFileStatus untracked()
{
    return GitFileStatus{std::nullopt, std::nullopt, true, std::nullopt};
}

} // namespace tandro::test
