#pragma once

#include "TandroKit/Links/ResolvedReference.h"

#include <QString>

#include <optional>

namespace tandro {

// Where a link of a document points, from its text alone; the disk is never
// asked. Only http, https and mailto addresses are external: any other scheme
// could start whatever program is registered for it, so it is ignored. A
// local target loses its fragment and query, is percent-decoded, and is taken
// relative to the folder of the document that shows it unless it is absolute.
namespace ReferenceResolver {

ResolvedReference resolve(const QString &href, const QString &basePath);

// The path part of a local link ("../a%20b.md#top" -> "../a b.md"); none for
// anything that is not a local link.
std::optional<QString> localLinkPath(const QString &href);

} // namespace ReferenceResolver

} // namespace tandro
