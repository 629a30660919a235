/*
 * Chooses by file type how a document's text is changed before it goes to the page. make() starts
 * from an unchanged result and returns it whenever a step is not allowed, does not apply or yields
 * nothing, so a caller always has something to show. mayTransform() repeats the conditions of the
 * XSLT branch without reading anything, which lets the caller pick a pool first.
 */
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

RenderableContent::Renderable RenderableContent::make(const Input &input, const FileReading &fileReader)
{
    const QString &content = input.content;
    const FileType &fileType = input.fileType;
    const Renderable unchanged{content, renderType(fileType), fileType.renderLangArgument()};
    if (input.isSourceMode || !input.filePath)
        return unchanged;
    const QString &filePath = *input.filePath;
    // Placed before the sibling file check because the note needs only the text and the path.
    if (fileType.kind() == FileType::Kind::html) {
        if (std::optional<QString> noted = withStylesheetNote(content, filePath))
            return {std::move(*noted), unchanged.type, unchanged.lang};
    }
    if (!input.allowsSiblingFileReads)
        return unchanged;
    if (fileType.kind() == FileType::Kind::markdown) {
        if (!input.imageEmbedder)
            return unchanged;
        return {input.imageEmbedder->embedLocalImages(content, filePath, maxEmbeddedImageBytes), unchanged.type,
                unchanged.lang};
    }
    if (input.allowsXSLT && fileType.kind() == FileType::Kind::xml) {
        // With no stylesheet found, or no payload made from it, control falls through and the XML
        // is shown as it is.
        if (const std::optional<QString> xsl = XSLStylesheetResolver::resolve(content, filePath, fileReader)) {
            XSLTransformer::Limits limits;
            limits.cancelled = input.cancelled;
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
    // The stylesheet reference comes from the document, so the message is escaped before it joins
    // the markup. "all:initial" keeps the page's inherited styles off the note.
    const QString note =
        QStringLiteral("<p role=\"note\" style=\"all:initial;display:block;margin:0 0 16px;padding:8px 12px;"
                       "border-radius:6px;background:#fff4ce;color:#3b3b3b;font:13px/1.4 system-ui,sans-serif\">") +
        localized("xslt.notAppliedToPage").arg(*stylesheet).toHtmlEscaped() + QStringLiteral("</p>");
    // One compiled pattern per thread, as this runs on worker threads.
    thread_local const QRegularExpression bodyTag(QStringLiteral("<body\\b[^>]*>"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch body = bodyTag.match(content);
    QString noted = content;
    // Goes right after the body tag: a 16-character tag at offset 40 puts it at 56. Without a body
    // tag it goes at the very start.
    noted.insert(body.hasMatch() ? body.capturedEnd() : 0, note);
    return noted;
}

// Keep in step with the conditions in make(). True does not mean that the document names a
// stylesheet, only that one would be looked for.
bool RenderableContent::mayTransform(const Input &input)
{
    return input.allowsXSLT && !input.isSourceMode && input.filePath && input.allowsSiblingFileReads &&
           input.fileType.kind() == FileType::Kind::xml;
}

} // namespace tandro
