/*
 * Decides which commands a window offers, from the store's content, the display mode, the current
 * path and the git state. The factory starts with everything off and returns early when there is
 * no document or the content was rejected. Otherwise it fills the flags from two file kinds, that
 * of the content shown and that of the current path. The two member functions only read the
 * finished flags.
 */
#include "tandro/Viewer/ViewerCapabilities.h"

#include "TandroKit/Loading/FileType.h"
#include "tandro/Viewer/ViewerStore.h"

namespace tandro {

bool ViewerCapabilities::allowsMode(ViewerDisplayMode mode) const
{
    switch (mode) {
    case ViewerDisplayMode::rendered:
        return canSelectPreviewMode;
    case ViewerDisplayMode::source:
        return canSelectSourceMode;
    case ViewerDisplayMode::diff:
        return canSelectDiffMode;
    case ViewerDisplayMode::renderedDiff:
        return canSelectRenderedDiffMode;
    }
    // Reached only by a value that no case names; such a mode is refused.
    return false;
}

QList<DocumentJumpKind> ViewerCapabilities::availableJumpKinds() const
{
    QList<DocumentJumpKind> kinds;
    if (canJumpToHeading)
        kinds.append(DocumentJumpKind::heading);
    if (canJumpToChangeBlock)
        kinds.append(DocumentJumpKind::changeBlock);
    if (canJumpToFunctionDefinition)
        kinds.append(DocumentJumpKind::functionDefinition);
    return kinds;
}

ViewerCapabilities ViewerCapabilitiesFactory::make(const ViewerStore &store, bool isPresentingDocument,
                                                   const QString &fileURL, GitDiffAvailability gitDiffAvailability,
                                                   bool isDirectHTMLMode)
{
    ViewerCapabilities caps;
    if (!isPresentingDocument)
        return caps;
    const ViewerContentState &content = store.contentState();
    if (content.rejectReason()) {
        // Rejected content can still be bookmarked, and nothing else is allowed for it.
        caps.canBookmark = true;
        return caps;
    }

    using Kind = FileType::Kind;
    const bool direct = isDirectHTMLMode;
    const FileType::Kind contentKind = content.fileType().kind();
    const FileType urlType(fileURL);
    const Kind urlKind = urlType.kind();
    const bool codeShown = store.showsCodeContent();
    const bool diffShown = showsDiff(store.displayMode());
    const bool imageOrPDF = contentKind == Kind::image || contentKind == Kind::pdf;
    // `unknown` counts as possible, so the diff modes can be chosen before the git state is
    // settled.
    const bool diffPossible =
        gitDiffAvailability == GitDiffAvailability::unknown || gitDiffAvailability == GitDiffAvailability::changed;
    // These two tests overlap: a markdown path passes both, a csv path only the rendered one, and
    // an image or PDF path neither.
    const bool sourceDiffKind = urlKind != Kind::csv && urlKind != Kind::image && urlKind != Kind::pdf;
    const bool renderedDiffKind = urlKind == Kind::csv || urlKind == Kind::markdown;
    const bool headingJumps = urlType.supportsHeadingJump();
    const bool functionJumps = FunctionJumpLanguages::supports(urlType.functionJumpLanguage());
    const bool jumpable = !direct && !imageOrPDF;

    caps.canPrint = true;
    caps.canFind = !direct && contentKind != Kind::image;
    caps.canJump = jumpable;
    // At most one of the three jump targets is allowed at a time. A shown diff leaves only change
    // blocks. Without a diff, a path that supports both headings and functions offers functions
    // while code is shown and headings otherwise.
    caps.canJumpToFunctionDefinition = jumpable && !diffShown && codeShown && functionJumps;
    caps.canJumpToChangeBlock = jumpable && diffShown;
    caps.canJumpToHeading = jumpable && !diffShown && headingJumps && !(codeShown && functionJumps);
    caps.canZoom = true;
    caps.canToggleSourceMode =
        contentKind != Kind::image && contentKind != Kind::sourceCode && contentKind != Kind::pdf;
    caps.canSelectPreviewMode = contentKind != Kind::sourceCode;
    caps.canSelectSourceMode = !imageOrPDF;
    caps.canToggleLineNumbers = codeShown;
    caps.canBookmark = true;
    caps.canSelectDiffMode = !imageOrPDF && sourceDiffKind && diffPossible;
    caps.canSelectRenderedDiffMode = !imageOrPDF && renderedDiffKind && diffPossible;
    // Choosing a diff mode needs only a possible diff, but the layout switch also needs a diff on
    // screen that is shown as code.
    caps.canToggleDiffLayout = !imageOrPDF && sourceDiffKind && diffPossible && diffShown && codeShown;
    caps.canRotate = contentKind == Kind::pdf;
    return caps;
}

} // namespace tandro
