#include "TandroRenderKit/WebLayer/ViewerPageWarmUp.h"

#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroRenderKit/Safety/RemoteLoadBlocker.h"
#include "TandroRenderKit/Safety/RenderScheme.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include <QFileInfo>

namespace tandro {

ViewerPageWarmUp::ViewerPageWarmUp(QObject *parent) : QObject(parent)
{
    const QString html = TandroKitResources::viewerPagePath();
    RenderSchemeHandler *handler = RemoteLoadBlocker::schemeHandler();
    if (html.isEmpty() || !QFileInfo::exists(html) || !handler) {
        m_loaded = true; // nothing to wait for
        return;
    }
    m_page = std::make_unique<ViewerWebPage>();
    connect(m_page.get(), &QWebEnginePage::loadFinished, this, [this] {
        m_loaded = true;
        emit loaded();
    });
    // The host every view of the viewer page loads from (see
    // WebKitRenderSurface::loadLocalFile): one renderer process for all.
    const QString host = handler->sharedGrant(QFileInfo(html).path());
    m_page->setCurrentGrant(host);
    m_page->load(RenderSchemeHandler::urlFor(host, QFileInfo(html).absoluteFilePath()));
}

ViewerPageWarmUp::~ViewerPageWarmUp() = default;

} // namespace tandro
