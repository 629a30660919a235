#include "tandro/Document/GlobalDisplayBroadcaster.h"

#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"

namespace tandro {

GlobalDisplayBroadcaster::GlobalDisplayBroadcaster(std::function<CodeFont()> codeFont,
                                                   std::function<CsvNumberFormat()> csvNumberFormat,
                                                   std::function<void(const QString &)> addBookmark,
                                                   std::function<QList<DisplayBroadcastTarget>()> controllers)
    : m_codeFont(std::move(codeFont)), m_csvNumberFormat(std::move(csvNumberFormat)),
      m_addBookmark(std::move(addBookmark)), m_controllers(std::move(controllers))
{}

void GlobalDisplayBroadcaster::applyCodeFontToAllWindows()
{
    for (const DisplayBroadcastTarget &target : m_controllers()) {
        const CodeFont font = m_codeFont ? m_codeFont() : CodeFont{};
        DocumentSurfaces &surfaces = target.documentCommands->surfaces();
        surfaces.webSyncing().applyCodeFont(font.family, font.points);
        surfaces.pdfSyncing().applyCodeFont(font.family, font.points);
    }
}

void GlobalDisplayBroadcaster::applyCsvNumberFormatToAllWindows()
{
    for (const DisplayBroadcastTarget &target : m_controllers()) {
        const CsvNumberFormat format = m_csvNumberFormat ? m_csvNumberFormat() : CsvNumberFormat{};
        DocumentSurfaces &surfaces = target.documentCommands->surfaces();
        surfaces.webSyncing().applyCsvNumberFormat(format.grouping, format.negativeStyle);
        surfaces.pdfSyncing().applyCsvNumberFormat(format.grouping, format.negativeStyle);
    }
}

void GlobalDisplayBroadcaster::refreshAllWindows()
{
    for (const DisplayBroadcastTarget &target : m_controllers()) {
        if (target.refreshToolbar)
            target.refreshToolbar();
        target.documentCommands->syncJumpAvailability();
    }
}

void GlobalDisplayBroadcaster::addBookmarks(const QStringList &paths)
{
    if (m_addBookmark) {
        for (const QString &path : paths)
            m_addBookmark(path);
    }
    refreshAllWindows();
}

} // namespace tandro
