#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

namespace tandro {

class RenderSchemeHandler;

// Blocks every request that would leave the machine. It is installed on the
// one profile that every render page uses, when that profile is made, so no
// page can load before it is in place and there is no path where it is
// missing. Besides http, https, ws and wss it refuses any scheme the pages
// have no use for (file: among them), so a new scheme fails closed.
class RemoteLoadBlocker final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    static bool allowsScheme(const QString &scheme);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // The profile of every render page: off the record (nothing written to
    // disk), with the blocker and the scheme handler installed. Made on first
    // use and kept until the application object goes away.
    static QWebEngineProfile *profile();
    static RenderSchemeHandler *schemeHandler();
};

} // namespace tandro
