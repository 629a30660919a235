/*
 * Decides what the viewer page is given for a document: its text as it stands, markdown with local
 * images embedded, or the XSLT payload of an XML document. make builds the plain result first and
 * returns it whenever a condition or a transform step fails, so there is something to show in each
 * case. mayTransform tests the XML conditions beforehand, without reading a file.
 */
#include "TandroRenderKit/RenderableContent.h"

#include "TandroKit/Loading/XSLStylesheetResolver.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerXSLTBridge.h"

namespace tandro {

QString RenderableContent::renderType(const FileType &fileType)
{
    return ViewerBridge::renderType(fileType);
}

RenderableContent::Renderable RenderableContent::make(const QString &content, const FileType &fileType,
                                                      const std::optional<QString> &filePath, bool isSourceMode,
                                                      bool allowsXSLT, bool embedImages, bool allowsSiblingFileReads,
                                                      const std::shared_ptr<const MarkdownImageEmbedder> &imageEmbedder,
                                                      const FileReading &fileReader,
                                                      std::shared_ptr<const std::atomic<bool>> cancelled)
{
    const Renderable unchanged{content, renderType(fileType), fileType.renderLangArgument()};
    // Both transforms need the document's path and leave to read the files beside it; source mode
    // shows the text as written.
    if (isSourceMode || !filePath || !allowsSiblingFileReads)
        return unchanged;
    if (fileType.kind() == FileType::Kind::markdown) {
        if (!embedImages || !imageEmbedder)
            return unchanged;
        return {imageEmbedder->embedLocalImages(content, *filePath, maxEmbeddedImageBytes), unchanged.type,
                unchanged.lang};
    }
    if (allowsXSLT && fileType.kind() == FileType::Kind::xml) {
        if (const std::optional<QString> xsl = XSLStylesheetResolver::resolve(content, *filePath, fileReader)) {
            XSLTransformer::Limits limits;
            limits.cancelled = std::move(cancelled);
            // The payload may be missing even with a stylesheet; control then falls through to the
            // plain result.
            if (const std::optional<QString> payload = ViewerXSLTBridge::payload(content, *xsl, limits))
                return {*payload, ViewerXSLTBridge::renderType, std::nullopt};
        }
    }
    return unchanged;
}

// True only means that make would look for a stylesheet. Markdown gives false, even when its
// images would be embedded.
bool RenderableContent::mayTransform(const FileType &fileType, const std::optional<QString> &filePath,
                                     bool isSourceMode, bool allowsXSLT, bool allowsSiblingFileReads)
{
    return allowsXSLT && !isSourceMode && filePath && allowsSiblingFileReads && fileType.kind() == FileType::Kind::xml;
}

} // namespace tandro
