/*
 * Serves files to pages of the render scheme, checking each request against the grant that its
 * host names. A caller takes a host from grant() or sharedGrant(), builds URLs with urlFor() and
 * returns the host with revoke(); once the last holder has done so, its URLs resolve to nothing.
 * requestStarted() lets resolve() decide on the path, then answers with the grant's override data
 * or with the opened file. Folders are canonicalised when granted and paths when requested, so the
 * two can be compared as text.
 */
#include "TandroRenderKit/Safety/RenderScheme.h"

#include "TandroKit/Foundation/Logging.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tandro {

void registerRenderScheme()
{
    // Initialised with a constant, so the flag is valid even when the call comes from static
    // initialisation.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(renderSchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local: web pages cannot link to it; local access: its pages load their
    // own resources from it (file: stays closed, see the profile). Secure: a
    // secure context. CORS: module scripts load.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {
// Registered while the library loads, before any QApplication exists.
const bool schemeRegisteredAtLoad = [] {
    registerRenderScheme();
    return true;
}();

// Resource folders are only tidied as text. Other folders have their symlinks resolved and give an
// empty string when they do not exist, which resolve() refuses.
QString canonicalFolder(const QString &folder)
{
    if (folder.startsWith(QLatin1String(":/")))
        return QDir::cleanPath(folder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

bool isInside(const QString &path, const QString &folder)
{
    // The root needs its own case: adding a slash would give "//", which no cleaned path starts
    // with.
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps "/a/bc" from counting as inside "/a/b".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}
} // namespace

RenderSchemeHandler::RenderSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent)
{
    Q_UNUSED(schemeRegisteredAtLoad);
}

QString RenderSchemeHandler::grant(const QString &folder, const QString &overridePath, const QByteArray &overrideData,
                                   const QByteArray &overrideMimeType)
{
    QString host;
    do {
        const quint64 a = QRandomGenerator::system()->generate64();
        const quint64 b = QRandomGenerator::system()->generate64();
        // Each number becomes 16 zero-padded hex digits (255 ends in "00ff"), so a host has 33
        // characters. All are lower case, as URL hosts are normalised to that and must still match
        // the key.
        host = QStringLiteral("g%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
    } while (m_grants.contains(host));
    Grant g;
    g.folder = canonicalFolder(folder);
    // Cleaned in the same way as the request path in resolve(), because the two are compared as
    // plain text.
    g.overridePath = overridePath.isEmpty() ? QString() : QDir::cleanPath(overridePath);
    g.overrideData = overrideData;
    g.overrideMimeType = overrideMimeType;
    m_grants.insert(host, g);
    return host;
}

QString RenderSchemeHandler::sharedGrant(const QString &folder)
{
    const QString canonical = canonicalFolder(folder);
    const auto known = m_sharedHosts.constFind(canonical);
    if (known != m_sharedHosts.constEnd()) {
        // Two calls for one folder bring the count to 2; the first revoke() lowers it to 1 and the
        // second removes the grant.
        ++m_grants[*known].sharedCount;
        return *known;
    }
    const QString host = grant(folder);
    m_grants[host].sharedCount = 1;
    m_sharedHosts.insert(canonical, host);
    return host;
}

void RenderSchemeHandler::revoke(const QString &host)
{
    const auto it = m_grants.find(host);
    if (it == m_grants.end())
        return;
    if (it->sharedCount > 1) {
        --it->sharedCount;
        return;
    }
    // The last holder also clears the folder's entry; otherwise sharedGrant() would go on handing
    // out a host without a grant. The stored folder is the same canonical text that served as the
    // key.
    if (it->sharedCount == 1)
        m_sharedHosts.remove(it->folder);
    m_grants.erase(it);
}

QUrl RenderSchemeHandler::urlFor(const QString &host, const QString &filePath)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(renderSchemeName));
    url.setHost(host);
    QString path = QDir::cleanPath(filePath);
    // ":/web/a.js" becomes "/web/a.js", as the path after a host must begin with a slash.
    // resolve() puts the colon back.
    if (path.startsWith(QLatin1String(":/")))
        path.remove(0, 1); // a resource: the grant's folder says so
    url.setPath(path);
    return url;
}

QUrl RenderSchemeHandler::fileURLFor(const QUrl &url) const
{
    if (url.scheme() != QLatin1String(renderSchemeName) || !m_grants.contains(url.host()))
        return url;
    QUrl file = QUrl::fromLocalFile(url.path());
    // Taken encoded and set strictly, so percent escapes in the fragment are not decoded or
    // encoded a second time.
    if (url.hasFragment())
        file.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return file;
}

std::optional<QString> RenderSchemeHandler::resolve(const QUrl &url) const
{
    if (url.scheme() != QLatin1String(renderSchemeName))
        return std::nullopt;
    const auto it = m_grants.constFind(url.host());
    if (it == m_grants.constEnd() || it->folder.isEmpty())
        return std::nullopt;
    // Decoded before the check, so "%2e%2e" is seen as ".." too. Only whole segments count: "a..b"
    // is allowed.
    const QString raw = url.path(QUrl::FullyDecoded);
    // The engine normalises dot segments; anything left is refused outright.
    if (!raw.startsWith(QLatin1Char('/')) || raw.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(raw);
    // Comes before the folder and file checks, so the override path needs neither to exist nor to
    // lie in the folder.
    if (!it->overridePath.isEmpty() && cleaned == it->overridePath)
        return cleaned;
    if (it->folder.startsWith(QLatin1String(":/"))) {
        const QString resource = QLatin1Char(':') + cleaned;
        if (!isInside(resource, it->folder) || !QFileInfo(resource).isFile())
            return std::nullopt;
        return resource;
    }
    const QFileInfo info(cleaned);
    // Symlinks are followed, and the target must still lie in the folder.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !isInside(canonical, it->folder))
        return std::nullopt;
    // Only regular files: a FIFO or device would block the reader.
    if (!QFileInfo(canonical).isFile())
        return std::nullopt;
    return canonical;
}

void RenderSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    renderDiagnostic(QStringLiteral("scheme: request %1 from %2").arg(url.toString(), job->initiator().toString()));
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const std::optional<QString> path = resolve(url);
    if (!path) {
        renderDiagnostic(QStringLiteral("scheme: refused %1").arg(url.toString()));
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // resolve() has just found this host, so the lookup cannot insert an empty grant.
    const Grant &g = m_grants[url.host()];
    if (!g.overridePath.isEmpty() && *path == g.overridePath) {
        // A child of the job, since the device must stay available for as long as the job reads
        // from it; the same holds for the file below.
        auto *buffer = new QBuffer(job);
        buffer->setData(g.overrideData);
        buffer->open(QIODevice::ReadOnly);
        job->reply(g.overrideMimeType.isEmpty() ? QByteArrayLiteral("text/html") : g.overrideMimeType, buffer);
        return;
    }
    auto *file = new QFile(*path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    static const QMimeDatabase mimeDatabase;
    QByteArray mime = mimeDatabase.mimeTypeForFile(*path, QMimeDatabase::MatchExtension).name().toLatin1();
    // Set by hand because engines refuse module scripts without a JavaScript type, and the MIME
    // database may name another one.
    if (path->endsWith(QLatin1String(".js")) || path->endsWith(QLatin1String(".mjs")))
        mime = QByteArrayLiteral("text/javascript");
    job->reply(mime, file);
}

} // namespace tandro
