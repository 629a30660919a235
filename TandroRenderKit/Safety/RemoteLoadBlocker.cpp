/*
 * Builds the web engine profile for render pages and refuses any request on it whose scheme is not
 * on a short list. Both accessors go through parts(), so whichever is called first creates the
 * profile, the interceptor and the scheme handler together. The settings then switch off what the
 * pages could otherwise use to reach past their own scheme.
 */
#include "TandroRenderKit/Safety/RemoteLoadBlocker.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroRenderKit/Safety/RenderScheme.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

namespace tandro {

bool RemoteLoadBlocker::allowsScheme(const QString &scheme)
{
    // Lower-cased so that "DATA" matches "data"; an empty scheme matches nothing and is refused.
    const QString s = scheme.toLower();
    return s == QLatin1String(renderSchemeName) || s == QLatin1String("data") || s == QLatin1String("blob") ||
           s == QLatin1String("about");
}

void RemoteLoadBlocker::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (allowsScheme(info.requestUrl().scheme()))
        return;
    // The query is dropped, so whatever a page put there does not reach the log.
    renderDiagnostic(QStringLiteral("blocked %1").arg(info.requestUrl().toString(QUrl::RemoveQuery)));
    info.block(true);
}

namespace {
// Both pointers turn null when the objects are destroyed, so parts() never returns a dangling one.
struct ProfileParts {
    QPointer<QWebEngineProfile> profile;
    QPointer<RenderSchemeHandler> handler;
};

ProfileParts &parts()
{
    static ProfileParts p;
    // Testing the profile is enough: the handler is its child and goes with it.
    if (!p.profile) {
        // The scheme has to be known before a handler is installed for it; this returns at once if
        // loading the library already registered it.
        registerRenderScheme();
        auto *profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // The profile does not take ownership of its interceptor, so making it a child gives both
        // the same lifetime.
        profile->setUrlRequestInterceptor(new RemoteLoadBlocker(profile));
        auto *handler = new RenderSchemeHandler(profile);
        profile->installUrlSchemeHandler(renderSchemeName, handler);
        profile->setSpellCheckEnabled(false);
        QWebEngineSettings *s = profile->settings();
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        // The render scheme is registered as a local one, so this and the next setting apply to
        // its pages.
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
        s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
        // For this attribute and WebRTCPublicInterfacesOnly, true is the restrictive value.
        s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        // Never hand unknown schemes (mailto:, custom handlers) to the desktop
        // behind our back: links go through the navigation decision instead.
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        p.profile = profile;
        p.handler = handler;
    }
    return p;
}
} // namespace

QWebEngineProfile *RemoteLoadBlocker::profile()
{
    return parts().profile;
}

RenderSchemeHandler *RemoteLoadBlocker::schemeHandler()
{
    return parts().handler;
}

} // namespace tandro
