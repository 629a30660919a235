/*
 * Sorts a link's text into a web address, a local path or nothing. resolve looks for a scheme
 * first: text with one can only become an external address, and the rest goes through
 * localLinkPath, whose result is joined to the folder of the base document unless it starts with a
 * slash.
 */
#include "TandroKit/Links/ReferenceResolver.h"

#include "TandroKit/Foundation/WebAddresses.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tandro {

namespace {

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

std::optional<QString> schemeOf(const QString &href)
{
    // The slash is not a scheme character, so "docs/a:b.md" has no scheme, while "a:b.md" has the
    // scheme "a".
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(href);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

ResolvedReference externalReference(const QString &href)
{
    const QUrl url(href, QUrl::StrictMode);
    return isOpenableWebAddress(url) ? ResolvedReference::externalURL(url) : ResolvedReference::nothing();
}

} // namespace

std::optional<QString> ReferenceResolver::localLinkPath(const QString &href)
{
    const QString text = href.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('#')) || hasControlCharacter(text))
        return std::nullopt;
    if (schemeOf(text))
        return std::nullopt;
    // "//host/x" is an address without a scheme, "\\host" a network share.
    if (text.startsWith(QLatin1String("//")) || text.startsWith(QLatin1Char('\\')))
        return std::nullopt;
    QString path = text;
    const qsizetype fragment = path.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        path.truncate(fragment);
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    // Decoded only after the cuts, so an escaped "%23" stays in the name: "a%23b.md" gives
    // "a#b.md". Decoding can also produce control characters, such as a line feed from "%0A",
    // hence the second check below.
    path = QUrl::fromPercentEncoding(path.toUtf8());
    if (path.isEmpty() || hasControlCharacter(path))
        return std::nullopt;
    return path;
}

ResolvedReference ReferenceResolver::resolve(const QString &href, const QString &basePath)
{
    const QString text = href.trimmed();
    // Has to come before localLinkPath, which refuses text with a scheme and would turn web
    // addresses into nothing.
    if (schemeOf(text)) {
        if (hasControlCharacter(text))
            return ResolvedReference::nothing();
        return externalReference(text);
    }
    const std::optional<QString> path = localLinkPath(text);
    if (!path)
        return ResolvedReference::nothing();
    if (path->startsWith(QLatin1Char('/')))
        return ResolvedReference::localFile(QDir::cleanPath(*path));
    if (basePath.isEmpty())
        return ResolvedReference::nothing();
    const QString folder = QFileInfo(basePath).path();
    // With the base "/r/docs/x.md", "../img/a.png" becomes "/r/docs/../img/a.png" and is cleaned
    // to "/r/img/a.png".
    return ResolvedReference::localFile(QDir::cleanPath(folder + QLatin1Char('/') + *path));
}

} // namespace tandro
