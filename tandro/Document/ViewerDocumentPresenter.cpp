/*
 * Keeps a window's per-document view state (zoom, scroll position, rotation, display mode, reveal
 * requests) in step between the ViewerStore, which holds the live values, and the zoom store and
 * window memory, which hold them per path. When a document is presented its remembered values go
 * into the store; before a change of mode the current ones are saved. Diff, toolbar and git status
 * updates are requested from the host after the store has changed.
 */
#include "tandro/Document/ViewerDocumentPresenter.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Viewer/ZoomStore.h"

namespace tandro {

ViewerDocumentPresenter::ViewerDocumentPresenter(ViewerStore &store, ZoomStore &zoomStore,
                                                 DocumentCommandController &documentCommands,
                                                 CurrentDocumentRef currentDocument, ViewerDocumentPresenterHost &host)
    : m_store(store), m_zoomStore(zoomStore), m_documentCommands(documentCommands),
      m_currentDocument(std::move(currentDocument)), m_host(host)
{}

void ViewerDocumentPresenter::beginPresentingDocument(const QString &path)
{
    m_store.setZoom(m_zoomStore.zoom(path));
    // Positions are kept per path and view mode, so the rendered and source sides of one file each
    // return to their own place.
    m_store.setScrollPositionToRestore(
        m_memory.scrollPosition(path, WindowPresentationMemory::viewMode(m_store.displayMode())));
    m_store.setPdfRotation(m_memory.rotations.value(path).value_or(0));
    m_host.refreshDiff();
}

void ViewerDocumentPresenter::saveScrollPositionBeforeTransition()
{
    // Has to run while the store still holds the old mode: path and mode are captured here and
    // travel with the request, so the position is filed under the side being left.
    const QString path = currentPath();
    m_documentCommands.saveCurrentScrollPosition(path, WindowPresentationMemory::viewMode(m_store.displayMode()));
    m_memory.rotations.setValue(m_documentCommands.renderer().currentRotation(), path);
}

void ViewerDocumentPresenter::applySavedScrollPositionToLiveValue(double position, const QString &path,
                                                                  ViewerBridge::ViewMode mode)
{
    m_memory.setScrollPosition(position, path, mode);
    // A late answer for a file or side the window has left only updates the
    // memory.
    if (pathKey(path) == pathKey(currentPath()) && WindowPresentationMemory::viewMode(m_store.displayMode()) == mode)
        m_store.setScrollPositionToRestore(position);
}

void ViewerDocumentPresenter::recordZoomChange(double zoom, const QString &path)
{
    // A change reported for a file no longer current is still remembered for its path but must not
    // alter the zoom of the file now shown.
    if (pathKey(path) == pathKey(currentPath()))
        m_store.setZoom(zoom);
    m_zoomStore.setZoom(zoom, path);
}

void ViewerDocumentPresenter::rotate(int degrees)
{
    if (m_documentCommands.capabilities().canRotate)
        m_documentCommands.renderer().rotate(degrees);
    // The angle is read back from the renderer instead of being added up here, so the store holds
    // what the renderer reports.
    m_store.setPdfRotation(m_documentCommands.renderer().currentRotation());
}

void ViewerDocumentPresenter::setDisplayMode(ViewerDisplayMode mode)
{
    // Compared with the effective mode, which can differ from the stored one.
    if (!m_host.canSelect(mode) || mode == m_store.effectiveDisplayMode())
        return;
    // The order matters from here on: the position is saved under the old mode, then the mode
    // changes, and only then is the position looked up, now for the new mode. A mode chosen
    // directly also forgets where the source toggle would have returned to.
    m_sourceToggleReturn.reset();
    saveScrollPositionBeforeTransition();
    applyDisplayMode(mode);
    const QString path = currentPath();
    m_store.setScrollPositionToRestore(
        m_memory.scrollPosition(path, WindowPresentationMemory::viewMode(m_store.displayMode())));
    m_memory.sourceSides.setValue(isSourceMode(mode), path);
    m_host.refreshDiff();
}

void ViewerDocumentPresenter::applyDisplayMode(ViewerDisplayMode mode)
{
    if (mode != m_store.displayMode()) {
        m_store.setDisplayMode(mode);
        // Leaving the diff modes drops the diff, so that re-entering one does not briefly show an
        // outdated result.
        if (!showsDiff(mode))
            m_store.setDiffContent(ViewerDiffContent::unavailable());
    }
    m_host.refreshToolbar();
}

void ViewerDocumentPresenter::setComparisonTarget(GitComparisonTarget target)
{
    if (target == m_store.comparisonTarget())
        return;
    m_store.setComparisonTarget(target);
    // The diff on screen was made against the old target, so it gives way at once instead of
    // staying until the new one is loaded.
    if (showsDiff(m_store.displayMode()))
        m_store.setDiffContent(ViewerDiffContent::pending());
    m_host.refreshGitStatuses();
}

void ViewerDocumentPresenter::applyCLIDisplay(const CLIDisplayOverrides &overrides)
{
    // The target is set before the mode, so a diff requested below is already made against it.
    if (overrides.comparisonTarget)
        setComparisonTarget(*overrides.comparisonTarget);
    if (overrides.displayMode) {
        // Remembers the mode asked for, even if this file supports only another one and
        // supportedDisplayMode() picks that instead.
        m_memory.showsDiff = showsDiff(*overrides.displayMode);
        const ViewerDisplayMode before = m_store.displayMode();
        applyDisplayMode(supportedDisplayMode(*overrides.displayMode, currentPath()));
        // A window that already shows its file loads nothing more, so the
        // diff the new mode wants is asked for here.
        if (m_store.displayMode() != before)
            m_host.refreshDiff();
    }
    // A fragment takes precedence: when both are given, the line is ignored.
    if (overrides.fragment) {
        revealFragment(currentPath(), *overrides.fragment);
        return;
    }
    if (!overrides.line)
        return;
    const qint64 identifier = m_store.revealLineRequest() ? m_store.revealLineRequest()->identifier + 1 : 1;
    m_store.setRevealLineRequest(LineRevealRequest{identifier, *overrides.line, pathKey(currentPath())});
}

void ViewerDocumentPresenter::revealFragment(const QString &path, const QString &fragment)
{
    const qint64 identifier = m_store.revealLineRequest() ? m_store.revealLineRequest()->identifier + 1 : 1;
    m_store.setRevealLineRequest(LineRevealRequest{identifier, 1, pathKey(path), fragment});
}

std::optional<ViewerDisplayMode> ViewerDocumentPresenter::rememberedToggleTarget(bool toSource) const
{
    // The remembered mode belongs to one file, and it counts only if it lies on the side being
    // switched to and can still be selected.
    if (!m_sourceToggleReturn || m_sourceToggleReturn->first != pathKey(currentPath()))
        return std::nullopt;
    const ViewerDisplayMode mode = m_sourceToggleReturn->second;
    if (isSourceMode(mode) != toSource || !m_host.canSelect(mode))
        return std::nullopt;
    return mode;
}

ViewerDisplayMode ViewerDocumentPresenter::sourceToggleTarget() const
{
    const bool onSource = isSourceMode(m_store.displayMode());
    // Tried in order: the mode the last toggle came from, then the other diff mode if a diff is in
    // effect, then the plain mode of the other side. From renderedDiff on the rendered side with
    // nothing remembered, this gives diff if the host allows it, else source.
    if (const std::optional<ViewerDisplayMode> remembered = rememberedToggleTarget(!onSource))
        return *remembered;
    if (showsDiff(m_store.effectiveDisplayMode())) {
        const ViewerDisplayMode otherDiff = onSource ? ViewerDisplayMode::renderedDiff : ViewerDisplayMode::diff;
        if (m_host.canSelect(otherDiff))
            return otherDiff;
    }
    return onSource ? ViewerDisplayMode::rendered : ViewerDisplayMode::source;
}

void ViewerDocumentPresenter::toggleSourceView()
{
    const QString key = pathKey(currentPath());
    const ViewerDisplayMode before = m_store.effectiveDisplayMode();
    const ViewerDisplayMode target = sourceToggleTarget();
    setDisplayMode(target);
    // Must follow setDisplayMode(), which clears the remembered mode. It is stored only if the
    // switch took effect; going from rendered to source stores rendered, which the next toggle
    // returns to.
    if (m_store.effectiveDisplayMode() == target)
        m_sourceToggleReturn = std::make_pair(key, before);
}

void ViewerDocumentPresenter::migrate(const QString &from, const QString &to)
{
    // Both stores key their values by path, so a renamed file keeps its zoom, scroll positions and
    // rotation only if both are moved.
    m_zoomStore.migrate(from, to);
    m_memory.migrate(from, to);
}

} // namespace tandro
