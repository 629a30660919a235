// The window's document commands and what its menus and toolbar read of it.
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowCommands.h"
#include "tandro/Windows/ViewerWindowController.h"

namespace tandro {

// Takes one snapshot of the window's state. commandStates and perform both judge by it, so what a
// menu shows as enabled and what a command accepts follow the same values. Nothing is cached: each
// call reads the document, sidebar and split view anew.
ViewerMenuValidationSource ViewerWindowController::validationSource() const
{
    ViewerMenuValidationSource source;
    source.capabilities = capabilities();
    source.effectiveMode = effectiveDisplayMode();
    source.showLineNumbers = m_document && m_document->store().lineNumbersSetting().isEnabled();
    source.isBookmarked = isBookmarked();
    source.diffLayout =
        m_document ? m_document->diffPresenter().displayPreference().layout() : ViewerDiffBridge::Layout::inlineLayout;
    source.comparison = comparisonMenuState();
    source.canGoBack = canGoBack();
    source.canGoForward = canGoForward();
    source.canToggleSidebar = canToggleSidebar();
    source.canFocusSidebar = canFocusSidebar();
    source.hasSplitView = m_split != nullptr;
    // A window without a split view counts as collapsed.
    source.sidebarCollapsed = !m_split || m_split->resolvedSidebarCollapsed();
    source.isViewerKind = m_kind == ViewerWindowKind::viewer;
    return source;
}

QList<CommandState> ViewerWindowController::commandStates(const QList<Command> &commands) const
{
    return ViewerMenuValidator::validate(commands, validationSource());
}

bool ViewerWindowController::perform(Command command)
{
    // The condition is tested again on fresh state, because the window may have changed since the
    // menu or toolbar was last validated. The document test comes first, so no command runs once
    // the document area is gone.
    if (!m_document || !ViewerWindowCommands::allowed(command, validationSource()))
        return false;
    ViewerWindowCommands::entry(command)->perform(*this);
    return true;
}

ViewerCapabilities ViewerWindowController::capabilities() const
{
    if (!m_document)
        return {};
    ViewerCapabilities caps = m_document->capabilities();
    // The document area's answer is only ever narrowed here: bookmarking also needs a store, and
    // the weak pointer turns null when that store is destroyed.
    caps.canBookmark = caps.canBookmark && m_bookmarks;
    return caps;
}

ViewerDisplayMode ViewerWindowController::effectiveDisplayMode() const
{
    return m_document ? m_document->store().effectiveDisplayMode() : ViewerDisplayMode::rendered;
}

bool ViewerWindowController::isSourceMode() const
{
    return tandro::isSourceMode(effectiveDisplayMode());
}

ComparisonMenuState ViewerWindowController::comparisonMenuState() const
{
    ComparisonMenuState state;
    state.selectedTarget = comparisonTarget();
    const std::optional<SidebarGitStatus> &status = m_sidebar->model().gitStatus();
    state.selectableTargets = ComparisonTargetPresentation::selectableTargets(
        state.selectedTarget, status ? status->comparison : std::nullopt);
    // Nothing to compare against in a folder outside a usable repository.
    const std::optional<BaseDirectoryDescriptor> base = m_sidebar->model().baseDirectory();
    // A base directory that is not known yet leaves the comparison enabled; only a known one of
    // another kind than repository disables it. Slide windows never offer it.
    state.isEnabled =
        m_kind == ViewerWindowKind::viewer && (!base || base->kind == BaseDirectoryDescriptor::Kind::repository);
    return state;
}

bool ViewerWindowController::canGoBack() const
{
    return navigationHistory().currentIndex() > 0;
}

bool ViewerWindowController::canGoForward() const
{
    const NavigationHistory &history = navigationHistory();
    // With three entries, index 1 can go forward (1 < 2) and index 2 cannot. A negative index,
    // with no current entry, is ruled out first.
    return history.currentIndex() >= 0 && history.currentIndex() < history.entries().size() - 1;
}

bool ViewerWindowController::canToggleSidebar() const
{
    return m_kind == ViewerWindowKind::viewer;
}

bool ViewerWindowController::canFocusSidebar() const
{
    return !m_split || !m_split->isSidebarCollapsed();
}

bool ViewerWindowController::isBookmarked() const
{
    // A pending path wins over the shown one, so during a file switch the answer is already about
    // the new file. toggleBookmark must pick its path the same way, or the check mark and the
    // toggle would concern different files.
    return m_document && m_bookmarks &&
           m_bookmarks->isBookmarked(m_document->store().pendingPath().value_or(m_shownPath));
}

void ViewerWindowController::chooseDisplayMode(ViewerDisplayMode mode)
{
    if (!m_document)
        return;
    const ViewerCapabilities caps = capabilities();
    // The mode that gets set can differ from the requested one: modeForSegment picks it from the
    // request, the current mode and what the document allows.
    m_document->presenter().setDisplayMode(ViewerWindowCommands::modeForSegment(
        mode, effectiveDisplayMode(), [caps](ViewerDisplayMode m) { return caps.allowsMode(m); }));
    refreshChrome();
}

void ViewerWindowController::toggleBookmark()
{
    if (m_document && m_bookmarks)
        m_bookmarks->toggle(m_document->store().pendingPath().value_or(m_shownPath));
    // Runs even when nothing was toggled, so the toolbar is brought back in line with the actual
    // state.
    refreshChrome();
}

GitComparisonTarget ViewerWindowController::comparisonTarget() const
{
    return m_document ? m_document->store().comparisonTarget() : GitComparisonTarget::parentBranch;
}

const NavigationHistory &ViewerWindowController::navigationHistory() const
{
    // The history lives in the sidebar, so the reference is valid only as long as the sidebar is.
    return m_sidebar->history();
}

void ViewerWindowController::navigateHistory(int steps)
{
    if (!m_document)
        return;
    m_document->navigateHistory(steps);
    // Comes after the step, since the title has to follow the file that is now current.
    retitle();
}

} // namespace tandro
