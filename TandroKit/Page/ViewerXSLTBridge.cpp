#include "TandroKit/Page/ViewerXSLTBridge.h"

#include "TandroKit/Loading/XSLStylesheetResolver.h"

#include <QRegularExpression>

namespace tandro::ViewerXSLTBridge {

std::optional<QString> payload(const QString &xml, const QString &xsl)
{
    auto output = XSLTransformer::transform(xml, xsl);
    if (!output)
        return std::nullopt;
    // The page shows the payload as HTML: plain-text output keeps its layout
    // and its angle brackets as text.
    static const QRegularExpression textOutput(
        QStringLiteral(R"(<[A-Za-z_][\w.-]*:output\b[^>]*\bmethod\s*=\s*["']text["'])"));
    if (textOutput.match(xsl).hasMatch())
        return QStringLiteral("<pre>") + output->toHtmlEscaped() + QStringLiteral("</pre>");
    return output;
}

} // namespace tandro::ViewerXSLTBridge
