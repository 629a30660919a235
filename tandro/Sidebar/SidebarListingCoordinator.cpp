/*
 * Runs a sidebar listing from request to selection. performListing starts the git status read and
 * the directory lister, then returns; the results come back on the main thread and are checked
 * against the generation counter before a callback gets the rows. refreshFileList supplies
 * applyStandard as that callback, which publishes the rows through the tree presenter and then
 * settles the selection. Display changes either re-filter the present rows or go through
 * refreshFileList again. Starting a listing and cancelling both raise the counter, so at most the
 * latest listing is applied.
 */
#include "tandro/Sidebar/SidebarListingCoordinator.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

namespace tandro {

// A seed fits just when it would equal the model's own first listing: same folder by path key,
// same sort order and hidden-file setting. Once the model has entries the seed is refused, so it
// can't replace newer rows.
bool SidebarListingSeed::canApply(const FileListModel &model) const
{
    const SidebarDisplaySettings &settings = model.display().settings();
    return !listing.didFailEnumeration && !model.hasLoadedEntries() &&
           pathKey(directory) == pathKey(model.currentDirectory()) && sortOrder == settings.sortOrder &&
           showHiddenFiles == settings.showHiddenFiles;
}

SidebarListingCoordinator::SidebarListingCoordinator(FileListModel *model, DirectoryListerFunction directoryLister,
                                                     SidebarDisplayDefaultsRecording *displayDefaults,
                                                     SidebarTreePresenter *tree, SidebarGitStatusCoordinator *gitStatus,
                                                     SidebarBaseDirectoryResolver *baseDirectory, QObject *parent)
    : QObject(parent), m_model(model), m_directoryLister(std::move(directoryLister)),
      m_displayDefaults(displayDefaults), m_tree(tree), m_gitStatus(gitStatus), m_baseDirectory(baseDirectory)
{}

void SidebarListingCoordinator::performListing(const QString &directory, OnApplied onApplied)
{
    if (!m_model || !m_tree || !m_gitStatus)
        return;
    if (m_baseDirectory)
        m_baseDirectory->refresh();
    const SidebarDisplaySettings settings = m_model->display().settings();
    // Expanded folders are read again beside the root listing, because the lister returns the
    // root's own children alone.
    m_tree->reloadExpandedChildren();
    const qint64 generation = ++m_generation;
    // The status read starts first and runs beside the listing.
    const SidebarGitStatusCoordinator::StatusRequest request =
        m_gitStatus->beginRequest(directory, GitStatusRefreshPolicy::always);
    if (!settings.showChangedFilesOnly)
        m_gitStatus->applyWhenReady(request);

    // Shared last step for both paths below. The host is looked up here, not captured, since the
    // window may have gone while the work ran.
    const auto finish = [this, generation, directory,
                         onApplied](DirectoryListing listing, const std::optional<GitStatusResult> &status,
                                    const SidebarGitStatusCoordinator::StatusRequest &req) {
        SidebarNavigatorHost *host = m_host.get();
        if (generation != m_generation || !host)
            return;
        // Under "changed files only" the filter needs the status before the rows.
        if (status && m_gitStatus)
            m_gitStatus->apply(*status, req);
        onApplied(*host, directory, std::move(listing));
    };

    // An earlier listing is not cancelled: its result meets the generation test.
    m_pendingListing = m_directoryLister(directory, settings.sortOrder, settings.showHiddenFiles);
    // With the changed-files filter off, rows are applied as soon as they arrive and the status
    // follows through applyWhenReady. With it on, the listing is held inside the second
    // continuation until the status is ready.
    continueOnMainThread(
        m_pendingListing, this,
        [this, finish, request, changedOnly = settings.showChangedFilesOnly, generation](DirectoryListing listing) {
            // The one copy out of the future's store; moved from here on. (Taking
            // the result instead races with the worker's promise in Qt 6.4.)
            if (!changedOnly) {
                finish(std::move(listing), std::nullopt, request);
                return;
            }
            // Checked here as well as in finish, so an overtaken listing doesn't overwrite
            // m_awaitedStatus, which may already belong to a newer one.
            if (generation != m_generation)
                return;
            m_awaitedStatus = request.task;
            continueOnMainThread(
                request.task, this,
                [finish, listing = std::move(listing), request](const GitStatusResult &status) mutable {
                    finish(std::move(listing), status, request);
                });
        });
}

void SidebarListingCoordinator::refreshFileList(CustomSelection applyCustomSelection)
{
    if (!m_host || !m_model)
        return;
    performListing(
        m_model->currentDirectory(),
        [this, applyCustomSelection](SidebarNavigatorHost &host, const QString &directory, DirectoryListing listing) {
            applyStandard(host, directory, std::move(listing), applyCustomSelection);
        });
}

void SidebarListingCoordinator::applyStandard(SidebarNavigatorHost &host, const QString &directory,
                                              DirectoryListing listing, const CustomSelection &applyCustomSelection)
{
    if (!m_model || !m_tree)
        return;
    const std::optional<QString> currentFile = host.currentFileURL();
    listing.rootChildren = DirectoryLister::appendingOpenFile(currentFile, std::move(listing.rootChildren), directory);
    m_tree->applyRows(std::move(listing), directory);
    // Runs after applyRows so the callback looks up its path among the new rows.
    if (applyCustomSelection && applyCustomSelection())
        return;
    if (const std::optional<QString> selected = m_model->selection()) {
        const QString key = pathKey(*selected);
        for (const FileListEntry &row : m_model->entries()) {
            if (row.pathKey == key)
                return;
        }
    }
    // A presented folder is the content itself, not a row to highlight, so the selection is
    // cleared.
    const std::optional<PreviewTarget> target = host.presentedTarget();
    if (target && target->isFolder()) {
        m_model->setSelection(std::nullopt);
        return;
    }
    m_model->setSelection(currentFile ? std::optional<QString>(m_model->entryIndex().matchingEntryURL(*currentFile))
                                      : std::nullopt);
}

void SidebarListingCoordinator::applyDisplayChange(const SidebarDisplayChange &change)
{
    if (!m_model)
        return;
    // Choosing the current sort order again must neither record defaults nor start a listing.
    if (change.kind == SidebarDisplayChange::Kind::setSortOrder &&
        change.sortOrder == m_model->display().settings().sortOrder)
        return;
    m_model->display().apply(change);
    if (m_displayDefaults)
        m_displayDefaults->record(m_model->display().settings());
    if (change.kind == SidebarDisplayChange::Kind::toggleChangedFilesOnly) {
        // The filter hides and shows rows; nothing is listed again.
        if (m_tree)
            m_tree->revealChangedFolders();
        // A fresh status is needed just when the filter was switched on; switching it off shows
        // the rows already held.
        if (m_model->display().settings().showChangedFilesOnly && m_gitStatus)
            m_gitStatus->refresh(GitStatusRefreshPolicy::always);
        return;
    }
    if (m_host)
        refreshFileList();
}

// A listing started as generation 5 finds 6 after this call and returns without touching the
// model.
void SidebarListingCoordinator::cancelPending()
{
    // Both run to their end and are dropped by the generation; the status
    // read may be shared with other windows and is never cancelled.
    ++m_generation;
    m_pendingListing = {};
    m_awaitedStatus = {};
}

} // namespace tandro
