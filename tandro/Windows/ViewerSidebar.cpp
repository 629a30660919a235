/*
 * Joins a file list and its navigator to the document area of one window. A file picked in the
 * list goes through performFileSwitch to the document's showFile, and the outcome comes back by
 * callback, which brings the sidebar along or puts the selection right. Folder and history moves
 * run through the navigator first, and the target it reports is then presented. start() has to
 * follow construction, as it attaches the navigator to this host. Callbacks hold a QPointer, since
 * the sidebar may be gone by the time they run.
 */
#include "tandro/Windows/ViewerSidebar.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/SidebarViews/FileListView.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace tandro {

namespace {

// Works on the path's text, so the file need not exist: /a/b/c.md gives /a/b. A relative path is
// resolved against the working directory.
QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

ViewerSidebar::ViewerSidebar(ViewerSidebarDocument &document, Setup setup, QObject *parent)
    : QObject(parent), m_document(document), m_seed(std::move(setup.seed))
{
    // A window that replaces another's place starts where that sidebar stood.
    const std::optional<SidebarPosition> position =
        m_seed.replacement ? m_seed.replacement->position : std::optional<SidebarPosition>();
    const QString folder = position ? position->currentDirectory : folderOf(setup.file);
    // The navigator gets these settings by reference, so they are kept as members. Being declared
    // before m_navigator, they are destroyed after it.
    if (!setup.displayDefaults) {
        m_ownDefaults = UserDefaults::makeInMemory();
        m_ownDisplayDefaults = std::make_unique<SidebarDisplayDefaults>(*m_ownDefaults);
        setup.displayDefaults = m_ownDisplayDefaults.get();
    }
    if (!setup.dependencies.git)
        setup.dependencies.git = std::make_shared<SidebarGitReader>(nullptr, nullptr);
    if (setup.home.isEmpty())
        setup.home = QDir::homePath();
    m_navigator =
        std::make_unique<SidebarNavigator>(folder, std::vector<FileListEntry>{}, setup.file, setup.home,
                                           *setup.displayDefaults, setup.overrides, std::move(setup.dependencies));
    // The constructor takes just the listed folder, so the root is set afterwards: a sidebar that
    // stood in /a/b under the root /a comes back with both.
    if (position)
        m_navigator->updateRootDirectory(position->rootDirectory);
}

ViewerSidebar::ViewerSidebar(ViewerSidebarDocument &document, std::unique_ptr<SidebarNavigator> navigator,
                             SidebarInheritance::Seed seed, QObject *parent)
    : QObject(parent), m_document(document), m_seed(std::move(seed)), m_navigator(std::move(navigator))
{}

ViewerSidebar::~ViewerSidebar()
{
    // Done here, while the navigator and the other members still exist.
    cancelPendingWork();
}

FileListView *ViewerSidebar::view()
{
    // m_view empties itself when the widget owning the view destroys it, so a later call makes a
    // new view instead of returning a dangling one.
    if (!m_view)
        m_view = new FileListView(&model(), WeakInterface<FileListViewHost>(this), m_navigator->home());
    return m_view;
}

const NavigationHistory &ViewerSidebar::history() const
{
    return m_navigator->historyController().history();
}

void ViewerSidebar::start()
{
    m_navigator->attach(WeakInterface<SidebarNavigatorHost>(this), m_seed.listing, m_seed.expansion);
    // The seed serves the first listing and expansion only; what it held is let go here.
    m_seed = SidebarInheritance::Seed::none();
    m_navigator->listing().refreshFileList();
    if (m_document.currentFile())
        m_navigator->historyController().record();
}

void ViewerSidebar::switchFile(const QString &path)
{
    const std::optional<QString> current = m_document.currentFile();
    // Compared by key and not by text, so two spellings with the same key count as one file and
    // start no switch.
    if (current && pathKey(path) == pathKey(*current)) {
        // The same file: only a folder listing in its place gives way to it.
        if (m_document.presentedTarget().isFolder()) {
            m_document.present(PreviewTarget::file());
            m_navigator->syncAfterSwitch(*current);
        }
        return;
    }
    QPointer<ViewerSidebar> self(this);
    performFileSwitch(path, [self, path](FileSwitchOutcome outcome) {
        if (!self)
            return;
        // Any outcome but switched leaves the document where it was, so the list's selection is
        // brought back in line with it.
        if (outcome == FileSwitchOutcome::switched)
            self->m_navigator->syncAfterSwitch(path);
        else
            SidebarPostSwitchSync::restoreSelection(*self->m_navigator);
    });
}

void ViewerSidebar::moveToAdjacentFile(SlideKeyAction action)
{
    // One snapshot serves the whole step. An action that is neither next nor previous leaves
    // `file` empty and switches nothing.
    const FileListSnapshot snapshot = model().listSnapshot();
    std::optional<FileListEntry> file;
    if (action == SlideKeyAction::next)
        file = snapshot.nextFile(model().selection());
    else if (action == SlideKeyAction::previous)
        file = snapshot.previousFile(model().selection());
    if (file)
        switchFile(file->url);
}

void ViewerSidebar::documentDidSwitch(const QString &path)
{
    // A switch this sidebar started is synced by its own callback, once the outcome is known;
    // following it here as well would sync twice.
    if (m_switchingTo == path)
        return;
    m_navigator->syncAfterSwitch(path);
}

void ViewerSidebar::documentDidRename(const QString &from, const QString &to)
{
    if (pathKey(from) == pathKey(to))
        return;
    const QString folder = folderOf(to);
    // Renaming /a/x.md to /a/y.md keeps the sidebar in /a, while moving it to /b/x.md takes the
    // sidebar to /b.
    if (pathKey(folder) != pathKey(model().currentDirectory()))
        m_navigator->moveCurrentDirectory(folder);
    // The listing is read again even when the folder stayed the same, because a name in it
    // changed.
    if (m_navigator->listing().host())
        m_navigator->listing().refreshFileList();
    m_navigator->historyController().history().renameOccurred(from, to);
    historyStateDidChange();
}

void ViewerSidebar::performFileSwitch(const QString &path, std::function<void(FileSwitchOutcome)> done)
{
    m_switchingTo = path;
    QPointer<ViewerSidebar> self(this);
    m_document.showFile(path, [self, path, done = std::move(done)](FileSwitchOutcome outcome) {
        if (!self)
            return;
        // Another switch may have begun meanwhile: with /a/x.md and then /a/y.md under way, a late
        // answer for x.md must not clear the mark for y.md. The mark goes before `done` runs, so a
        // follow-up started there sets its own.
        if (self->m_switchingTo == path)
            self->m_switchingTo.reset();
        done(outcome);
    });
}

void ViewerSidebar::navigateToFolder(const QString &folder)
{
    QPointer<ViewerSidebar> self(this);
    // The document area shows the folder the navigator reports as listed, not the one asked for,
    // and only when that report comes.
    m_navigator->navigateToFolder(QFileInfo(folder).absoluteFilePath(), [self](const QString &listed) {
        if (self)
            self->m_document.present(PreviewTarget::folder(listed));
    });
}

void ViewerSidebar::navigateHistory(int step)
{
    QPointer<ViewerSidebar> self(this);
    m_navigator->historyController().navigate(step, [self](const PreviewTarget &target) {
        if (self)
            self->m_document.present(target);
    });
}

void ViewerSidebar::refreshListing()
{
    if (m_navigator->listing().host())
        m_navigator->listing().refreshFileList();
}

void ViewerSidebar::cancelPendingWork()
{
    m_navigator->cancelPendingWork();
}

std::optional<QString> ViewerSidebar::currentFileURL() const
{
    return m_document.currentFile();
}

std::optional<PreviewTarget> ViewerSidebar::presentedTarget() const
{
    return m_document.presentedTarget();
}

void ViewerSidebar::historyStateDidChange()
{
    m_document.refreshChrome();
}

void ViewerSidebar::gitContextDidChange()
{
    m_document.refreshGitContext();
}

GitComparisonTarget ViewerSidebar::comparisonTarget() const
{
    return m_document.comparisonTarget();
}

void ViewerSidebar::fileListDidSelectFile(const QString &path)
{
    if (m_document.currentFile()) {
        switchFile(path);
        return;
    }
    // No document to switch: the file's window takes this one's place once
    // the list has finished with the click or key. A pick refused leaves
    // nothing selected.
    QPointer<ViewerSidebar> self(this);
    QTimer::singleShot(0, this, [self, path] {
        if (!self)
            return;
        self->performFileSwitch(path, [self](FileSwitchOutcome outcome) {
            // Only notSwitched clears the selection. There is no earlier document here whose row
            // could be selected again, as switchFile does.
            if (outcome == FileSwitchOutcome::notSwitched && self)
                self->model().setSelection(std::nullopt);
        });
    });
}

// Shows the folder in the document area and leaves the list where it is;
// fileListDidRequestNavigation moves the list into the folder as well.
void ViewerSidebar::fileListDidSelectFolder(const QString &path)
{
    m_document.present(PreviewTarget::folder(path));
}

void ViewerSidebar::fileListDidRequestNavigation(const QString &folder)
{
    navigateToFolder(folder);
}

void ViewerSidebar::fileListDidRequestOpenElsewhere(const QString &path, OpenDisposition disposition)
{
    m_document.openElsewhere(path, disposition);
}

void ViewerSidebar::fileListDidRequestExpand(const FileListEntry &entry)
{
    m_navigator->tree().expand(entry);
}

void ViewerSidebar::fileListDidRequestCollapse(const FileListEntry &entry)
{
    m_navigator->tree().collapse(entry);
}

void ViewerSidebar::fileListDidRequestDisplayChange(const SidebarDisplayChange &change)
{
    m_navigator->applyDisplayChange(change);
}

void ViewerSidebar::fileListDidRequestComparisonTarget(GitComparisonTarget target)
{
    // Picking the target already in use costs no git refresh.
    if (target == m_document.comparisonTarget())
        return;
    m_document.setComparisonTarget(target);
    // Comes after the document took the new target, so comparisonTarget() already answers with it
    // during the refresh.
    m_navigator->gitStatus().refresh(GitStatusRefreshPolicy::always);
}

std::optional<bool> ViewerSidebar::resolvedSidebarCollapsed() const
{
    return m_document.sidebarCollapsed();
}

} // namespace tandro
