#include "TandroKit/Page/ViewerXSLTBridge.h"

#include "TandroKit/Foundation/Strings.h"

#include <QRegularExpression>

namespace tandro::ViewerXSLTBridge {

namespace {

// A stopped transform shows why, then the document as written.
QString stoppedPayload(XSLTransformer::Stop stop, const QString &xml)
{
    const char *key = stop == XSLTransformer::Stop::tooSlow    ? "xslt.stopped.tooSlow"
                      : stop == XSLTransformer::Stop::tooLarge ? "xslt.stopped.tooLarge"
                                                               : "xslt.stopped.failed";
    return QStringLiteral("<p><strong>") + localized(key).toHtmlEscaped() + QStringLiteral("</strong></p><pre><code>") +
           xml.toHtmlEscaped() + QStringLiteral("</code></pre>");
}

} // namespace

std::optional<QString> payload(const QString &xml, const QString &xsl, const XSLTransformer::Limits &limits)
{
    const XSLTransformer::Outcome outcome = XSLTransformer::transformWithin(xml, xsl, limits);
    if (outcome.stopped == XSLTransformer::Stop::cancelled)
        return std::nullopt; // nobody waits for it
    if (outcome.stopped)
        return stoppedPayload(*outcome.stopped, xml);
    const std::optional<QString> &output = outcome.output;
    if (!output)
        return std::nullopt;
    // The page shows the payload as HTML: plain-text output keeps its layout
    // and its angle brackets as text.
    thread_local const QRegularExpression textOutput(
        QStringLiteral(R"(<[A-Za-z_][\w.-]*:output\b[^>]*\bmethod\s*=\s*["']text["'])"));
    if (textOutput.match(xsl).hasMatch())
        return QStringLiteral("<pre>") + output->toHtmlEscaped() + QStringLiteral("</pre>");
    return output;
}

} // namespace tandro::ViewerXSLTBridge
