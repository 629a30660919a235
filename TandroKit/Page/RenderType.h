#pragma once

#include <QString>

#include <optional>

namespace tandro {

class FileType;

// What the viewer page renders a document as. The page and the command-line
// tool know each type by its wire name ("md", "mmd", "code", ...).
enum class RenderType { markdown, mermaid, code, csv, svg, image, html, pdf, xslt };

QString wireName(RenderType type);
std::optional<RenderType> renderTypeFromWireName(const QString &name);
// Whether the page takes a later chunk of the document as text appended to
// what it shows (not so for images, PDF, SVG and stylesheet results).
bool appendsTextChunks(RenderType type);
// The type a kind of file is rendered as: source code and XML as code.
RenderType renderTypeOf(const FileType &fileType);

} // namespace tandro
