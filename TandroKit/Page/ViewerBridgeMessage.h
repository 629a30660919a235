#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tandro {

// The messages the viewer page posts to its host
// (window.webkit.messageHandlers.<name>.postMessage(body)), in their fixed
// order: the first three are display reports, the rest need the interactive page.
enum class ViewerBridgeMessage {
    zoomChanged,          // {zoom: number, path?: string}
    findOptionsChanged,   // {caseSensitive, wholeWord, useRegex: bool}
    jumpLevelsChanged,    // {levels: [string]}
    referenceActivated,   // {href: string, metaKey: bool (Ctrl), shiftKey: bool}
    referenceContextMenu, // {href: string}
    loadMoreLines,        // {}
    resolveReferences,    // {paths: [string]}
};

namespace ViewerBridgeMessages {
QList<ViewerBridgeMessage> allCases();
QString name(ViewerBridgeMessage message);
// The names to register for a page: all seven with the interactive page, the
// three display reports without it.
QStringList handlerNames(bool interactivePage);
} // namespace ViewerBridgeMessages

} // namespace tandro
