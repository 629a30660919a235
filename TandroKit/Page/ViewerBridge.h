#pragma once

#include "TandroKit/Page/LineRevealRequest.h"

#include <QMap>
#include <QString>

#include <optional>

namespace tandro {

class FileType;

// Builders of the viewer page's scripts. Each returns the text of one page
// call (window.tandroViewer.<function>(...)), or nothing when there is nothing
// to send. Every argument is JSON-encoded (ViewerScript); no text is pasted
// into a script any other way.
//
// The start-up scripts (initialZoomScript ... hostFeaturesScript) are meant
// for injection at document creation, in the main world, before the page's
// bundle runs; they queue their call for the page to replay when it starts.
namespace ViewerBridge {

enum class ViewMode {
    rendered,
    source,
};
QString storedValue(ViewMode mode); // "rendered", "source"

// Whether `type` is the wire name of a render type (RenderType.h).
bool isRenderType(const QString &type);

// Render `content` as `type`, a render type's wire name ("md", "code", ...),
// `lang` the highlight language.
// "image": a data: URL; "pdf": a data: URL or bare base64 of the file.
// Nothing for an unknown type.
std::optional<QString> renderScript(const QString &content, const QString &type, const std::optional<QString> &lang);
// The same render, the page keeping `content` under `keepKey` until the next
// render or append, so that a later render of the same text need not send it
// again (renderKeptScript).
std::optional<QString> renderScript(const QString &content, const QString &type, const std::optional<QString> &lang,
                                    qint64 keepKey);
// Draws the text the page keeps under `key` again, as `type`: a switch
// between the source and the rendered view sends no megabytes the page holds
// already. A page that keeps no text under `key` (it was reloaded, say)
// throws an error that holds keptTextMissing, and the render must be sent
// with its text.
std::optional<QString> renderKeptScript(qint64 key, const QString &type, const std::optional<QString> &lang);
inline constexpr char keptTextMissing[] = "no kept text";
// The same render as the body of an async function: it returns the page's
// promise, which settles once the document is drawn.
std::optional<QString> awaitRenderScript(const QString &content, const QString &type,
                                         const std::optional<QString> &lang);
// The wire name of the render type of a kind of file (renderTypeOf).
QString renderType(const FileType &fileType);

// Appends a later chunk to the document the page shows; nothing for an empty
// chunk or a kind that is not appended as text (image, PDF, SVG).
std::optional<QString> appendChunkScript(const QString &chunk, const FileType &fileType);
// The same by the page's render type.
std::optional<QString> appendChunkScript(const QString &chunk, const QString &type);

QString lineNumbersScript(bool showLineNumbers);
QString viewModeScript(ViewMode mode);
QString truncatedScript(bool isTruncated, qint64 lineCount, bool failed);
QString renderDocPathScript(const std::optional<QString> &filePath);
QString renameDocPathScript(const QString &from, const QString &to);
QString restoreScrollPositionScript(double position);
QString currentScrollPositionScript(); // evaluates to a number
std::optional<QString> revealLineScript(const std::optional<LineRevealRequest> &request);
QString applyResolvedReferencesScript(const QMap<QString, QString> &resolved);

QString applyZoomScript(double zoom);
QString zoomInScript();
QString zoomOutScript();
QString zoomResetScript();

QString applyCodeFontScript(const std::optional<QString> &family, const std::optional<double> &points);

// Start-up scripts.
QString initialZoomScript(double zoom);
QString systemFontSizeScript(double points);
QString monoFontFamilyScript(const std::optional<QString> &family);
QString codeFontSizeScript(const std::optional<double> &points);
// The page's texts: the string table's areas it shows, each by its keys
// without the area's prefix ("viewer.find.next" is find's "next").
QString stringsScript();
QString hostFeaturesScript(bool loadMore, bool spaceScroll, bool referenceActivation);
// Whether the page loads the diagram library when idle after a render (pages
// that stay up), rather than only when a document has diagrams.
QString diagramPreloadScript(bool whenIdle);

// Light or dark pages, as the host's palette is. Built like a start-up
// script, so the same text serves at document creation and, sent later, takes
// effect at once. A page never told follows the desktop's preference.
enum class Appearance {
    light,
    dark,
};
QString appearanceScript(Appearance appearance);

} // namespace ViewerBridge

} // namespace tandro
