#include "tandro/Viewer/ReferenceResolutionCoordinator.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Links/ReferenceResolver.h"

#include <QCoreApplication>

namespace tandro {

ReferenceResolutionCoordinator::ReferenceResolutionCoordinator(std::shared_ptr<GitFileIndexing> gitIndex,
                                                               TrackedPathResolver resolver, ReferenceActions actions,
                                                               BaseURL baseURL, QObject *parent)
    : QObject(parent), m_gitIndex(std::move(gitIndex)), m_resolver(std::move(resolver)), m_actions(std::move(actions)),
      m_baseURL(std::move(baseURL))
{}

// Continuations run in the application's context rather than this object's:
// a result that arrives after the window closed still reaches the actions,
// which hold the window weakly and then do nothing.
QFuture<void> ReferenceResolutionCoordinator::handleOpenReference(const QString &href, OpenDisposition disposition)
{
    const std::optional<QString> base = m_baseURL ? m_baseURL() : std::nullopt;
    if (!base)
        return {};
    const TrackedPathResolver resolver = m_resolver;
    const ReferenceActions actions = m_actions;
    m_pendingOpenReferenceTask =
        withBlockingWork(WorkPriority::userInitiated, [resolver, href, base] {
            return resolver.resolve(href, *base);
        }).then(QCoreApplication::instance(), [actions, href, base, disposition](const ResolvedReference &result) {
            switch (result.kind()) {
            case ResolvedReference::Kind::external:
                if (actions.openExternal)
                    actions.openExternal(result.url());
                return;
            case ResolvedReference::Kind::localFile:
                if (actions.open)
                    actions.open(result.filePath(), disposition);
                return;
            case ResolvedReference::Kind::notPlaced: {
                const ResolvedReference pointedAt = ReferenceResolver::resolve(href, *base);
                if (pointedAt.isLocalFile() && actions.presentNotFound)
                    actions.presentNotFound(pointedAt.filePath());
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
    const std::optional<QString> base = m_baseURL ? m_baseURL() : std::nullopt;
    if (!base)
        return {};
    const TrackedPathResolver resolver = m_resolver;
    const ReferenceActions actions = m_actions;
    return withBlockingWork(WorkPriority::userInitiated,
                            [resolver, href, base] { return resolver.resolve(href, *base); })
        .then(QCoreApplication::instance(), [actions](const ResolvedReference &result) {
            if (!actions.presentContextMenu)
                return;
            if (result.isExternal())
                actions.presentContextMenu(result.url(), true);
            else if (result.isLocalFile())
                actions.presentContextMenu(QUrl::fromLocalFile(result.filePath()), false);
        });
}

void ReferenceResolutionCoordinator::resolveReferences(const QStringList &hrefs,
                                                       std::function<void(const QMap<QString, QString> &)> reply)
{
    const std::optional<QString> base = m_baseURL ? m_baseURL() : std::nullopt;
    if (!base) {
        reply({});
        return;
    }
    const TrackedPathResolver resolver = m_resolver;
    withBlockingWork(WorkPriority::userInitiated, [resolver, hrefs, base] {
        QMap<QString, QString> resolved;
        const auto answers = resolver.resolveAll(hrefs, *base);
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            if (it->isLocalFile())
                resolved.insert(it.key(), it->filePath());
        }
        return resolved;
    }).then(QCoreApplication::instance(), [reply](const QMap<QString, QString> &resolved) { reply(resolved); });
}

} // namespace tandro
