#pragma once

#include "tandro/Viewer/ViewerCapabilities.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace tandro {

class DiffDisplayPreference;
class GitDiffLoader;
class GitFileIndexing;
class ViewerStore;

// What the diff presenter asks of the window that owns it.
class ViewerDiffPresenterHost {
public:
    virtual ~ViewerDiffPresenterHost() = default;
    // The file the window shows or is about to show; none: no diff.
    virtual std::optional<QString> diffedFile() const = 0;
    // Whether the window may show a diff mode now.
    virtual ViewerCapabilities capabilities() const = 0;
};

// Keeps one window's diff content up to date: the git diff of the current
// file against the window's comparison target while a diff mode is shown.
// A result is applied only while the window still shows that file, in a diff
// mode, against that target; nothing is cancelled. Main thread only.
class ViewerDiffPresenter final : public QObject {
    Q_OBJECT

public:
    // `host` outlives the presenter.
    ViewerDiffPresenter(GitDiffLoader *loader, std::shared_ptr<GitFileIndexing> gitFileIndex, ViewerStore &store,
                        DiffDisplayPreference &displayPreference, ViewerDiffPresenterHost &host,
                        QObject *parent = nullptr);

    void refresh();
    // Inline ↔ side by side.
    void toggleLayout();
    DiffDisplayPreference &displayPreference() const { return m_displayPreference; }

    // Diffs asked for and not yet answered (for tests and benchmarks).
    int pendingCount() const { return m_pending; }

private:
    QPointer<GitDiffLoader> m_loader;
    std::shared_ptr<GitFileIndexing> m_gitFileIndex;
    ViewerStore &m_store;
    DiffDisplayPreference &m_displayPreference;
    ViewerDiffPresenterHost &m_host;
    int m_pending = 0;
};

} // namespace tandro
