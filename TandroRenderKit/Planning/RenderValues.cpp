/*
 * Turns update values into what the page takes: a script or a render request.
 */
#include "TandroRenderKit/Planning/RenderValues.h"

#include "TandroKit/Page/ViewerBridge.h"

namespace tandro {

QString TruncationState::script() const
{
    return ViewerBridge::truncatedScript(isTruncated, lineCount, failed);
}

RenderRequest RenderRequest::from(const ContentUpdate &input)
{
    // Filled by position, so the order must follow RenderRequest's fields.
    return {input.content,      input.contentRevision, input.fileType,   input.filePath,
            input.isSourceMode, input.showLineNumbers, input.truncation, input.generation};
}

} // namespace tandro
