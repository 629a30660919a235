#pragma once

#include "TandroKit/Loading/LoadingLimits.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tandro {

// Embeds the local images a Markdown document names as data: URLs, so that
// the page shows them without reading files itself. An image is embedded only
// when its path (symlinks resolved) lies in the document's folder tree, its
// bytes are an image by their content, it is no larger than the per-image
// cap and the document's images together stay under the per-document cap
// (LoadingLimits::embeddedImagesPerDocumentBytes unless given). Each file is read once
// however often it is named. Remote and data: references are left alone, and
// so is everything inside code. Reads files: never call it on the main thread.
class MarkdownImageEmbedder {
public:
    explicit MarkdownImageEmbedder(qint64 perDocumentCapBytes = LoadingLimits::embeddedImagesPerDocumentBytes)
        : m_perDocumentCapBytes(perDocumentCapBytes)
    {}
    virtual ~MarkdownImageEmbedder() = default;

    static std::shared_ptr<const MarkdownImageEmbedder> shared();

    // `baseURL` is the document's own file path (its folder is the tree).
    virtual QString embedLocalImages(const QString &markdown, const QString &baseURL,
                                     qint64 maxImageSizeBytes = LoadingLimits::imageBytes) const;

    // A hash over the identity (path, size, modification time) of the local
    // images the document names, without reading them: it lets a reload tell
    // a changed image apart from an unchanged document.
    virtual quint64 localImageFingerprint(const QString &markdown, const QString &baseURL) const;

private:
    qint64 m_perDocumentCapBytes;
};

// The image format of bytes by their first bytes ("png", "jpeg", "gif",
// "webp", "bmp", "ico", "avif", "svg"), or empty when they are no image.
QString imageFormatOfContent(const QByteArray &head);
// The MIME type of such a format.
QString imageMimeType(const QString &format);

} // namespace tandro
