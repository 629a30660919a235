#include "tandro/Desktop/ShownName.h"

#include "TandroKit/Files/FileNameDisplay.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextDocument>

namespace tandro {

QString ShownName::elided(QStringView name, const QFont &font, int maxWidth)
{
    return QFontMetrics(font).elidedText(displayedFileName(name), Qt::ElideMiddle, maxWidth);
}

QString ShownName::menuText(QStringView name, const QFont &font, int maxWidth)
{
    return elided(name, font, maxWidth).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString ShownName::toolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaped in a paragraph that keeps the lines and spaces as they are.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace tandro
