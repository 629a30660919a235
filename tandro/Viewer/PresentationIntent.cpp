/*
 * Holds what a window presents and signals only when the target really changes, so presenting the
 * same one twice is harmless.
 */
#include "tandro/Viewer/PresentationIntent.h"

#include "TandroKit/Loading/FileReading.h"

namespace tandro {

PresentationIntent::PresentationIntent(std::shared_ptr<const FileReading> folderReader, QObject *parent)
    : QObject(parent), m_folderReader(std::move(folderReader))
{}

void PresentationIntent::present(const PreviewTarget &target)
{
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

void PresentationIntent::presentExisting(const PreviewTarget &target)
{
    // Checked at the time of the call; a folder deleted later stays the target.
    if (target.isFolder() && !m_folderReader->directoryExists(target.folderPath())) {
        present(PreviewTarget::file());
        return;
    }
    present(target);
}

} // namespace tandro
