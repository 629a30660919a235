#include "TandroKit/Page/ViewerScript.h"

#include "TandroKit/Foundation/Strings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tandro::ViewerScript {

QString jsonArgument(const QJsonValue &value)
{
    // QJsonDocument only writes arrays and objects: wrap, then strip the brackets.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    QString text = QString::fromUtf8(json.mid(1, json.size() - 2));
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    // "</" only occurs inside JSON strings, where "<\/" means the same.
    text.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return text;
}

namespace {

QString argumentList(std::initializer_list<QJsonValue> arguments)
{
    QString list;
    bool first = true;
    for (const QJsonValue &argument : arguments) {
        if (!first)
            list += QLatin1Char(',');
        first = false;
        list += jsonArgument(argument);
    }
    return list;
}

} // namespace

QString call(const char *function, std::initializer_list<QJsonValue> arguments)
{
    return QStringLiteral("window.tandroViewer.%1(%2);").arg(QLatin1String(function), argumentList(arguments));
}

QString startupCall(const char *function, std::initializer_list<QJsonValue> arguments)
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
