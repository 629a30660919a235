/*
 * Derives what a document's surface stack should show from the viewer's state, without changing
 * that state. One group of functions picks the visible layers and whether a web layer is needed at
 * all; rendererDiffState() turns display mode, paths and diff content into the value handed to the
 * renderer.
 */
#include "tandro/Document/SurfaceLayers.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Git/GitDiffReader.h"

#include <QLocale>

namespace tandro {

SurfaceLayers SurfaceLayers::make(bool rejected, bool isPDF, bool showsLoadingIndicator)
{
    SurfaceLayers layers;
    layers.web = !rejected && !isPDF;
    layers.pdf = !rejected && isPDF;
    layers.pdfOverlays = layers.pdf;
    // Rejection wins over loading: a rejected file hides both surfaces and shows its message even
    // if the indicator is asked for. Loading does not hide the surface, so web or pdf can be true
    // together with Status::loading.
    if (rejected)
        layers.status = Status::unsupported;
    else if (showsLoadingIndicator)
        layers.status = Status::loading;
    return layers;
}

SurfaceLayers SurfaceLayers::make(const ViewerStore &store)
{
    const ViewerContentState &content = store.contentState();
    const bool loadingPDF = store.pendingFileType().kind() == FileType::Kind::pdf;
    // Two files can be involved: the layer follows the kind of the loaded content, while the
    // indicator is held back by the kind of the pending one.
    return make(content.rejectReason().has_value(), content.fileType().kind() == FileType::Kind::pdf,
                content.showsLoadingIndicator() && !loadingPDF);
}

bool needsWebSurface(bool webViewExists, const ViewerContentState &content, const FileType &openingFileType)
{
    if (webViewExists)
        return true;
    // Before anything is loaded the content has no path and its kind says nothing yet, so the
    // opening kind decides.
    const FileType &kind = content.filePath() ? content.fileType() : openingFileType;
    return kind.kind() != FileType::Kind::pdf;
}

DiffState rendererDiffState(const ViewerStore &store, ViewerDiffBridge::Layout layout)
{
    const ViewerDisplayMode mode = store.displayMode();
    if (!showsDiff(mode))
        return DiffState::none();
    const std::optional<QString> &shown = store.contentState().filePath();
    const std::optional<QString> pending = store.pendingPath();
    // Two absent paths count as the same file. The has_value() comparison comes first, so *pending
    // is read only when both are set. With nothing shown and a path pending, the result is false
    // and the diff waits.
    const bool sameFile = shown.has_value() == pending.has_value() && (!shown || pathKey(*shown) == pathKey(*pending));
    if (!sameFile)
        return DiffState::pending();
    const ViewerDiffContent &diff = store.diffContent();
    if (diff.isDiff())
        return DiffState(diff.patch(),
                         mode == ViewerDisplayMode::renderedDiff ? ViewerDiffBridge::Layout::inlineLayout : layout);
    if (diff.isPending())
        return DiffState::pending();
    // Without a word the document would look like a file without changes.
    if (const std::optional<qint64> bytes = diff.tooLargeBytes()) {
        const QLocale locale;
        // The file's size gets one decimal and the limit none; in an English locale 1572864 bytes
        // read as 1.5 MB, as the traditional format counts in steps of 1024.
        return DiffState::withNotice(
            localized("viewer.diff.tooLarge")
                .arg(locale.formattedDataSize(*bytes, 1, QLocale::DataSizeTraditionalFormat),
                     locale.formattedDataSize(GitDiffReader::defaultByteLimit, 0, QLocale::DataSizeTraditionalFormat)));
    }
    if (diff.isNotText())
        return DiffState::withNotice(localized("viewer.diff.notText"));
    if (diff.isWithoutCommits())
        return DiffState::withNotice(localized("viewer.diff.noCommits"));
    // Reached when the store has neither a diff nor a reason to report, so the document appears
    // without a notice.
    return DiffState::none();
}

} // namespace tandro
