/*
 * Turns link targets reported by a page into actions on the host. Each of the three entry points
 * first asks the host for its reference base, then hands a copy of the resolver to blocking work
 * and picks the answer up again on the main thread. Clicks and menu requests continue in this
 * object's context and act on m_host, while the batch lookup continues in the application's
 * context and touches only its reply. Without a base nothing is resolved: the first two return a
 * default future and the batch replies with an empty map.
 */
#include "tandro/Viewer/ReferenceResolutionCoordinator.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Links/ReferenceResolver.h"

#include <QCoreApplication>

namespace tandro {

namespace {

// What follows a link's "#", as written: the file is found without it, and
// the page finds what it names by its own rule.
QString fragmentOf(const QString &href)
{
    // Only the first "#" splits, so "a.md#x#y" gives "x#y". A "#" at the very end gives an empty
    // string, the same as no "#" at all.
    const qsizetype hash = href.indexOf(QLatin1Char('#'));
    return hash < 0 ? QString() : href.mid(hash + 1).trimmed();
}

} // namespace

ReferenceResolutionCoordinator::ReferenceResolutionCoordinator(std::shared_ptr<GitFileIndexing> gitIndex,
                                                               TrackedPathResolver resolver,
                                                               ReferenceResolutionHost &host, QObject *parent)
    : QObject(parent), m_gitIndex(std::move(gitIndex)), m_resolver(std::move(resolver)), m_host(host)
{}

QFuture<void> ReferenceResolutionCoordinator::handleOpenReference(const QString &href, OpenDisposition disposition)
{
    const std::optional<QString> base = m_host.referenceBase();
    if (!base)
        return {};
    // The worker captures this copy and not `this`, so it reads no member of a coordinator that
    // may be gone by the time it runs.
    const TrackedPathResolver resolver = m_resolver;
    m_pendingOpenReferenceTask = continueOnMainThread(
        withBlockingWork(WorkPriority::userInitiated, [resolver, href, base] { return resolver.resolve(href, *base); }),
        this, [this, href, base, disposition](const ResolvedReference &result) {
            switch (result.kind()) {
            case ResolvedReference::Kind::external:
                m_host.openWebAddress(result.url());
                return;
            case ResolvedReference::Kind::localFile:
                m_host.openReference(result.filePath(), fragmentOf(href), disposition);
                return;
            case ResolvedReference::Kind::notPlaced: {
                // The link is resolved once more, with the plain resolver and the same base, to
                // learn which path the message should name. If that gives no local file, the click
                // ends without any message.
                const ResolvedReference pointedAt = ReferenceResolver::resolve(href, *base);
                if (pointedAt.isLocalFile())
                    m_host.presentMissingReference(pointedAt.filePath());
                return;
            }
            case ResolvedReference::Kind::none:
                return;
            }
        });
    return m_pendingOpenReferenceTask;
}

QFuture<void> ReferenceResolutionCoordinator::handleContextMenu(const QString &href)
{
    const std::optional<QString> base = m_host.referenceBase();
    if (!base)
        return {};
    const TrackedPathResolver resolver = m_resolver;
    return continueOnMainThread(
        withBlockingWork(WorkPriority::userInitiated, [resolver, href, base] { return resolver.resolve(href, *base); }),
        this, [this, href](const ResolvedReference &result) {
            if (result.isExternal()) {
                m_host.presentReferenceMenu(result.url(), true);
            } else if (result.isLocalFile()) {
                // The menu's open items go where a click goes: the fragment
                // rides along as written (decoded mode keeps it byte for byte).
                QUrl url = QUrl::fromLocalFile(result.filePath());
                if (const QString fragment = fragmentOf(href); !fragment.isEmpty())
                    url.setFragment(fragment, QUrl::DecodedMode);
                m_host.presentReferenceMenu(url, false);
            }
        });
}

// The reply is a completion: it runs in the application's context, whatever
// became of this object since.
void ReferenceResolutionCoordinator::resolveReferences(const QStringList &hrefs,
                                                       std::function<void(const QMap<QString, QString> &)> reply)
{
    const std::optional<QString> base = m_host.referenceBase();
    if (!base) {
        // Here the reply runs before this function returns; on the path below it runs later.
        reply({});
        return;
    }
    const TrackedPathResolver resolver = m_resolver;
    withBlockingWork(WorkPriority::userInitiated, [resolver, hrefs, base] {
        QMap<QString, QString> resolved;
        const auto answers = resolver.resolveAll(hrefs, *base);
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            // Web links and targets that were not found get no entry, so the caller recognises
            // them by the missing key.
            if (it->isLocalFile())
                resolved.insert(it.key(), it->filePath());
        }
        return resolved;
    }).then(QCoreApplication::instance(), [reply](const QMap<QString, QString> &resolved) { reply(resolved); });
}

} // namespace tandro
