/*
 * Builds the JavaScript text that drives the viewer page; nothing here runs a script or keeps
 * state, so sending the results in the right order is up to the caller. Builders turn their
 * arguments into values JSON can hold, then pass them to call() for a running page or to
 * startupCall() for one that may not have started. Render and append builders first look the type
 * up by its wire name and give nullopt for an unknown one.
 */
#include "TandroKit/Page/ViewerBridge.h"

#include "TandroKit/Page/RenderType.h"
#include "TandroKit/Page/ViewerScript.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace tandro::ViewerBridge {

using ViewerScript::call;
using ViewerScript::startupCall;

namespace {

QJsonValue optionalString(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// JSON has no NaN or infinity, so a non-finite number goes as null, just like a missing one.
QJsonValue optionalNumber(const std::optional<double> &value)
{
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// For arguments that must arrive as a number: the fallback replaces NaN and both infinities, while
// zero and negative values pass unchanged.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The areas of the string table the page shows, each under "viewer.<area>.":
// the page keeps no texts of its own.
constexpr const char *kPageStringAreas[] = {"ui", "image", "banner", "find", "jump"};

} // namespace

QString storedValue(ViewMode mode)
{
    return mode == ViewMode::source ? QStringLiteral("source") : QStringLiteral("rendered");
}

bool isRenderType(const QString &type)
{
    return renderTypeFromWireName(type).has_value();
}

std::optional<QString> renderScript(const QString &content, const QString &type, const std::optional<QString> &lang)
{
    if (!isRenderType(type))
        return std::nullopt;
    // A missing language is sent as null, so the call has three arguments either way.
    return call("render", {content, type, optionalString(lang)});
}

std::optional<QString> renderScript(const QString &content, const QString &type, const std::optional<QString> &lang,
                                    qint64 keepKey)
{
    if (!isRenderType(type))
        return std::nullopt;
    // The key travels as a double, which is exact for integers up to 2^53; 2^53 + 1 would arrive
    // as 2^53. renderKeptScript converts its key the same way, so equal keys stay equal on the
    // page.
    return call("render", {content, type, optionalString(lang), static_cast<double>(keepKey)});
}

std::optional<QString> renderKeptScript(qint64 key, const QString &type, const std::optional<QString> &lang)
{
    // The type may differ from the one the text was first rendered with, so it is checked here
    // again.
    if (!isRenderType(type))
        return std::nullopt;
    return call("renderKept", {static_cast<double>(key), type, optionalString(lang)});
}

std::optional<QString> awaitRenderScript(const QString &content, const QString &type,
                                         const std::optional<QString> &lang)
{
    const auto script = renderScript(content, type, lang);
    if (!script)
        return std::nullopt;
    // The leading "return" makes this valid only inside a function body; run as a top-level script
    // it would be a syntax error.
    return QStringLiteral("return ") + *script;
}

QString renderType(const FileType &fileType)
{
    return wireName(renderTypeOf(fileType));
}

std::optional<QString> appendChunkScript(const QString &chunk, const FileType &fileType)
{
    // Goes through the wire name, so both overloads refuse the same chunks.
    return appendChunkScript(chunk, renderType(fileType));
}

std::optional<QString> appendChunkScript(const QString &chunk, const QString &type)
{
    // Inside this body the local hides the function renderType().
    const std::optional<RenderType> renderType = renderTypeFromWireName(type);
    // The order of the tests matters: the optional is dereferenced only after it is known to hold
    // a type.
    if (chunk.isEmpty() || !renderType || !appendsTextChunks(*renderType))
        return std::nullopt;
    return call("appendChunk", {chunk, type});
}

QString lineNumbersScript(bool showLineNumbers)
{
    return call("setLineNumbers", {showLineNumbers});
}

QString viewModeScript(ViewMode mode)
{
    return call("setViewMode", {storedValue(mode)});
}

QString truncatedScript(bool isTruncated, qint64 lineCount, bool failed)
{
    // The count is sent only for a truncated document: (false, 500, false) goes out as false, 0,
    // false. The failed flag is passed on in both cases.
    return call("setTruncated", {isTruncated, static_cast<double>(isTruncated ? lineCount : 0), failed});
}

QString renderDocPathScript(const std::optional<QString> &filePath)
{
    // No path goes as null, which the page can tell from an empty text.
    return call("setDocPath", {optionalString(filePath)});
}

QString renameDocPathScript(const QString &from, const QString &to)
{
    return call("renameDocPath", {from, to});
}

QString restoreScrollPositionScript(double position)
{
    return call("restoreScrollPosition", {finiteOr(position, 0)});
}

QString currentScrollPositionScript()
{
    return call("currentScrollPosition");
}

// A fragment wins over a line: with both set, only revealFragment is sent.
std::optional<QString> revealLineScript(const std::optional<LineRevealRequest> &request)
{
    if (!request)
        return std::nullopt;
    // The identifier goes as text: a 64-bit integer does not survive a double.
    if (!request->fragment.isEmpty())
        return call("revealFragment", {QString::number(request->identifier), request->fragment});
    // Lines count from 1, so without a fragment a line of 0 or less leaves nothing to reveal.
    if (request->line < 1)
        return std::nullopt;
    return call("revealLine", {QString::number(request->identifier), request->line});
}

QString applyResolvedReferencesScript(const QMap<QString, QString> &resolved)
{
    // The map goes as one JSON object, its keys unique already in the QMap. An empty map is still
    // sent, as {}.
    QJsonObject map;
    for (auto it = resolved.begin(); it != resolved.end(); ++it)
        map.insert(it.key(), it.value());
    return call("applyResolvedReferences", {map});
}

QString applyZoomScript(double zoom)
{
    // NaN or infinity becomes 1.0; initialZoomScript uses the same fallback and page function, so
    // both treat a bad value alike.
    return call("applyZoom", {finiteOr(zoom, 1.0)});
}

QString zoomInScript()
{
    return call("zoomIn");
}

QString zoomOutScript()
{
    return call("zoomOut");
}

QString zoomResetScript()
{
    return call("zoomReset");
}

// Sets family and size in one call on a running page. At start-up the same two values go
// separately, through monoFontFamilyScript and codeFontSizeScript.
QString applyCodeFontScript(const std::optional<QString> &family, const std::optional<double> &points)
{
    return call("applyCodeFont", {optionalString(family), optionalNumber(points)});
}

QString initialZoomScript(double zoom)
{
    return startupCall("applyZoom", {finiteOr(zoom, 1.0)});
}

QString systemFontSizeScript(double points)
{
    return startupCall("setSystemFontSize", {finiteOr(points, 0)});
}

QString monoFontFamilyScript(const std::optional<QString> &family)
{
    return startupCall("setMonoFontFamily", {optionalString(family)});
}

QString codeFontSizeScript(const std::optional<double> &points)
{
    return startupCall("setCodeFontSize", {optionalNumber(points)});
}

QString stringsScript()
{
    QJsonObject areas;
    for (const char *area : kPageStringAreas) {
        const QString name = QString::fromLatin1(area);
        // The prefix ends in a dot, so "ui" cannot pick up the keys of an area whose name merely
        // begins with "ui". An area without strings still gets an entry, an empty object.
        areas.insert(name, ViewerScript::stringTable(QStringLiteral("viewer.%1.").arg(name)));
    }
    return startupCall("setStrings", {areas});
}

QString hostFeaturesScript(bool loadMore, bool spaceScroll, bool referenceActivation)
{
    // The flags go in one object, so the page finds them by name and their order carries no
    // meaning.
    const QJsonObject features{{QStringLiteral("loadMore"), loadMore},
                               {QStringLiteral("spaceScroll"), spaceScroll},
                               {QStringLiteral("referenceActivation"), referenceActivation}};
    return startupCall("setHostFeatures", {features});
}

// The first half of the script runs at once: if the root element is missing, it watches the
// document's child list and stops watching after the first successful mark. Where there is no
// document object it returns without doing anything. The name goes through jsonArgument because
// the script needs it with its quotes.
QString appearanceScript(Appearance appearance)
{
    const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
    // The root element is marked as soon as it exists, so the page's first
    // frame has the told colours already (its style sheet reads the mark);
    // the call itself waits for the page's script, which switches the rest.
    const QString mark = QStringLiteral("(function(a){if(typeof document!=='object')return;"
                                        "var m=function(){var r=document.documentElement;if(!r)return false;"
                                        "r.setAttribute('data-tandro-appearance',a);return true;};"
                                        "if(!m())new MutationObserver(function(l,o){if(m())o.disconnect();})"
                                        ".observe(document,{childList:true});})(") +
                         ViewerScript::jsonArgument(name) + QStringLiteral(");");
    // Each half is a complete statement ending in a semicolon, so the two can simply be joined.
    return mark + startupCall("setAppearance", {name});
}

QString diagramPreloadScript(bool whenIdle)
{
    return startupCall("setDiagramPreload", {whenIdle});
}

} // namespace tandro::ViewerBridge
