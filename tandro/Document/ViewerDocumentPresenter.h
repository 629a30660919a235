#pragma once

#include "TandroKit/Page/ViewerBridge.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Viewer/CLIDisplayOverrides.h"
#include "tandro/Viewer/ViewerDisplayMode.h"
#include "tandro/Viewer/ViewerStore.h"
#include "tandro/Viewer/WindowPresentationMemory.h"

#include <optional>
#include <utility>

namespace tandro {

class DocumentCommandController;
class ZoomStore;

// What the presenter asks of the window that owns it.
class ViewerDocumentPresenterHost {
public:
    virtual ~ViewerDocumentPresenterHost() = default;
    // Whether the window may show `mode` now.
    virtual bool canSelect(ViewerDisplayMode mode) const = 0;
    // A mode was applied: the chrome follows.
    virtual void refreshToolbar() = 0;
    // Another file or mode is shown: its diff follows.
    virtual void refreshDiff() = 0;
    // The comparison target changed: the git statuses are read against it.
    virtual void refreshGitStatuses() = 0;
};

// One window's policy for how its document is presented: the selected mode
// and the source toggle, the comparison target, an open request's display
// options, and the zoom, scroll position and rotation a file gets when it is
// shown again. It writes these into the window's store. Main thread only.
class ViewerDocumentPresenter {
public:
    // `host` outlives the presenter.
    ViewerDocumentPresenter(ViewerStore &store, ZoomStore &zoomStore, DocumentCommandController &documentCommands,
                            CurrentDocumentRef currentDocument, ViewerDocumentPresenterHost &host);

    WindowPresentationMemory &presentationMemory() { return m_memory; }

    // The file is now shown: its zoom, scroll position and rotation.
    void beginPresentingDocument(const QString &path);
    // Before the mode or the file changes: the surface's position (maybe
    // later) and rotation are remembered for the current file.
    void saveScrollPositionBeforeTransition();
    // A scroll position the surface reported for `path` on side `mode`.
    void applySavedScrollPositionToLiveValue(double position, const QString &path, ViewerBridge::ViewMode mode);
    void recordZoomChange(double zoom, const QString &path);
    void rotate(int degrees);
    // The user chose a mode.
    void setDisplayMode(ViewerDisplayMode mode);
    // A mode set by the window (file switch, follow, request).
    void applyDisplayMode(ViewerDisplayMode mode);
    void setComparisonTarget(GitComparisonTarget target);
    void applyCLIDisplay(const CLIDisplayOverrides &overrides);
    // A link's fragment: its element is shown once `path`, the file the
    // link opened, is.
    void revealFragment(const QString &path, const QString &fragment);
    void toggleSourceView();
    ViewerDisplayMode sourceToggleTarget() const;
    // The file moved: what the window remembers of it follows.
    void migrate(const QString &from, const QString &to);

    static ViewerDisplayMode supportedDisplayMode(ViewerDisplayMode mode, const QString &path)
    {
        return tandro::supportedDisplayMode(mode, path);
    }

private:
    std::optional<ViewerDisplayMode> rememberedToggleTarget(bool toSource) const;
    QString currentPath() const { return m_currentDocument.currentPath(); }

    ViewerStore &m_store;
    ZoomStore &m_zoomStore;
    WindowPresentationMemory m_memory;
    DocumentCommandController &m_documentCommands;
    CurrentDocumentRef m_currentDocument;
    ViewerDocumentPresenterHost &m_host;
    // Where the source toggle returns to, for one file (its path key).
    std::optional<std::pair<QString, ViewerDisplayMode>> m_sourceToggleReturn;
};

} // namespace tandro
