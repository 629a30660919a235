#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace tandro {

// The code forges whose web links the application can build.
enum class RemoteForge { gitHub, gitLab, bitbucket };

inline constexpr std::array<RemoteForge, 3> allRemoteForges{RemoteForge::gitHub, RemoteForge::gitLab,
                                                            RemoteForge::bitbucket};

// The public web host of each forge. A setting of the application kept in
// one place; tests and other deployments pass their own.
struct RemoteForgeHosts {
    QString gitHub;
    QString gitLab;
    QString bitbucket;

    QString host(RemoteForge forge) const;
    static const RemoteForgeHosts &publicHosts();
};

namespace RemoteForgeRules {

// The name shown to users ("GitHub").
QString displayName(RemoteForge forge);
// What goes between the slug and the branch in a file link ("/blob/").
QString linkInfix(RemoteForge forge);

// Host (lower-cased, without user or port) and path of a remote address in
// URL form (scheme://...) or short form ([user@]host:path).
std::optional<std::pair<QString, QString>> hostAndPath(const QString &remote);
// The repository slug of a remote's path: owner/repo (all pieces on GitLab),
// a trailing ".git" removed.
std::optional<QString> slug(const QString &path, RemoteForge forge);
std::optional<std::pair<RemoteForge, QString>> resolve(const QString &remote,
                                                       const RemoteForgeHosts &hosts = RemoteForgeHosts::publicHosts());
QString blobPath(const QString &slug, const QString &branch, const QString &relativePath, RemoteForge forge);

} // namespace RemoteForgeRules

} // namespace tandro
