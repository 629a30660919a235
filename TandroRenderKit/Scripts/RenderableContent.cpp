#include "TandroRenderKit/Scripts/RenderableContent.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/XSLStylesheetResolver.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerXSLTBridge.h"

#include <QFileInfo>
#include <QRegularExpression>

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
    if (isSourceMode || !filePath)
        return unchanged;
    if (fileType.kind() == FileType::Kind::html) {
        if (std::optional<QString> noted = withStylesheetNote(content, *filePath))
            return {std::move(*noted), unchanged.type, unchanged.lang};
    }
    if (!allowsSiblingFileReads)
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
            if (const std::optional<QString> payload = ViewerXSLTBridge::payload(content, *xsl, limits))
                return {*payload, ViewerXSLTBridge::renderType, std::nullopt};
        }
    }
    return unchanged;
}

std::optional<QString> RenderableContent::withStylesheetNote(const QString &content, const QString &filePath)
{
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix != QLatin1String("xhtml") && suffix != QLatin1String("xht"))
        return std::nullopt;
    const std::optional<QString> stylesheet = XSLStylesheetResolver::stylesheetReference(content);
    if (!stylesheet)
        return std::nullopt;
    const QString note =
        QStringLiteral("<p role=\"note\" style=\"all:initial;display:block;margin:0 0 16px;padding:8px 12px;"
                       "border-radius:6px;background:#fff4ce;color:#3b3b3b;font:13px/1.4 system-ui,sans-serif\">") +
        localized("xslt.notAppliedToPage").arg(*stylesheet).toHtmlEscaped() + QStringLiteral("</p>");
    thread_local const QRegularExpression bodyTag(QStringLiteral("<body\\b[^>]*>"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch body = bodyTag.match(content);
    QString noted = content;
    noted.insert(body.hasMatch() ? body.capturedEnd() : 0, note);
    return noted;
}

bool RenderableContent::mayTransform(const FileType &fileType, const std::optional<QString> &filePath,
                                     bool isSourceMode, bool allowsXSLT, bool allowsSiblingFileReads)
{
    return allowsXSLT && !isSourceMode && filePath && allowsSiblingFileReads && fileType.kind() == FileType::Kind::xml;
}

} // namespace tandro
