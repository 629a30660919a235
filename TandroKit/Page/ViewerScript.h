#pragma once

#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace tandro::ViewerScript {

// Every value that enters a page script goes through here: JSON text with
// U+2028/U+2029 escaped (older engines end a line there) and "</" split, so
// no argument can close a string, a statement or a surrounding script tag.
QString jsonArgument(const QJsonValue &value);

// One argument of a call: a JSON value, or a text, which is written straight
// from its characters (a document or a patch of megabytes is not copied into
// a JSON value and out again on its way into the script).
class Argument {
public:
    Argument(const QString &text) : m_text(text), m_isText(true) {}
    template <typename T>
    requires(std::is_constructible_v<QJsonValue, T &&> && !std::is_convertible_v<T &&, const QString &>)
        Argument(T &&value)
        : m_value(std::forward<T>(value))
    {}

    bool isText() const { return m_isText; }
    const QString &text() const { return m_text; }
    const QJsonValue &value() const { return m_value; }

private:
    QString m_text;
    QJsonValue m_value;
    bool m_isText = false;
};

// "window.tandroViewer.<function>(<args>);" with every argument JSON-encoded.
// `function` is always a literal of the caller, never outside input.
QString call(const char *function, std::initializer_list<Argument> arguments = {});

// Like call(), for the scripts injected at document creation: the page's
// bundle has not run yet, so the call is queued in window.tandroViewerStartup
// and replayed by the page when it starts (or made at once if it already runs).
QString startupCall(const char *function, std::initializer_list<Argument> arguments = {});

// A whole string table (short key -> text) for the page: every localized key
// that starts with `prefix`, with the prefix removed ("viewer.find.next" with
// prefix "viewer.find." becomes "next").
QJsonValue stringTable(const QString &prefix);

} // namespace tandro::ViewerScript
