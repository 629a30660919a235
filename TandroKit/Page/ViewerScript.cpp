#include "TandroKit/Page/ViewerScript.h"

#include "TandroKit/Foundation/Strings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tandro::ViewerScript {

namespace {

// A JSON string, written in one pass over a long text (a document of many
// megabytes goes through here on every render): what the JSON writer writes
// for it, with U+2028/U+2029 escaped and "</" split as well.
void appendJsonString(QString &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto escapeUnit = [&](char16_t unit) {
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(hex[(unit >> shift) & 0xf]);
    };
    out.reserve(out.size() + text.size() + text.size() / 16 + 2);
    out += QLatin1Char('"');
    const qsizetype size = text.size();
    qsizetype plain = 0; // start of the run copied as it is
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        const bool special = unit < 0x20 || unit == u'"' || unit == u'\\' ||
                             (unit == u'/' && i > 0 && text[i - 1] == u'<') || unit == 0x2028 || unit == 0x2029 ||
                             (unit >= 0xd800 && unit <= 0xdfff);
        if (!special)
            continue;
        if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < size && text[i + 1].unicode() >= 0xdc00 &&
            text[i + 1].unicode() <= 0xdfff) {
            ++i; // a pair stands for one character and is written as it is
            continue;
        }
        out += text.mid(plain, i - plain);
        plain = i + 1;
        switch (unit) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'/':
            out += QLatin1String("\\/");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            escapeUnit(unit); // other controls, line and paragraph separators, a lone surrogate
        }
    }
    out += text.mid(plain);
    out += QLatin1Char('"');
}

void appendJsonArgument(QString &out, const QJsonValue &value)
{
    if (value.isString()) {
        appendJsonString(out, value.toString());
        return;
    }
    // QJsonDocument only writes arrays and objects: wrap, then strip the brackets.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    QString text = QString::fromUtf8(json.mid(1, json.size() - 2));
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    // "</" only occurs inside JSON strings, where "<\/" means the same.
    text.replace(QLatin1String("</"), QLatin1String("<\\/"));
    out += text;
}

void appendArguments(QString &out, std::initializer_list<Argument> arguments)
{
    bool first = true;
    for (const Argument &argument : arguments) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        if (argument.isText())
            appendJsonString(out, argument.text());
        else
            appendJsonArgument(out, argument.value());
    }
}

QString argumentList(std::initializer_list<Argument> arguments)
{
    QString list;
    appendArguments(list, arguments);
    return list;
}

} // namespace

QString jsonArgument(const QJsonValue &value)
{
    QString text;
    appendJsonArgument(text, value);
    return text;
}

QString call(const char *function, std::initializer_list<Argument> arguments)
{
    // Written into one string: a document's text is copied once.
    QString script = QStringLiteral("window.tandroViewer.") + QLatin1String(function) + QLatin1Char('(');
    appendArguments(script, arguments);
    script += QLatin1String(");");
    return script;
}

QString startupCall(const char *function, std::initializer_list<Argument> arguments)
{
    return QStringLiteral("(function(v,c){if(v&&v.isReady){v[c[0]].apply(v,c[1]);}else{"
                          "(window.tandroViewerStartup=window.tandroViewerStartup||[]).push(c);}})"
                          "(window.tandroViewer,[%1,[%2]]);")
        .arg(jsonArgument(QString::fromLatin1(function)), argumentList(arguments));
}

QJsonValue stringTable(const QString &prefix)
{
    QJsonObject table;
    const auto strings = localizedStringsWithPrefix(prefix);
    for (auto it = strings.begin(); it != strings.end(); ++it)
        table.insert(it.key().mid(prefix.size()), it.value());
    return table;
}

} // namespace tandro::ViewerScript
