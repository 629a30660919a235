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

QString ViewerCsvBridge::csvNumberGroupingScript(bool grouping)
{
    return startupCall("setCsvNumberGrouping", {grouping});
}

QString ViewerCsvBridge::csvNegativeStyleScript(CsvNegativeStyle negativeStyle)
{
    return startupCall("setCsvNegativeStyle", {CsvNegativeStyles::storedValue(negativeStyle)});
}

// Sends both settings in one call to a running page; the start-up builders above send them one at
// a time, with the same stored text for the style.
QString ViewerCsvBridge::applyCsvNumberFormatScript(bool grouping, CsvNegativeStyle negativeStyle)
{
    return call("applyCsvNumberFormat", {grouping, CsvNegativeStyles::storedValue(negativeStyle)});
}

// The texts returned here are the ones layoutFromStoredValue reads back, so a layout survives
// being stored and loaded. A change to "side-by-side" must be made in both.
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
    // A text wins over both other arguments, and pending wins over a notice: no text, true and "x"
    // sends null, true and drops the "x". A present but empty text still counts as a text.
    if (!diffText && pending)
        return call("setDiffText", {QJsonValue(QJsonValue::Null), true});
    // The false holds the place of pending, so that the notice arrives as the third argument.
    if (!diffText && notice)
        return call("setDiffText", {QJsonValue(QJsonValue::Null), false, *notice});
    if (!diffText)
        return call("setDiffText", {QJsonValue(QJsonValue::Null)});
    // A megabyte of patch: the script writer writes text arguments in one pass.
    return call("setDiffText", {*diffText});
}

QString ViewerDiffBridge::textScript(const QString &diffText, qint64 keepKey)
{
    // The two middle values hold the places of pending and notice, so that the key arrives fourth.
    return call("setDiffText", {diffText, false, QJsonValue(QJsonValue::Null), static_cast<double>(keepKey)});
}

QString ViewerDiffBridge::keptTextScript(qint64 key)
{
    // Converted to double as in textScript, so a key matches the one its patch was sent with.
    return call("setDiffKept", {static_cast<double>(key)});
}

QString ViewerDiffBridge::layoutScript(Layout layout)
{
    return call("setDiffLayout", {storedValue(layout)});
}

QString ViewerFindBridge::initialFindOptionsScript(const FindOptions &options)
{
    // The member names are what the page reads, so they must stay in step with its script.
    const QJsonObject object{{QStringLiteral("caseSensitive"), options.caseSensitive},
                             {QStringLiteral("wholeWord"), options.wholeWord},
                             {QStringLiteral("useRegex"), options.useRegex}};
    return startupCall("setInitialFindOptions", {object});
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
    // The mode is passed on unchecked; the caller must use one of the names the page knows.
    return call("toggleBarMode", {mode});
}

QString ViewerJumpBridge::showBarModeScript(const QString &mode)
{
    return call("showBarMode", {mode});
}

QString ViewerJumpBridge::jumpAvailabilityScript(const QStringList &kinds)
{
    // The list goes as a single array argument: two kinds give ["heading","changeBlock"], and an
    // empty list gives [].
    return call("setJumpAvailability", {QJsonArray::fromStringList(kinds)});
}

QString ViewerJumpBridge::initialJumpLevelsScript(const HeadingJumpLevels &levels)
{
    // The levels also travel as one array of texts, queued if the page has not started yet.
    return startupCall("setInitialJumpLevels", {QJsonArray::fromStringList(levels.storedValue())});
}

} // namespace tandro
