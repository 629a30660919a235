#pragma once

#include "tandro/Viewer/ViewerCapabilities.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class DiffDisplayPreference;
class GitDiffLoader;
class GitFileIndexing;
class ViewerStore;

// Keeps one window's diff content up to date: the git diff of the current
// file against the window's comparison target while a diff mode is shown.
// A result is applied only while the window still shows that file, in a diff
// mode, against that target; nothing is cancelled. Main thread only.
class ViewerDiffPresenter final : public QObject {
    Q_OBJECT

public:
    ViewerDiffPresenter(GitDiffLoader *loader, std::shared_ptr<GitFileIndexing> gitFileIndex, ViewerStore &store,
                        DiffDisplayPreference &displayPreference, std::function<std::optional<QString>()> currentPath,
                        std::function<ViewerCapabilities()> capabilities, QObject *parent = nullptr);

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
    std::function<std::optional<QString>()> m_currentPath;
    std::function<ViewerCapabilities()> m_capabilities;
    int m_pending = 0;
};

} // namespace tandro
