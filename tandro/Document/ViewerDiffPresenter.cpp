/*
 * Loads the git diff for a window's file in the background and writes the outcome to the
 * ViewerStore. Each refresh() reads file, mode and target afresh, starts a request and remembers
 * what it was for; the continuation compares that with the window's state at that time before it
 * stores anything. Requests are neither merged nor cancelled, so several can be under way at once.
 */
#include "tandro/Document/ViewerDiffPresenter.h"

#include "TandroKit/Foundation/BlockingWork.h"

#include "TandroKit/GitIndexing/GitFileIndexing.h"
#include "tandro/Git/GitDiffLoader.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/ViewerStore.h"

#include <QFileInfo>

namespace tandro {

ViewerDiffPresenter::ViewerDiffPresenter(GitDiffLoader *loader, std::shared_ptr<GitFileIndexing> gitFileIndex,
                                         ViewerStore &store, DiffDisplayPreference &displayPreference,
                                         ViewerDiffPresenterHost &host, QObject *parent)
    : QObject(parent), m_loader(loader), m_gitFileIndex(std::move(gitFileIndex)), m_store(store),
      m_displayPreference(displayPreference), m_host(host)
{}

void ViewerDiffPresenter::refresh()
{
    const std::optional<QString> path = m_host.diffedFile();
    const ViewerDisplayMode mode = m_store.displayMode();
    // m_loader is a QPointer, so a loader destroyed in the meantime counts as none. Storing
    // unavailable here also removes a diff left from an earlier file or mode.
    if (!m_loader || !path || !showsDiff(mode) || !m_host.capabilities().allowsMode(mode)) {
        m_store.setDiffContent(ViewerDiffContent::unavailable());
        return;
    }
    const GitComparisonTarget target = m_store.comparisonTarget();
    const QString folder = QFileInfo(*path).absolutePath();
    std::shared_ptr<GitFileIndexing> index = m_gitFileIndex;
    // The callback owns its own reference to the index and a copy of the folder, so it does not
    // depend on this presenter still existing when it is called. Without an index it answers that
    // no repository root is known.
    QFuture<std::optional<GitFileDiff>> diff =
        m_loader->diff(*path, target, [index, folder](const QString &) -> std::optional<QString> {
            return index ? index->repositoryRootForDirectory(folder) : std::nullopt;
        });
    // A diff on screen stays while the new one loads.
    if (m_store.diffContent().isUnavailable())
        m_store.setDiffContent(ViewerDiffContent::pending());
    // Counts requests, not files: two refreshes in a row for one file make it 2 until the first
    // answer arrives.
    ++m_pending;
    const QString capturedPath = *path;
    QPointer<ViewerDiffPresenter> self(this);
    continueOnMainThread(diff, this, [self, capturedPath, target](const std::optional<GitFileDiff> &outcome) {
        if (!self)
            return;
        // Lowered before the result is judged, since an outdated answer is an answer too;
        // otherwise the count would never return to 0.
        --self->m_pending;
        const std::optional<QString> current = self->m_host.diffedFile();
        // If the window went from a.txt to b.txt during the load, the captured a.txt no longer
        // matches and the result is dropped. A window with no file fails as well, because an empty
        // optional never equals a path.
        const bool stillFits = current == capturedPath && showsDiff(self->m_store.displayMode()) &&
                               self->m_store.comparisonTarget() == target;
        if (stillFits) {
            // An empty outcome fails each of these tests and ends as unavailable, like an unlisted
            // kind, so a pending state does not linger.
            if (outcome && outcome->kind == GitFileDiff::Kind::diff)
                self->m_store.setDiffContent(ViewerDiffContent::diff(outcome->text));
            else if (outcome && outcome->kind == GitFileDiff::Kind::tooLarge)
                self->m_store.setDiffContent(ViewerDiffContent::tooLarge(outcome->byteCount));
            else if (outcome && outcome->kind == GitFileDiff::Kind::binary)
                self->m_store.setDiffContent(ViewerDiffContent::notText());
            else if (outcome && outcome->kind == GitFileDiff::Kind::noCommits)
                self->m_store.setDiffContent(ViewerDiffContent::noCommits());
            else
                self->m_store.setDiffContent(ViewerDiffContent::unavailable());
        }
    });
}

void ViewerDiffPresenter::toggleLayout()
{
    // The choice is written to the preference object and not to the store, so it does not start a
    // new diff; only the arrangement of the lines changes.
    m_displayPreference.setLayout(m_displayPreference.layout() == ViewerDiffBridge::Layout::sideBySide
                                      ? ViewerDiffBridge::Layout::inlineLayout
                                      : ViewerDiffBridge::Layout::sideBySide);
}

} // namespace tandro
