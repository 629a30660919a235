#include "TandroRenderKit/RenderableContent.h"

#include "TandroKit/ViewerXSLTBridge.h"
#include "TandroKit/XSLStylesheetResolver.h"

namespace tandro {

QString RenderableContent::renderType(const FileType &fileType)
{
    switch (fileType.kind()) {
    case FileType::Kind::csv:
        return QStringLiteral("csv");
    case FileType::Kind::image:
        return QStringLiteral("image");
    case FileType::Kind::sourceCode:
        return QStringLiteral("code");
    case FileType::Kind::mermaid:
        return QStringLiteral("mmd");
    case FileType::Kind::markdown:
        return QStringLiteral("md");
    case FileType::Kind::svg:
        return QStringLiteral("svg");
    case FileType::Kind::html:
        return QStringLiteral("html");
    case FileType::Kind::pdf:
        return QStringLiteral("pdf");
    default:
        return QStringLiteral("code");
    }
}

RenderableContent::Renderable RenderableContent::make(const QString &content, const FileType &fileType,
                                                      const std::optional<QString> &filePath, bool isSourceMode,
                                                      bool allowsXSLT, bool embedImages, bool allowsSiblingFileReads,
                                                      const std::shared_ptr<const MarkdownImageEmbedder> &imageEmbedder,
                                                      const FileReading &fileReader)
{
    const Renderable unchanged{content, renderType(fileType), fileType.renderLangArgument()};
    if (isSourceMode || !filePath || !allowsSiblingFileReads)
        return unchanged;
    if (fileType.kind() == FileType::Kind::markdown) {
        if (!embedImages || !imageEmbedder)
            return unchanged;
        return {imageEmbedder->embedLocalImages(content, *filePath, maxEmbeddedImageBytes), unchanged.type, unchanged.lang};
    }
    if (allowsXSLT && fileType.kind() == FileType::Kind::xml) {
        if (const std::optional<QString> xsl = XSLStylesheetResolver::resolve(content, *filePath, fileReader)) {
            if (const std::optional<QString> payload = ViewerXSLTBridge::payload(content, *xsl))
                return {*payload, ViewerXSLTBridge::renderType, std::nullopt};
        }
    }
    return unchanged;
}

} // namespace tandro
