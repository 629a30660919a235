/*
 * Applies an XSLT stylesheet to an XML document, both given as strings, and returns the serialised
 * result, or nothing when a step fails. The path is parse, compile, transform, serialise, with the
 * libxml2 and libxslt objects held by unique_ptr so that an early exit frees them. File and
 * network access is forbidden twice: by process-wide defaults, which apply during compilation, and
 * again on the context of each transform.
 */
#include "TandroKit/ViewerXSLTBridge.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <mutex>

namespace tandro::ViewerXSLTBridge {

namespace {

// Parser options for both texts: no network, no DTD loading, no entity
// substitution (external entities stay unresolved references), quiet.
constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

void silentError(void *, const char *, ...) {}
void silentStructuredError(void *, const xmlError *) {}

// The caller owns the result. The set installed as libxslt's default must stay alive for the whole
// process; payload() frees its own.
xsltSecurityPrefsPtr forbidAll()
{
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    return prefs;
}

// The default preferences also guard xsl:import and xsl:include, which are
// resolved while the stylesheet is compiled, before any transform context.
void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltSetDefaultSecurityPrefs(forbidAll());
    });
}

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
struct StyleFree {
    void operator()(xsltStylesheetPtr style) const { xsltFreeStylesheet(style); }
};
struct ContextFree {
    void operator()(xsltTransformContextPtr context) const { xsltFreeTransformContext(context); }
};
struct PrefsFree {
    void operator()(xsltSecurityPrefsPtr prefs) const { xsltFreeSecurityPrefs(prefs); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc parse(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The bytes come from a QString, so UTF-8 is forced over any encoding the XML declaration
    // names.
    return Doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", parseOptions));
}

QString escapeText(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

std::optional<QString> payload(const QString &xml, const QString &xsl)
{
    initialise();
    // libxml2 and libxslt report through thread-local handlers; keep this
    // thread's quiet while we work and put them back afterwards.
    xmlSetGenericErrorFunc(nullptr, silentError);
    xsltSetGenericErrorFunc(nullptr, silentError);
    xmlSetStructuredErrorFunc(nullptr, reinterpret_cast<xmlStructuredErrorFunc>(silentStructuredError));

    std::optional<QString> result;
    // The body runs once; a break from any step still reaches the handler resets below.
    do {
        Doc styleDoc = parse(xsl);
        if (!styleDoc)
            break;
        // On success the stylesheet owns the parsed document.
        std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetDoc(styleDoc.get()));
        if (!style)
            break;
        // Released only after the null check: a failed compile leaves the tree to styleDoc, while
        // keeping it after success would free it twice.
        styleDoc.release();
        if (style->errors > 0)
            break;
        Doc document = parse(xml);
        if (!document)
            break;
        // Locals are destroyed in reverse order, so the context goes before the document and
        // stylesheet it points to.
        std::unique_ptr<xsltTransformContext, ContextFree> context(
            xsltNewTransformContext(style.get(), document.get()));
        std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(forbidAll());
        if (!context || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0)
            break;
        Doc output(xsltApplyStylesheetUser(style.get(), document.get(), nullptr, nullptr, nullptr, context.get()));
        // An output tree can exist even after an error or a terminating xsl:message, so the state
        // is checked too.
        if (!output || context->state != XSLT_STATE_OK)
            break;
        // Always UTF-8, whatever encoding the stylesheet asks for.
        if (style->encoding)
            xmlFree(const_cast<xmlChar *>(style->encoding));
        // The stylesheet frees this string itself, so it needs a heap copy rather than the
        // literal.
        style->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));
        xmlChar *buffer = nullptr;
        int length = 0;
        // An empty result tree gives a null buffer and length 0, hence an empty payload rather
        // than none.
        if (xsltSaveResultToString(&buffer, &length, output.get(), style.get()) != 0)
            break;
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(buffer), length);
        xmlFree(buffer);
        // Text output has to read literally in HTML: a < b becomes a &lt; b in a pre element.
        // Other methods, or none declared, pass through as serialised.
        const bool isText = style->method && xmlStrEqual(style->method, reinterpret_cast<const xmlChar *>("text"));
        result = isText ? QStringLiteral("<pre>") + escapeText(text) + QStringLiteral("</pre>") : text;
    } while (false);

    xmlSetGenericErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return result;
}

} // namespace tandro::ViewerXSLTBridge
