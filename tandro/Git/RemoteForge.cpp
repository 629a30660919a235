/*
 * Turns a git remote address into a forge and repository slug, and builds the path of a file link
 * from them. An address is first split into host and path, the host is matched against the
 * configured ones, and the path is then cut to a slug by that forge's rules. An unusable address
 * gives none at the step that finds it so, and nothing here touches the network or a repository.
 */
#include "tandro/Git/RemoteForge.h"

#include <QUrl>

namespace tandro {

QString RemoteForgeHosts::host(RemoteForge forge) const
{
    switch (forge) {
    case RemoteForge::gitHub:
        return gitHub;
    case RemoteForge::gitLab:
        return gitLab;
    case RemoteForge::bitbucket:
        return bitbucket;
    }
    // Reached only by a value outside the enumerators; resolve() skips the empty host.
    return {};
}

const RemoteForgeHosts &RemoteForgeHosts::publicHosts()
{
    // The values fill the struct in the order its fields are declared, so the two orders must stay
    // the same.
    static const RemoteForgeHosts hosts{QStringLiteral("github.com"), QStringLiteral("gitlab.com"),
                                        QStringLiteral("bitbucket.org")};
    return hosts;
}

namespace RemoteForgeRules {

QString displayName(RemoteForge forge)
{
    switch (forge) {
    case RemoteForge::gitHub:
        return QStringLiteral("GitHub");
    case RemoteForge::gitLab:
        return QStringLiteral("GitLab");
    case RemoteForge::bitbucket:
        return QStringLiteral("Bitbucket");
    }
    return {};
}

QString linkInfix(RemoteForge forge)
{
    switch (forge) {
    case RemoteForge::gitHub:
        return QStringLiteral("/blob/");
    case RemoteForge::gitLab:
        return QStringLiteral("/-/blob/");
    case RemoteForge::bitbucket:
        return QStringLiteral("/src/");
    }
    return {};
}

std::optional<std::pair<QString, QString>> hostAndPath(const QString &remote)
{
    const QString text = remote.trimmed();
    if (text.contains(QLatin1String("://"))) {
        // Only the host and path are taken from the address: a user name or
        // password in it is dropped here and never reaches a link or a log.
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return std::make_pair(url.host().toLower(), url.path(QUrl::FullyDecoded));
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    QString hostPart = text.left(colon);
    const QString path = text.mid(colon + 1);
    if (hostPart.contains(QLatin1Char('@'))) {
        const QStringList pieces = hostPart.split(QLatin1Char('@'), Qt::SkipEmptyParts);
        hostPart = pieces.isEmpty() ? QString() : pieces.last();
    }
    if (hostPart.isEmpty())
        return std::nullopt;
    return std::make_pair(hostPart.toLower(), path);
}

std::optional<QString> slug(const QString &path, RemoteForge forge)
{
    QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    // GitLab projects can sit in nested groups, so "group/sub/repo" stays whole there; for the
    // others anything after owner and repository is cut before the suffix is looked at.
    if (forge != RemoteForge::gitLab)
        pieces = pieces.mid(0, 2);
    if (pieces.last().endsWith(QLatin1String(".git")))
        pieces.last().chop(4);
    // Splitting already dropped empty pieces, so only a last piece of exactly ".git" can be empty
    // here.
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            return std::nullopt;
    }
    return pieces.join(QLatin1Char('/'));
}

std::optional<std::pair<RemoteForge, QString>> resolve(const QString &remote, const RemoteForgeHosts &hosts)
{
    const auto parts = hostAndPath(remote);
    if (!parts)
        return std::nullopt;
    for (RemoteForge forge : allRemoteForges) {
        const QString host = hosts.host(forge).toLower();
        // A forge whose host is left empty is switched off. If two share a host, the earlier one
        // in allRemoteForges wins.
        if (host.isEmpty() || host != parts->first)
            continue;
        const auto repositorySlug = slug(parts->second, forge);
        if (!repositorySlug)
            return std::nullopt;
        return std::make_pair(forge, *repositorySlug);
    }
    return std::nullopt;
}

QString blobPath(const QString &slug, const QString &branch, const QString &relativePath, RemoteForge forge)
{
    // For example "/owner/repo/blob/main/src/a.cpp"; branch and path go in as given, without
    // percent-encoding.
    return QLatin1Char('/') + slug + linkInfix(forge) + branch + QLatin1Char('/') + relativePath;
}

} // namespace RemoteForgeRules

} // namespace tandro
