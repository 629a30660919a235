/*
 * Builds the sidebar's model and coordinators and carries out moves between folders. A move first
 * changes the model's current directory and, if needed, its root, then asks the listing
 * coordinator for rows, which arrive later through a callback. The constructor fills in missing
 * dependencies and creates the objects in dependency order; attach then hands the host to those
 * that need it, and navigation does nothing before that. After the window switches files,
 * syncAfterSwitch picks the smallest change that shows the file, and SidebarPostSwitchSync applies
 * it and confirms the selection.
 */
#include "tandro/Sidebar/SidebarNavigator.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

namespace tandro {

namespace {

// Splits the path key, so two spellings with one key compare equal. Empty parts are skipped: /a/b
// gives two parts and / gives none.
QStringList components(const QString &path)
{
    return pathKey(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

// The arguments are captured by value because the work outlives the call. A folder that can't be
// read becomes a failed listing, which the model can tell from an empty folder.
DirectoryListerFunction SidebarNavigator::defaultDirectoryLister()
{
    return [](const QString &folder, SortOrder order, bool hidden) {
        return withBlockingWork(WorkPriority::userInitiated, [folder, order, hidden] {
            auto rows = DirectoryLister::childEntries(folder, order, hidden);
            return rows ? DirectoryListing{std::move(*rows), false} : DirectoryListing::failed();
        });
    };
}

// Unlike the root lister this passes an empty optional on, leaving the expansion state to handle a
// failed read.
ChildrenLister SidebarNavigator::defaultChildrenLister()
{
    return [](const QString &folder, SortOrder order, bool hidden) {
        return withBlockingWork(WorkPriority::userInitiated, [folder, order, hidden] {
            return DirectoryLister::childEntries(folder, order, hidden);
        });
    };
}

SidebarNavigator::SidebarNavigator(const QString &currentDirectory, std::vector<FileListEntry> entries,
                                   const std::optional<QString> &selection, const QString &home,
                                   SidebarDisplayDefaultsProviding &displayDefaults,
                                   const SidebarDisplayOverrides &overrides, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_home(home), m_displayDefaults(displayDefaults)
{
    if (!dependencies.directoryLister)
        dependencies.directoryLister = defaultDirectoryLister();
    if (!dependencies.childrenLister)
        dependencies.childrenLister = defaultChildrenLister();
    // Without a git reader the sidebar shows plain folders, as outside any
    // repository: no badges, no repository chip.
    if (!dependencies.git)
        dependencies.git = std::make_shared<SidebarGitReader>(nullptr, nullptr);
    if (!dependencies.makeGitIndexWatcher)
        dependencies.makeGitIndexWatcher = defaultFileWatcherFactory();
    // The model comes first because the others take it, and the tree, git status and base
    // directory must exist before the listing coordinator that receives them. All have this object
    // as parent and go with it.
    m_model = new FileListModel(currentDirectory, std::move(entries), selection,
                                overrides.appliedTo(displayDefaults.settings()), this);
    m_tree = new SidebarTreePresenter(m_model, std::move(dependencies.childrenLister), this);
    m_baseDirectory = new SidebarBaseDirectoryResolver(m_model, dependencies.git, this);
    m_gitStatus =
        new SidebarGitStatusCoordinator(m_model, dependencies.git, std::move(dependencies.makeGitIndexWatcher), this);
    m_history = new SidebarHistoryController(m_model, this);
    m_listing = new SidebarListingCoordinator(m_model, std::move(dependencies.directoryLister), &m_displayDefaults,
                                              m_tree, m_gitStatus, m_baseDirectory, this);
    m_layoutTransition = new SidebarLayoutTransition(m_model, m_tree, m_listing, this);
    m_baseDirectory->refresh();
}

void SidebarNavigator::attach(WeakInterface<SidebarNavigatorHost> host, const std::optional<SidebarListingSeed> &seed,
                              const QHash<QString, QString> &expanding)
{
    m_host = host;
    m_listing->setHost(host);
    m_gitStatus->setHost(host);
    m_baseDirectory->setHost(host);
    m_history->setHost(host);
    m_history->setNavigator(this);
    m_layoutTransition->setNavigator(this);
    // The expansion is adopted together with the seed or not at all. A refused seed leaves the
    // sidebar without rows until something lists the folder.
    if (seed && seed->canApply(*m_model)) {
        m_tree->applyRows(seed->listing, seed->directory);
        m_tree->adoptExpansion(expanding);
    }
}

// Changes the model alone and lists nothing; the callers start the listing afterwards. Until it
// arrives, the model's entries still belong to the old folder.
void SidebarNavigator::moveCurrentDirectory(const QString &folder)
{
    m_model->setCurrentDirectory(folder);
    updateRootDirectory(nativeBackedFileURL(folder));
    // In the drill-down layout the expansion survives for the way back.
    if (m_model->display().settings().layoutMode == SidebarLayoutMode::tree)
        m_tree->invalidateExpansion();
}

// Moves the root upwards only, when the folder is a true ancestor of it. With root /a/b/c, /a/b
// has fewer parts and they all match, so it becomes the root; /a/x differs in the second part and
// /a/b/c/d is longer, so both leave it alone.
void SidebarNavigator::updateRootDirectory(const QString &folder)
{
    const QStringList root = components(m_model->rootDirectory());
    const QStringList candidate = components(folder);
    if (candidate.size() >= root.size())
        return;
    for (qsizetype i = 0; i < candidate.size(); ++i) {
        if (candidate[i] != root[i])
            return;
    }
    m_model->setRootDirectory(folder);
}

void SidebarNavigator::navigateToFolder(const QString &folder,
                                        const std::function<void(const QString &)> &presentingFolder)
{
    // Never above where the path menu stops for the folder shown now.
    const QString limit = DirectoryLister::navigationLimit(nativeBackedFileURL(m_model->currentDirectory()), m_home);
    // Compared by path key, so the limit itself is allowed and anything above or beside it is
    // refused before any state changes.
    if (!m_host || !isSameOrBelow(pathKey(nativeBackedFileURL(folder)), pathKey(limit)))
        return;
    moveCurrentDirectory(folder);
    m_model->setSelection(std::nullopt);
    if (presentingFolder)
        presentingFolder(folder);
    // Recorded before the listing starts, so the step is in the history even if a newer listing
    // overtakes this one.
    m_history->record();
    // Publishes rows without the selection fallback of applyStandard, since the selection was
    // cleared above on purpose.
    m_listing->performListing(folder,
                              [this](SidebarNavigatorHost &, const QString &directory, DirectoryListing listing) {
                                  m_tree->applyRows(std::move(listing), directory);
                              });
}

void SidebarNavigator::applyDisplayChange(const SidebarDisplayChange &change)
{
    if (change.kind == SidebarDisplayChange::Kind::toggleLayoutMode)
        m_layoutTransition->toggleLayoutMode();
    else
        m_listing->applyDisplayChange(change);
}

// Three cases: a file already in the listing is just selected; one that the tree can reach by
// expanding folders is revealed; for any other the sidebar moves to the file's parent folder.
void SidebarNavigator::syncAfterSwitch(const QString &file)
{
    const bool reachable = m_model->isReachableInCurrentListing(file);
    const bool reveal = !reachable && m_layoutTransition->canRevealInTree(file);
    const std::optional<QString> folder =
        reachable || reveal ? std::nullopt : std::optional<QString>(parentPath(nativeBackedFileURL(file)));
    // With no folder and false for refreshing, this stops after setting the selection, so a
    // reachable file costs no listing. It must run before revealSelection, which opens the tree
    // down to the selected item.
    SidebarPostSwitchSync::apply(*this, folder, file, false);
    if (reveal)
        m_layoutTransition->revealSelection(m_model->currentDirectory());
    m_history->record();
}

void SidebarNavigator::cancelPendingWork()
{
    m_listing->cancelPending();
    m_baseDirectory->cancelPending();
    m_gitStatus->cancelPending();
    m_tree->invalidateExpansion();
}

namespace SidebarPostSwitchSync {

namespace {

// Selects what the entry index returns for the path, not the path as given, so the selection
// follows the listed entry.
void confirmSelection(const std::optional<QString> &path, SidebarNavigator &navigator)
{
    FileListModel &model = navigator.fileListModel();
    model.setSelection(path ? std::optional<QString>(model.entryIndex().matchingEntryURL(*path)) : std::nullopt);
}

} // namespace

// Confirms the selection twice when it lists: at once against the present rows, so the model is
// not left on the old item, and again once the new rows are in.
void apply(SidebarNavigator &navigator, const std::optional<QString> &movingTo, const std::optional<QString> &selecting,
           bool refreshesWhenStaying)
{
    if (movingTo)
        navigator.moveCurrentDirectory(*movingTo);
    confirmSelection(selecting, navigator);
    if (!movingTo && !refreshesWhenStaying)
        return;
    QPointer<SidebarNavigator> weak(&navigator);
    navigator.listing().refreshFileList([weak, selecting] {
        if (!weak)
            return false;
        confirmSelection(selecting, *weak);
        // True even when nothing was to be selected, which keeps applyStandard from choosing an
        // item of its own.
        return true;
    });
}

// When the window shows folder /a/b and the sidebar stands in /a, the row /a/b is selected. If the
// sidebar stands in /a/b itself there is no row for it, so the selection is cleared.
void restoreSelection(SidebarNavigator &navigator)
{
    SidebarNavigatorHost *host = navigator.host();
    if (!host)
        return;
    FileListModel &model = navigator.fileListModel();
    const std::optional<PreviewTarget> target = host->presentedTarget();
    if (target && target->isFolder()) {
        const bool own = pathKey(target->folderPath()) == pathKey(model.currentDirectory());
        model.setSelection(own ? std::nullopt : std::optional<QString>(target->folderPath()));
        return;
    }
    model.setSelection(host->currentFileURL());
}

} // namespace SidebarPostSwitchSync

} // namespace tandro
