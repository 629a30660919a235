#pragma once

#include <QJsonValue>
#include <QString>

#include <initializer_list>

namespace tandro::ViewerScript {

// Every value that enters a page script goes through here: JSON text with
// U+2028/U+2029 escaped (older engines end a line there) and "</" split, so
// no argument can close a string, a statement or a surrounding script tag.
QString jsonArgument(const QJsonValue &value);

// "window.tandroViewer.<function>(<args>);" with every argument JSON-encoded.
// `function` is always a literal of the caller, never outside input.
QString call(const char *function, std::initializer_list<QJsonValue> arguments = {});

// Like call(), for the scripts injected at document creation: the page's
// bundle has not run yet, so the call is queued in window.tandroViewerStartup
// and replayed by the page when it starts (or made at once if it already runs).
QString startupCall(const char *function, std::initializer_list<QJsonValue> arguments = {});

// A whole string table (short key -> text) for the page: every localized key
// that starts with `prefix`, with the prefix removed ("viewer.find.next" with
// prefix "viewer.find." becomes "next").
QJsonValue stringTable(const QString &prefix);

} // namespace tandro::ViewerScript
