/*
 * Sends display changes to the targets the host lists, going through each one's command controller
 * to its surfaces. Fonts and number formats reach the web and the PDF side alike, so a surface
 * that is not showing is also up to date when it next appears.
 */
#include "tandro/Document/GlobalDisplayBroadcaster.h"

#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"

namespace tandro {

void GlobalDisplayBroadcaster::applyCodeFontToAllWindows()
{
    for (DisplayBroadcastTarget *target : m_host.displayTargets()) {
        // Read again for each window, so a window reached later in the loop gets the settings as
        // they are by then.
        const DocumentDisplaySettings now = m_host.displaySettings();
        DocumentSurfaces &surfaces = target->documentCommands().surfaces();
        surfaces.webSyncing().applyCodeFont(now.codeFontFamily, now.codeFontSizePoints);
        surfaces.pdfSyncing().applyCodeFont(now.codeFontFamily, now.codeFontSizePoints);
    }
}

void GlobalDisplayBroadcaster::applyCsvNumberFormatToAllWindows()
{
    for (DisplayBroadcastTarget *target : m_host.displayTargets()) {
        const DocumentDisplaySettings now = m_host.displaySettings();
        DocumentSurfaces &surfaces = target->documentCommands().surfaces();
        surfaces.webSyncing().applyCsvNumberFormat(now.csvGrouping, now.csvNegativeStyle);
        surfaces.pdfSyncing().applyCsvNumberFormat(now.csvGrouping, now.csvNegativeStyle);
    }
}

void GlobalDisplayBroadcaster::refreshAllWindows()
{
    for (DisplayBroadcastTarget *target : m_host.displayTargets()) {
        target->refreshToolbar();
        target->documentCommands().syncJumpAvailability();
    }
}

void GlobalDisplayBroadcaster::addBookmarks(const QStringList &paths)
{
    for (const QString &path : paths)
        m_host.addBookmark(path);
    // Once, after the whole list: three paths mean three additions but one refresh. An empty list
    // still refreshes.
    refreshAllWindows();
}

} // namespace tandro
