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

// A document and what may be done to it on the way to the page.
struct Input {
    QString content;
    FileType fileType;
    std::optional<QString> filePath;
    bool isSourceMode = false;
    // False while the text is truncated: a stylesheet needs the whole document.
    bool allowsXSLT = false;
    // Local images are embedded and stylesheets read only when set.
    bool allowsSiblingFileReads = false;
    // None: images are not embedded.
    std::shared_ptr<const MarkdownImageEmbedder> imageEmbedder;
    // Stops a stylesheet transform once set (the result is unchanged content
    // then, which the caller drops).
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

Renderable make(const Input &input, const FileReading &fileReader);

// An XHTML page whose prolog names an XSLT stylesheet, with a note at the top
// of its body saying the stylesheet is not applied (only XML files are
// transformed); none for any other document. Browsers read such a page as XML
// and run its stylesheet; here the engine must not (it would run unbounded,
// and it refused to fetch the stylesheet, leaving the page blank), so the
// page is shown as HTML, and says so.
std::optional<QString> withStylesheetNote(const QString &content, const QString &filePath);

// Whether make() may apply a stylesheet, which can take seconds: such work
// goes to the transform pool (WorkPriority::transform), not the loading one.
bool mayTransform(const Input &input);

} // namespace RenderableContent
} // namespace tandro
