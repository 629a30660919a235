#include "TandroRenderKit/Process/WebEngineProcess.h"

#include "TandroRenderKit/Process/DesktopAppearance.h"
#include "TandroRenderKit/Process/DrawingBackend.h"
#include "TandroRenderKit/Safety/RenderScheme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <unistd.h>

namespace tandro {

namespace {
constexpr int portalStartWaitMs = 500;

// No page ever needs a host name resolved: everything it shows comes from the
// tandro: scheme or data:/blob: URLs, and remote requests are refused. Yet a
// document can switch DNS prefetching on for itself (x-dns-prefetch-control)
// and make the engine look up every host it links to, which tells the owner
// of a DNS zone that the file was opened. Answering every lookup with "not
// found" inside the engine stops that and every other speculative connection
// (dns-prefetch, preconnect) before a packet leaves the machine.
constexpr const char *noHostResolution = R"(--host-resolver-rules="MAP * ~NOTFOUND")";

// Every render of a document leaves the one it replaces behind as garbage. By
// default the script engine lets its heap grow to several times what is alive
// before a full collection, so a long document reloaded as it is edited piles
// up three to six dead copies (a hundred megabytes and more for a 1 MB
// Markdown file). Growing the heap by at most 30 % keeps it near one copy,
// for a few percent more time spent collecting.
constexpr const char *boundedHeapGrowth = "--heap-growing-percent=30";
} // namespace

QByteArray withJavaScriptFlag(const QByteArray &chromiumFlags, const QByteArray &v8Flag)
{
    if (chromiumFlags.contains(v8Flag))
        return chromiumFlags;
    static const QByteArray key = QByteArrayLiteral("--js-flags=");
    const qsizetype at = chromiumFlags.indexOf(key);
    if (at < 0)
        return chromiumFlags.isEmpty() ? key + v8Flag : chromiumFlags + ' ' + key + v8Flag;
    const qsizetype valueStart = at + key.size();
    QByteArray merged = chromiumFlags;
    if (valueStart < merged.size() && merged.at(valueStart) == '"') {
        const qsizetype closing = merged.indexOf('"', valueStart + 1);
        if (closing < 0)
            return merged + ' ' + v8Flag + '"';
        merged.insert(closing, ' ' + v8Flag);
        return merged;
    }
    qsizetype valueEnd = merged.indexOf(' ', valueStart);
    if (valueEnd < 0)
        valueEnd = merged.size();
    const QByteArray value = merged.mid(valueStart, valueEnd - valueStart);
    merged.replace(valueStart, valueEnd - valueStart, '"' + value + ' ' + v8Flag + '"');
    return merged;
}

void prepareWebEngineProcess()
{
    registerRenderScheme();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    if (!flags.contains(noHostResolution))
        flags += flags.isEmpty() ? QByteArray(noHostResolution) : ' ' + QByteArray(noHostResolution);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    applyDrawingBackend();
    // Views of the viewer page load it from one site (see
    // RenderSchemeHandler::sharedGrant): one renderer process serves them all.
    if (!flags.contains("--process-per-site"))
        flags += flags.isEmpty() ? "--process-per-site" : " --process-per-site";
    flags = withJavaScriptFlag(flags, boundedHeapGrowth);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

void followDesktopAppearance()
{
    auto scheme = std::make_unique<DesktopColorScheme>();
    // The engine reads its dark flag once, before the first page: the
    // portal's answer must be in by then. A portal that is not there fails
    // at once; a slow one is not waited for long.
    scheme->readBlocking(portalStartWaitMs);
    DesktopColorScheme *following = scheme.get();
    new DesktopAppearance(std::move(scheme), QCoreApplication::instance());
    following->follow();
    if (!isDarkPalette(QGuiApplication::palette()))
        return;
    constexpr const char *darkAppearance = "--force-dark-mode";
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    if (flags.contains(darkAppearance))
        return;
    flags += flags.isEmpty() ? QByteArray(darkAppearance) : ' ' + QByteArray(darkAppearance);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace tandro
