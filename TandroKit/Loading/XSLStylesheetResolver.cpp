#include "TandroKit/Loading/XSLStylesheetResolver.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Loading/ContentLoader.h"
#include "TandroKit/Loading/LoadingLimits.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <mutex>

namespace tandro {

namespace XSLStylesheetResolver {

std::optional<QString> stylesheetReference(const QString &xml)
{
    // Processing instructions of the prolog only: stop at the first element.
    static const QRegularExpression instruction(QStringLiteral(R"(<\?xml-stylesheet\s+([^?]*)\?>)"));
    static const QRegularExpression attribute(QStringLiteral(R"re((\w+)\s*=\s*("([^"]*)"|'([^']*)'))re"));
    static const QRegularExpression firstElement(QStringLiteral(R"(<[A-Za-z_])"));
    const qsizetype prologEnd = [&] {
        const auto m = firstElement.match(xml);
        return m.hasMatch() ? m.capturedStart() : xml.size();
    }();
    auto it = instruction.globalMatch(QStringView(xml).left(prologEnd));
    while (it.hasNext()) {
        const auto m = it.next();
        QString type;
        QString href;
        auto attrs = attribute.globalMatch(m.captured(1));
        while (attrs.hasNext()) {
            const auto a = attrs.next();
            const QString value = a.capturedStart(3) >= 0 ? a.captured(3) : a.captured(4);
            if (a.captured(1) == QLatin1String("type"))
                type = value.trimmed().toLower();
            else if (a.captured(1) == QLatin1String("href"))
                href = value.trimmed();
        }
        if (href.isEmpty())
            continue;
        // CSS stylesheets are for the browser; only XSLT is applied here.
        if (type == QLatin1String("text/xsl") || type == QLatin1String("application/xslt+xml") ||
            type == QLatin1String("application/xml") || type == QLatin1String("text/xml"))
            return href;
    }
    return std::nullopt;
}

std::optional<QString> resolve(const QString &xml, const QString &fileURL, const FileReading &fileReader)
{
    const auto href = stylesheetReference(xml);
    if (!href)
        return std::nullopt;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString path;
    if (scheme.match(*href).hasMatch()) {
        const QUrl url(*href);
        if (!url.isLocalFile())
            return std::nullopt; // never fetched from the network
        path = url.toLocalFile();
    } else {
        if (href->startsWith(QLatin1String("//")))
            return std::nullopt;
        QString relative = *href;
        const qsizetype cut = relative.indexOf(QLatin1Char('#'));
        if (cut >= 0)
            relative.truncate(cut);
        relative = QUrl::fromPercentEncoding(relative.toUtf8());
        path =
            QDir::isAbsolutePath(relative) ? relative : QFileInfo(fileURL).absolutePath() + QLatin1Char('/') + relative;
    }
    // Containment is decided on resolved paths: a link inside the tree that
    // points outside it does not count as inside.
    const QString root = QFileInfo(QFileInfo(fileURL).absolutePath()).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty())
        return std::nullopt;
    const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
    if (!resolved.startsWith(prefix) || !fileReader.regularFileExists(resolved))
        return std::nullopt;
    const FileProbe probe = DefaultContentLoader().probe(resolved);
    if (probe.kind != FileProbe::Kind::regularFile || probe.size > LoadingLimits::stylesheetBytes)
        return std::nullopt;
    auto text = fileReader.readText(resolved);
    if (!text || text->size() > LoadingLimits::stylesheetBytes)
        return std::nullopt;
    return text;
}

} // namespace XSLStylesheetResolver

namespace XSLTransformer {

namespace {

// No entity, DTD, import or include is ever loaded: every load libxml2 or
// libxslt would make goes through these and fails.
xmlParserInputPtr refuseEntity(const char *url, const char *, xmlParserCtxtPtr)
{
    qCDebug(lcLoading) << "refused external load in XSLT:" << url;
    return nullptr;
}

xmlDocPtr refuseDocument(const xmlChar *uri, xmlDictPtr, int, void *, xsltLoadType)
{
    qCDebug(lcLoading) << "refused document load in XSLT:" << reinterpret_cast<const char *>(uri);
    return nullptr;
}

xsltSecurityPrefsPtr lockedDownPrefs()
{
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        return p;
    }();
    return prefs;
}

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseEntity);
        xsltSetLoaderFunc(refuseDocument);
        xsltSetDefaultSecurityPrefs(lockedDownPrefs());
    });
}

// Silences libxml2's default printing of errors to stderr for this thread.
void ignoreError(void *, const char *, ...) {}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

struct DocDeleter {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

} // namespace

std::optional<QString> transform(const QString &xml, const QString &xsl)
{
    initialize();
    xmlSetGenericErrorFunc(nullptr, ignoreError);
    xsltSetGenericErrorFunc(nullptr, ignoreError);

    // Neither DTD loading nor entity substitution is asked for (no
    // XML_PARSE_DTDLOAD, XML_PARSE_NOENT), and NONET keeps the parser off the
    // network: external entities stay unexpanded references.
    const QByteArray xmlBytes = xml.toUtf8();
    DocPtr xmlDoc(
        xmlReadMemory(xmlBytes.constData(), static_cast<int>(xmlBytes.size()), nullptr, "UTF-8", kParseOptions));
    if (!xmlDoc)
        return std::nullopt;
    const QByteArray xslBytes = xsl.toUtf8();
    DocPtr xslDoc(
        xmlReadMemory(xslBytes.constData(), static_cast<int>(xslBytes.size()), nullptr, "UTF-8", kParseOptions));
    if (!xslDoc)
        return std::nullopt;

    // The stylesheet takes ownership of its document on success.
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(xslDoc.get());
    if (!sheet)
        return std::nullopt;
    xslDoc.release();

    std::optional<QString> result;
    xsltTransformContextPtr ctxt = xsltNewTransformContext(sheet, xmlDoc.get());
    if (ctxt && xsltSetCtxtSecurityPrefs(lockedDownPrefs(), ctxt) == 0) {
        DocPtr out(xsltApplyStylesheetUser(sheet, xmlDoc.get(), nullptr, nullptr, nullptr, ctxt));
        if (out && ctxt->state == XSLT_STATE_OK) {
            // The text is read back as UTF-8, whatever encoding the stylesheet asks for.
            if (sheet->encoding)
                xmlFree(const_cast<xmlChar *>(sheet->encoding));
            sheet->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));
            xmlChar *buffer = nullptr;
            int length = 0;
            if (xsltSaveResultToString(&buffer, &length, out.get(), sheet) == 0) {
                // The output is in the encoding the stylesheet asks for.
                const QByteArrayView bytes(reinterpret_cast<const char *>(buffer), length);
                const char *encoding = reinterpret_cast<const char *>(sheet->encoding);
                QStringDecoder decoder(encoding && qstricmp(encoding, "UTF-8") != 0 ? encoding : "UTF-8");
                result = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
                xmlFree(buffer);
                if (result->isNull())
                    result = QString(QLatin1String(""));
            }
        }
    }
    if (ctxt)
        xsltFreeTransformContext(ctxt);
    xsltFreeStylesheet(sheet);
    return result;
}

} // namespace XSLTransformer

} // namespace tandro
