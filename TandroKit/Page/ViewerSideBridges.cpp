// The small builder families: CSV number format, diff, find and jump bars.
#include "TandroKit/Page/ViewerCsvBridge.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroKit/Page/ViewerFindBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"
#include "TandroKit/Page/ViewerScript.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tandro {

using ViewerScript::call;
using ViewerScript::startupCall;

namespace {

// `text` as a JSON string literal that is safe inside a script, written in
// one pass: a whole-file patch is a megabyte, which the generic writer (to
// UTF-8 and back, then three replaces) takes tens of milliseconds over.
QString stringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out += QLatin1Char('"');
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype copied = 0;
    const auto escape = [&](qsizetype at, QStringView replacement) {
        out += QStringView(chars + copied, at - copied);
        out += replacement;
        copied = at + 1;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != u'/' && c < 0x2028)
            continue;
        if (c == u'"')
            escape(i, u"\\\"");
        else if (c == u'\\')
            escape(i, u"\\\\");
        else if (c == u'/') {
            // "</" never closes a script block: "<\/" means the same.
            if (i > 0 && chars[i - 1] == u'<')
                escape(i, u"\\/");
        } else if (c == u'\n')
            escape(i, u"\\n");
        else if (c == u'\r')
            escape(i, u"\\r");
        else if (c == u'\t')
            escape(i, u"\\t");
        else if (c < 0x20 || c == 0x2028 || c == 0x2029)
            escape(i, QString::asprintf("\\u%04x", unsigned(c)));
        else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1]))
            ++i;
        else if (QChar::isSurrogate(c))
            escape(i, u"\\ufffd"); // a lone half, as the UTF-8 round trip gives it
    }
    out += QStringView(chars + copied, size - copied);
    out += QLatin1Char('"');
    return out;
}

} // namespace

QString ViewerCsvBridge::csvNumberGroupingScript(bool grouping)
{
    return startupCall("setCsvNumberGrouping", {grouping});
}

QString ViewerCsvBridge::csvNegativeStyleScript(CsvNegativeStyle negativeStyle)
{
    return startupCall("setCsvNegativeStyle", {CsvNegativeStyles::storedValue(negativeStyle)});
}

QString ViewerCsvBridge::applyCsvNumberFormatScript(bool grouping, CsvNegativeStyle negativeStyle)
{
    return call("applyCsvNumberFormat", {grouping, CsvNegativeStyles::storedValue(negativeStyle)});
}

QString ViewerDiffBridge::storedValue(Layout layout)
{
    return layout == Layout::sideBySide ? QStringLiteral("side-by-side") : QStringLiteral("inline");
}

ViewerDiffBridge::Layout ViewerDiffBridge::layoutFromStoredValue(const QString &text)
{
    return text == QLatin1String("side-by-side") ? Layout::sideBySide : Layout::inlineLayout;
}

QString ViewerDiffBridge::textScript(const std::optional<QString> &diffText, bool pending,
                                     const std::optional<QString> &notice)
{
    if (!diffText && pending)
        return call("setDiffText", {QJsonValue(QJsonValue::Null), true});
    if (!diffText && notice)
        return call("setDiffText", {QJsonValue(QJsonValue::Null), false, *notice});
    if (!diffText)
        return call("setDiffText", {QJsonValue(QJsonValue::Null)});
    return QStringLiteral("window.tandroViewer.setDiffText(") + stringLiteral(*diffText) + QStringLiteral(");");
}

QString ViewerDiffBridge::layoutScript(Layout layout)
{
    return call("setDiffLayout", {storedValue(layout)});
}

QString ViewerFindBridge::initialFindOptionsScript(const FindOptions &options)
{
    const QJsonObject object{{QStringLiteral("caseSensitive"), options.caseSensitive},
                             {QStringLiteral("wholeWord"), options.wholeWord},
                             {QStringLiteral("useRegex"), options.useRegex}};
    return startupCall("setInitialFindOptions", {object});
}

QString ViewerFindBridge::findStringsScript()
{
    return startupCall("setFindStrings", {ViewerScript::stringTable(QStringLiteral("viewer.find."))});
}

QString ViewerFindBridge::findNextScript()
{
    return call("findNext");
}

QString ViewerFindBridge::findPrevScript()
{
    return call("findPrev");
}

QString ViewerJumpBridge::toggleBarModeScript(const QString &mode)
{
    return call("toggleBarMode", {mode});
}

QString ViewerJumpBridge::showBarModeScript(const QString &mode)
{
    return call("showBarMode", {mode});
}

QString ViewerJumpBridge::jumpAvailabilityScript(const QStringList &kinds)
{
    return call("setJumpAvailability", {QJsonArray::fromStringList(kinds)});
}

QString ViewerJumpBridge::initialJumpLevelsScript(const HeadingJumpLevels &levels)
{
    return startupCall("setInitialJumpLevels", {QJsonArray::fromStringList(levels.storedValue())});
}

QString ViewerJumpBridge::jumpStringsScript()
{
    return startupCall("setJumpStrings", {ViewerScript::stringTable(QStringLiteral("viewer.jump."))});
}

} // namespace tandro
