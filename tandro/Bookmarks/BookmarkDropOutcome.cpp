/*
 * Turns the refused files of a drop into one localized line, each named with its reason.
 */
#include "tandro/Bookmarks/BookmarkDropOutcome.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"

#include <QFileInfo>

namespace tandro {

QString BookmarkDropOutcome::localizedReason(Rejection reason)
{
    switch (reason) {
    case Rejection::missing:
        return localized("bookmarks.manager.drop.missing");
    case Rejection::folder:
        return localized("bookmarks.manager.drop.folder");
    case Rejection::unsupported:
        return localized("bookmarks.manager.drop.unsupported");
    }
    // Reached only for a value outside the enumeration; without a default case, compilers can warn
    // about an unhandled reason.
    return {};
}

std::optional<QString> BookmarkDropOutcome::feedback() const
{
    if (rejected.isEmpty())
        return std::nullopt;
    QStringList items;
    for (const Rejected &item : rejected) {
        QString name = QFileInfo(item.url).fileName();
        if (name.isEmpty())
            name = item.url; // "/" or a path ending in a slash
        items.append(displayedFileName(name) + QLatin1String(" (") + localizedReason(item.reason) + QLatin1Char(')'));
    }
    // The count is filled in before the names are added, so a "%1" in a file name stays as it is.
    return localized("bookmarks.manager.drop.rejected %lld").arg(rejected.size()) + QLatin1String(": ") +
           items.join(QLatin1String(", "));
}

} // namespace tandro
