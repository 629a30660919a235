// The window's document commands and what its toolbar reads and asks.
#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/ViewerDiffPresenter.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Git/GitComparisonBaseResolver.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerSplitView.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowControllerDelegate.h"

namespace tandro {

ViewerCommandState ViewerWindowController::commandState(std::optional<int> senderTag) const
{
    ViewerCommandState state;
    state.capabilities = capabilities();
    state.effectiveMode = effectiveDisplayMode();
    const ViewerCapabilities caps = state.capabilities;
    state.canSelect = [caps](ViewerDisplayMode mode) { return caps.allowsMode(mode); };
    state.senderTag = senderTag;
    state.hasSplitView = m_split != nullptr;
    state.sidebarCollapsed = !m_split || m_split->resolvedSidebarCollapsed();
    state.isViewerKind = m_kind == ViewerWindowKind::viewer;
    return state;
}

bool ViewerWindowController::perform(ViewerCommand command, std::optional<int> senderTag)
{
    if (!m_document || !ViewerWindowCommands::allowed(command, commandState(senderTag)))
        return false;
    DocumentCommandController &commands = m_document->documentCommands();
    switch (command) {
    case ViewerCommand::zoomIn:
        commands.changeZoom(ZoomChange::zoomIn);
        break;
    case ViewerCommand::zoomOut:
        commands.changeZoom(ZoomChange::zoomOut);
        break;
    case ViewerCommand::resetZoom:
        commands.changeZoom(ZoomChange::reset);
        break;
    case ViewerCommand::printDocument:
        commands.printDocument(m_window.get());
        break;
    case ViewerCommand::find:
        commands.renderer().toggleFind();
        break;
    case ViewerCommand::findNext:
        commands.renderer().findNext();
        break;
    case ViewerCommand::findPrevious:
        commands.renderer().findPrevious();
        break;
    case ViewerCommand::documentJump:
        commands.toggleJump();
        break;
    case ViewerCommand::toggleLineNumbers: {
        ShowLineNumbersSetting &setting = m_document->store().lineNumbersSetting();
        setting.setEnabled(!setting.isEnabled());
        refreshChrome();
        break;
    }
    case ViewerCommand::toggleSourceView:
        m_document->presenter().toggleSourceView();
        break;
    case ViewerCommand::selectDisplayMode:
        chooseDisplayMode(*ViewerWindowCommands::segmentForTag(*senderTag));
        break;
    case ViewerCommand::toggleDiff:
        m_document->toggleDiff();
        break;
    case ViewerCommand::selectComparisonTarget:
        m_document->presenter().setComparisonTarget(*ComparisonTargetPresentation::target(*senderTag));
        refreshChrome();
        break;
    case ViewerCommand::toggleDiffLayout:
        m_document->diffPresenter().toggleLayout();
        // This window's own chrome first, with or without a delegate; then
        // every other window, whose diff-layout item shows the shared
        // preference too.
        refreshChrome();
        if (m_delegate) {
            if (ViewerWindowManager *manager = m_delegate->windowManager())
                manager->display().refreshAllWindows();
        }
        break;
    case ViewerCommand::toggleBookmark:
        if (m_bookmarks)
            m_bookmarks->toggle(m_document->store().pendingPath().value_or(m_shownPath));
        refreshChrome();
        break;
    case ViewerCommand::goBack:
        navigateHistory(-1);
        break;
    case ViewerCommand::goForward:
        navigateHistory(1);
        break;
    case ViewerCommand::focusContentSurface:
        commands.renderer().focusSurface();
        break;
    case ViewerCommand::focusSidebar:
        // Into the list itself, at once when it is on screen.
        m_sidebar->model().tableFocuser().requestFocus();
        break;
    case ViewerCommand::toggleSidebar:
        m_split->toggleSidebar();
        refreshChrome();
        break;
    }
    return true;
}

ViewerCapabilities ViewerWindowController::capabilities() const
{
    if (!m_document)
        return {};
    ViewerCapabilities caps = m_document->capabilities();
    caps.canBookmark = caps.canBookmark && m_bookmarks;
    return caps;
}

ViewerDisplayMode ViewerWindowController::effectiveDisplayMode() const
{
    return m_document ? m_document->store().effectiveDisplayMode() : ViewerDisplayMode::rendered;
}

bool ViewerWindowController::showLineNumbers() const
{
    return m_document && m_document->store().lineNumbersSetting().isEnabled();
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
    return m_document && m_bookmarks &&
           m_bookmarks->isBookmarked(m_document->store().pendingPath().value_or(m_shownPath));
}

ViewerDiffBridge::Layout ViewerWindowController::diffLayout() const
{
    return m_document ? m_document->diffPresenter().displayPreference().layout()
                      : ViewerDiffBridge::Layout::inlineLayout;
}

void ViewerWindowController::chooseDisplayMode(ViewerDisplayMode mode)
{
    if (!m_document)
        return;
    const ViewerCapabilities caps = capabilities();
    m_document->presenter().setDisplayMode(ViewerWindowCommands::modeForSegment(
        mode, effectiveDisplayMode(), [caps](ViewerDisplayMode m) { return caps.allowsMode(m); }));
    refreshChrome();
}

void ViewerWindowController::toggleDiff()
{
    perform(ViewerCommand::toggleDiff);
}

void ViewerWindowController::toggleDiffLayout()
{
    perform(ViewerCommand::toggleDiffLayout);
}

void ViewerWindowController::toggleLineNumbers()
{
    perform(ViewerCommand::toggleLineNumbers);
}

GitComparisonTarget ViewerWindowController::comparisonTarget() const
{
    return m_document ? m_document->store().comparisonTarget() : GitComparisonTarget::parentBranch;
}

void ViewerWindowController::toggleBookmark()
{
    perform(ViewerCommand::toggleBookmark);
}

bool ViewerWindowController::canSelect(ViewerDisplayMode mode) const
{
    return capabilities().allowsMode(mode);
}

const NavigationHistory &ViewerWindowController::navigationHistory() const
{
    return m_sidebar->history();
}

void ViewerWindowController::navigateHistory(int steps)
{
    if (!m_document)
        return;
    m_document->navigateHistory(steps);
    retitle();
}

void ViewerWindowController::selectComparisonTarget(GitComparisonTarget target)
{
    perform(ViewerCommand::selectComparisonTarget, ComparisonTargetPresentation::menuItemTag(target));
}

} // namespace tandro
