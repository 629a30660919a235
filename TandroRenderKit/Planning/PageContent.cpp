/*
 * Builds the one string the page receives for a document: loaded text passes through unchanged,
 * while loaded bytes become a base64 data URL.
 */
#include "TandroRenderKit/Planning/PageContent.h"

#include "TandroKit/Loading/LoadingLimits.h"
#include "TandroKit/Loading/MarkdownImageEmbedder.h"

namespace tandro::PageContent {

QString dataURL(const FileType &fileType, const QByteArray &data)
{
    QString mime;
    if (fileType.kind() == FileType::Kind::pdf) {
        mime = QStringLiteral("application/pdf");
    } else {
        QString format = imageFormatOfContent(data.left(LoadingLimits::imageMagicBytes));
        if (format.isEmpty())
            format = fileType.imageFormat();
        mime = imageMimeType(format);
    }
    return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(data.toBase64()));
}

QString text(const QString &loadedText, const std::optional<QByteArray> &data, const FileType &fileType)
{
    // Bytes that are present but empty still give a data URL, not the loaded text.
    return data ? dataURL(fileType, *data) : loadedText;
}

} // namespace tandro::PageContent
