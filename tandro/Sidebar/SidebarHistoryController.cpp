/*
 * Records where a window stands and brings it back there on back and forward steps. record()
 * pushes folder, current file and presentation as one entry. navigate() moves the history first;
 * applyEntry() then switches the file if needed, and showEntry() presents the place and syncs the
 * list. The outcome comes through a callback, possibly after navigate() has returned, and a
 * failure moves the history back.
 */
#include "tandro/Sidebar/SidebarHistoryController.h"

#include "TandroKit/Files/PathKey.h"
#include "tandro/Sidebar/SidebarNavigator.h"

namespace tandro {

SidebarHistoryController::SidebarHistoryController(FileListModel *model, QObject *parent)
    : QObject(parent), m_model(model)
{}

void SidebarHistoryController::setNavigator(SidebarNavigator *navigator)
{
    m_navigator = navigator;
}

HistoryPresentation SidebarHistoryController::currentPresentation(const SidebarNavigatorHost &host) const
{
    const std::optional<PreviewTarget> target = host.presentedTarget();
    if (!target)
        return HistoryPresentation::folder();
    if (!target->isFolder()) {
        const std::optional<QString> file = host.currentFileURL();
        return file ? HistoryPresentation::file(*file) : HistoryPresentation::folder();
    }
    // The list's own folder is stored without a path; showEntry() then falls back on the entry's
    // directory and passes no selection.
    if (pathKey(target->folderPath()) == pathKey(m_model->currentDirectory()))
        return HistoryPresentation::folder();
    return HistoryPresentation::folder(target->folderPath());
}

void SidebarHistoryController::record()
{
    SidebarNavigatorHost *host = m_host.get();
    if (!host || !m_model)
        return;
    m_history.push(HistoryEntry{m_model->currentDirectory(), host->currentFileURL(), currentPresentation(*host)});
    if (SidebarNavigatorHost *still = m_host.get())
        still->historyStateDidChange();
}

void SidebarHistoryController::navigate(int step, const Presenting &presenting)
{
    const std::optional<HistoryEntry> entry = m_history.move(step);
    if (!entry)
        return;
    QPointer<SidebarHistoryController> self(this);
    // The answer can come after this controller is gone, hence the guard. If a step of -1 fails,
    // the history moves by 1 again; the host is told in both cases.
    applyEntry(*entry, presenting, [self, step](bool applied) {
        if (!self)
            return;
        if (!applied)
            self->m_history.move(-step); // the history keeps matching what the window shows
        if (SidebarNavigatorHost *host = self->m_host.get())
            host->historyStateDidChange();
    });
}

void SidebarHistoryController::applyEntry(const HistoryEntry &entry, const Presenting &presenting,
                                          std::function<void(bool applied)> done)
{
    SidebarNavigatorHost *host = m_host.get();
    if (!host || !m_navigator || !m_model) {
        done(false);
        return;
    }
    const bool sameFolder = pathKey(entry.directory) == pathKey(m_model->currentDirectory());
    std::optional<QString> switchTo = entry.file;
    const std::optional<QString> current = host->currentFileURL();
    // A file already shown needs no switch: the entry is then applied at once, and `done` runs
    // before this call returns.
    if (switchTo && current && pathKey(*current) == pathKey(*switchTo))
        switchTo.reset();
    if (!switchTo) {
        done(showEntry(entry, presenting, sameFolder));
        return;
    }
    // Whether the file is still there is asked off the main thread.
    QPointer<SidebarHistoryController> self(this);
    host->performFileSwitch(*switchTo, [self, entry, presenting, sameFolder, done](FileSwitchOutcome outcome) {
        // The order of the tests matters: showEntry() is reached only with a living controller and
        // a completed switch, and `done` hears false otherwise.
        done(self && outcome == FileSwitchOutcome::switched && self->showEntry(entry, presenting, sameFolder));
    });
}

bool SidebarHistoryController::showEntry(const HistoryEntry &entry, const Presenting &presenting, bool sameFolder)
{
    std::optional<QString> selecting;
    if (entry.presentation.kind() == HistoryPresentation::Kind::folder) {
        if (presenting)
            presenting(PreviewTarget::folder(entry.presentation.path().value_or(entry.directory)));
        selecting = entry.presentation.path();
    } else {
        if (presenting)
            presenting(PreviewTarget::file());
        selecting = entry.presentation.path();
    }
    // Tested again because the file switch and `presenting` both run code outside this class, and
    // the navigator may be gone by now.
    if (!m_navigator)
        return false;
    SidebarPostSwitchSync::apply(*m_navigator, sameFolder ? std::nullopt : std::optional<QString>(entry.directory),
                                 selecting, true);
    return true;
}

} // namespace tandro
