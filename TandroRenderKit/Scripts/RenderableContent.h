#pragma once

#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Loading/MarkdownImageEmbedder.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace tandro {

// Turns a document into what the page's render script takes: the page's
// render type and language, with local images embedded (Markdown) or the
// stylesheet applied (XML). Reads files: run it off the main thread.
namespace RenderableContent {

struct Renderable {
    QString content;
    QString type;
    std::optional<QString> lang;
    friend bool operator==(const Renderable &, const Renderable &) = default;
};

// Per-image cap of embedded images: 50 MiB.
inline constexpr qint64 maxEmbeddedImageBytes = 52428800;

QString renderType(const FileType &fileType);

// `cancelled` stops a stylesheet transform once set (the result is unchanged
// content then, which the caller drops).
Renderable make(const QString &content, const FileType &fileType, const std::optional<QString> &filePath,
                bool isSourceMode, bool allowsXSLT, bool embedImages, bool allowsSiblingFileReads,
                const std::shared_ptr<const MarkdownImageEmbedder> &imageEmbedder, const FileReading &fileReader,
                std::shared_ptr<const std::atomic<bool>> cancelled = nullptr);

// An XHTML page whose prolog names an XSLT stylesheet, with a note at the top
// of its body saying the stylesheet is not applied (only XML files are
// transformed); none for any other document. Browsers read such a page as XML
// and run its stylesheet; here the engine must not (it would run unbounded,
// and it refused to fetch the stylesheet, leaving the page blank), so the
// page is shown as HTML, and says so.
std::optional<QString> withStylesheetNote(const QString &content, const QString &filePath);

// Whether make() may apply a stylesheet, which can take seconds: such work
// goes to the transform pool (WorkPriority::transform), not the loading one.
bool mayTransform(const FileType &fileType, const std::optional<QString> &filePath, bool isSourceMode, bool allowsXSLT,
                  bool allowsSiblingFileReads);

} // namespace RenderableContent
} // namespace tandro
