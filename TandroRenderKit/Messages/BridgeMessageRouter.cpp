/*
 * Routes messages from the page by name to calls on the host. Two names are handled before the
 * body is looked at; the others need a dictionary, whose values are checked by exact variant type
 * before use. Nothing is stored here and no message depends on an earlier one. An unknown name
 * falls through the chain without effect.
 */
#include "TandroRenderKit/Messages/BridgeMessageRouter.h"

#include "TandroRenderKit/Renderer/ViewerRendererHosts.h"

#include <QMetaType>

namespace tandro {

namespace {
// Compares the stored type rather than asking whether it converts: QVariant would turn true into 1
// and the text "2" into 2, and both are refused here.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isBool(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool;
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

bool isDictionary(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantMap;
}

// One item that is not text rejects the whole list, so ["h1", 2] gives nullopt. An empty list is
// valid and gives an empty result, which callers must tell apart from nullopt. A missing key
// arrives as an invalid variant and also gives nullopt.
std::optional<QStringList> textList(const QVariant &v)
{
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    QStringList out;
    for (const QVariant &item : v.toList()) {
        if (!isText(item))
            return std::nullopt;
        out << item.toString();
    }
    return out;
}
} // namespace

void BridgeMessageRouter::surfaceDidReceiveBridgeMessage(const QString &name, const QVariant &body)
{
    BridgeMessageHost &r = m_host;
    if (name == QLatin1String("loadMoreLines")) {
        r.handleLoadMoreLines();
        return;
    }
    // The body goes on unchecked, so this must stay above the dictionary test.
    if (name == QLatin1String("resolveReferences")) {
        r.resolveReferences(body);
        return;
    }
    if (!isDictionary(body))
        return;
    const QVariantMap map = body.toMap();

    if (name == QLatin1String("zoomChanged")) {
        const QVariant zoom = map.value(QStringLiteral("zoom"));
        if (!isNumber(zoom))
            return;
        const QVariant path = map.value(QStringLiteral("path"));
        // The path is optional: if it is missing or not text, the zoom is still reported, with
        // nullopt in its place.
        r.reportZoomChange(zoom.toDouble(), isText(path) ? std::optional(path.toString()) : std::nullopt);
    } else if (name == QLatin1String("findOptionsChanged")) {
        const QVariant caseSensitive = map.value(QStringLiteral("caseSensitive"));
        const QVariant wholeWord = map.value(QStringLiteral("wholeWord"));
        const QVariant useRegex = map.value(QStringLiteral("useRegex"));
        // All three are checked before the first one is set, so a bad message cannot leave the
        // preference half changed.
        if (!isBool(caseSensitive) || !isBool(wholeWord) || !isBool(useRegex))
            return;
        // The host may have no preference object; the message then has no effect.
        if (FindOptionsPreference *preference = r.findOptionsPreference()) {
            preference->setCaseSensitive(caseSensitive.toBool());
            preference->setWholeWord(wholeWord.toBool());
            preference->setUseRegex(useRegex.toBool());
        }
    } else if (name == QLatin1String("jumpLevelsChanged")) {
        const std::optional<QStringList> levels = textList(map.value(QStringLiteral("levels")));
        if (!levels)
            return;
        if (HeadingJumpLevelRecording *recording = r.headingJumpLevelRecording())
            recording->record(HeadingJumpLevels::stored(*levels));
    } else if (name == QLatin1String("referenceActivated")) {
        const QVariant href = map.value(QStringLiteral("href"));
        const QVariant metaKey = map.value(QStringLiteral("metaKey"));
        const QVariant shiftKey = map.value(QStringLiteral("shiftKey"));
        if (!isText(href) || !isBool(metaKey) || !isBool(shiftKey))
            return;
        r.reportReferenceActivated(href.toString(), openDisposition(metaKey.toBool(), shiftKey.toBool()));
    } else if (name == QLatin1String("referenceContextMenu")) {
        const QVariant href = map.value(QStringLiteral("href"));
        if (!isText(href))
            return;
        r.reportReferenceContextMenu(href.toString());
    }
}

} // namespace tandro
