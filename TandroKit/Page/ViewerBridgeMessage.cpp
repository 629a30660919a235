/*
 * Lists the page's messages, gives each its handler name, and picks the names to register for a
 * page. handlerNames() walks allCases() from the front and takes name() of each entry, so the
 * order of that list decides which messages a page without interaction can post.
 */
#include "TandroKit/Page/ViewerBridgeMessage.h"

#include <QStringList>

namespace tandro::ViewerBridgeMessages {

QList<ViewerBridgeMessage> allCases()
{
    return {ViewerBridgeMessage::zoomChanged,          ViewerBridgeMessage::findOptionsChanged,
            ViewerBridgeMessage::jumpLevelsChanged,    ViewerBridgeMessage::referenceActivated,
            ViewerBridgeMessage::referenceContextMenu, ViewerBridgeMessage::loadMoreLines,
            ViewerBridgeMessage::resolveReferences};
}

QString name(ViewerBridgeMessage message)
{
    switch (message) {
    case ViewerBridgeMessage::zoomChanged:
        return QStringLiteral("zoomChanged");
    case ViewerBridgeMessage::findOptionsChanged:
        return QStringLiteral("findOptionsChanged");
    case ViewerBridgeMessage::jumpLevelsChanged:
        return QStringLiteral("jumpLevelsChanged");
    case ViewerBridgeMessage::referenceActivated:
        return QStringLiteral("referenceActivated");
    case ViewerBridgeMessage::referenceContextMenu:
        return QStringLiteral("referenceContextMenu");
    case ViewerBridgeMessage::loadMoreLines:
        return QStringLiteral("loadMoreLines");
    case ViewerBridgeMessage::resolveReferences:
        return QStringLiteral("resolveReferences");
    }
    // Reached only by a value outside the enumeration, which gets a null string.
    return {};
}

QStringList handlerNames(bool interactivePage)
{
    QStringList names;
    const auto cases = allCases();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Entries 0 to 2 are the display reports, so a page that is not interactive stops at index
        // 3, referenceActivated. A message inserted before that point would be registered for such
        // pages too and push a report out.
        if (i >= 3 && !interactivePage)
            break;
        names.append(name(cases.at(i)));
    }
    return names;
}

} // namespace tandro::ViewerBridgeMessages
