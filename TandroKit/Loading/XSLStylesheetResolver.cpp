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

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>

namespace tandro {

namespace XSLStylesheetResolver {

std::optional<QString> stylesheetReference(const QString &xml)
{
    // Processing instructions of the prolog only: stop at the first element.
    thread_local const QRegularExpression instruction(QStringLiteral(R"(<\?xml-stylesheet\s+([^?]*)\?>)"));
    thread_local const QRegularExpression attribute(QStringLiteral(R"re((\w+)\s*=\s*("([^"]*)"|'([^']*)'))re"));
    thread_local const QRegularExpression firstElement(QStringLiteral(R"(<[A-Za-z_])"));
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
    thread_local const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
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

// The budget of the transform running on this thread, if any. libxml2 and
// libxslt allocate through the functions below, which charge the current
// budget and stop the transform (libxslt checks its state between steps)
// once time or memory runs out. Outside a transform they are plain malloc.
struct Budget {
    xsltTransformContextPtr context = nullptr;
    std::chrono::steady_clock::time_point deadline;
    qint64 memoryLimit = 0;
    const std::atomic<bool> *cancelled = nullptr;
    qint64 used = 0;
    unsigned allocations = 0;
    std::optional<XSLTransformer::Stop> stop;
};

thread_local Budget *currentBudget = nullptr;

void charge(Budget &budget, void *block)
{
    budget.used += static_cast<qint64>(malloc_usable_size(block));
    if (!budget.stop) {
        if (budget.cancelled && budget.cancelled->load(std::memory_order_relaxed))
            budget.stop = XSLTransformer::Stop::cancelled;
        else if (budget.used > budget.memoryLimit)
            budget.stop = XSLTransformer::Stop::tooLarge;
        else if ((++budget.allocations & 255) == 0 && std::chrono::steady_clock::now() > budget.deadline)
            budget.stop = XSLTransformer::Stop::tooSlow;
    }
    if (budget.stop && budget.context)
        budget.context->state = XSLT_STATE_STOPPED;
}

void release(Budget &budget, void *block)
{
    budget.used = std::max<qint64>(0, budget.used - static_cast<qint64>(malloc_usable_size(block)));
}

void *budgetMalloc(size_t size)
{
    void *block = std::malloc(size);
    if (block && currentBudget)
        charge(*currentBudget, block);
    return block;
}

void *budgetRealloc(void *old, size_t size)
{
    Budget *budget = currentBudget;
    if (budget && old)
        release(*budget, old);
    const qint64 oldSize = old ? static_cast<qint64>(malloc_usable_size(old)) : 0;
    void *block = std::realloc(old, size);
    if (budget) {
        if (block)
            charge(*budget, block);
        else
            budget->used += oldSize; // the old block stays
    }
    return block;
}

void budgetFree(void *block)
{
    if (block && currentBudget)
        release(*currentBudget, block);
    std::free(block);
}

char *budgetStrdup(const char *text)
{
    const size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(budgetMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Plain malloc underneath, so blocks allocated before the switch are
        // freed alike.
        xmlMemSetup(budgetFree, budgetMalloc, budgetRealloc, budgetStrdup);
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

Outcome transformWithin(const QString &xml, const QString &xsl, const Limits &limits)
{
    initialize();
    xmlSetGenericErrorFunc(nullptr, ignoreError);
    xsltSetGenericErrorFunc(nullptr, ignoreError);

    // Parsing is bounded too: a document of a million nested elements costs
    // memory before any template runs.
    Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.milliseconds);
    budget.memoryLimit = limits.memoryBytes;
    budget.cancelled = limits.cancelled.get();
    if (budget.cancelled && budget.cancelled->load())
        return {std::nullopt, Stop::cancelled};
    currentBudget = &budget;
    struct Unset {
        ~Unset() { currentBudget = nullptr; }
    } unset;

    // Neither DTD loading nor entity substitution is asked for (no
    // XML_PARSE_DTDLOAD, XML_PARSE_NOENT), and NONET keeps the parser off the
    // network: external entities stay unexpanded references.
    const QByteArray xmlBytes = xml.toUtf8();
    DocPtr xmlDoc(
        xmlReadMemory(xmlBytes.constData(), static_cast<int>(xmlBytes.size()), nullptr, "UTF-8", kParseOptions));
    if (!xmlDoc)
        return {std::nullopt, budget.stop};
    const QByteArray xslBytes = xsl.toUtf8();
    DocPtr xslDoc(
        xmlReadMemory(xslBytes.constData(), static_cast<int>(xslBytes.size()), nullptr, "UTF-8", kParseOptions));
    if (!xslDoc)
        return {std::nullopt, budget.stop};

    // The stylesheet takes ownership of its document on success.
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(xslDoc.get());
    if (!sheet)
        return {std::nullopt, budget.stop};
    xslDoc.release();

    Outcome outcome;
    xsltTransformContextPtr ctxt = xsltNewTransformContext(sheet, xmlDoc.get());
    if (ctxt && xsltSetCtxtSecurityPrefs(lockedDownPrefs(), ctxt) == 0) {
        budget.context = ctxt;
        DocPtr out(xsltApplyStylesheetUser(sheet, xmlDoc.get(), nullptr, nullptr, nullptr, ctxt));
        if (out && ctxt->state == XSLT_STATE_OK && !budget.stop) {
            // The text is read back as UTF-8, whatever encoding the stylesheet asks for.
            if (sheet->encoding)
                xmlFree(const_cast<xmlChar *>(sheet->encoding));
            sheet->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));
            xmlChar *buffer = nullptr;
            int length = 0;
            if (xsltSaveResultToString(&buffer, &length, out.get(), sheet) == 0 && !budget.stop) {
                // The output is in the encoding the stylesheet asks for.
                const QByteArrayView bytes(reinterpret_cast<const char *>(buffer), length);
                const char *encoding = reinterpret_cast<const char *>(sheet->encoding);
                QStringDecoder decoder(encoding && qstricmp(encoding, "UTF-8") != 0 ? encoding : "UTF-8");
                outcome.output = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
                if (outcome.output->isNull())
                    outcome.output = QString(QLatin1String(""));
            }
            if (buffer)
                xmlFree(buffer);
        }
        budget.context = nullptr;
    }
    if (!outcome.output) {
        outcome.stopped = budget.stop.value_or(Stop::failed);
        if (budget.stop)
            qCInfo(lcLoading, "XSLT transform stopped: %s",
                   *budget.stop == Stop::cancelled ? "cancelled"
                   : *budget.stop == Stop::tooSlow ? "too slow"
                                                   : "too large");
    }
    if (ctxt)
        xsltFreeTransformContext(ctxt);
    xsltFreeStylesheet(sheet);
    return outcome;
}

std::optional<QString> transform(const QString &xml, const QString &xsl)
{
    return transformWithin(xml, xsl).output;
}

} // namespace XSLTransformer

} // namespace tandro
