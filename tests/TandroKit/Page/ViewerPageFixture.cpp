/*
 * Runs the bundled viewer page in a web view and turns its asynchronous script calls into calls
 * that wait. The constructor prepares the scripts, the event bridge and the view; load() has to
 * succeed before show() sends a document, and further scripts follow through send(), run() and
 * read(). Those three wait on the same surface and differ in how they hand back a result or an
 * error. What the page reports comes in through the bridge and is kept in two recording observers,
 * which load() and messageCount() consult.
 */
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include "TandroKit/Foundation/TandroKitResources.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroKit/Page/ViewerBridge.h"
#include "TandroKit/Page/ViewerBridgeMessage.h"
#include "TandroKit/Page/ViewerDiffBridge.h"
#include "TandroKit/Page/ViewerFindBridge.h"
#include "TandroKit/Page/ViewerJumpBridge.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"
#include "TandroRenderKit/WebLayer/ViewerWebViewFactory.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineView>

namespace tandro::test {

ViewerPageFixture::ViewerPageFixture(const QStringList &startupScripts, QSize size)
    : m_navigation(std::make_shared<RecordingNavigationObserver>()),
      m_messages(std::make_shared<RecordingMessageObserver>()),
      m_bridge(std::make_unique<WebKitSurfaceEventBridge>(m_navigation, m_messages))
{
    QStringList scripts{ViewerFindBridge::initialFindOptionsScript({}),
                        ViewerJumpBridge::initialJumpLevelsScript(HeadingJumpLevels::defaultLevels()),
                        ViewerBridge::stringsScript(), ViewerBridge::hostFeaturesScript(true, true, true)};
    // The caller's scripts come last, so they follow the defaults for the same setting.
    scripts += startupScripts;
    QWebEngineView *view =
        ViewerWebViewFactory::makeWebView(scripts, ViewerBridgeMessages::handlerNames(true), m_bridge.get());
    // The bridge is created before the view and the surface because both are given a plain pointer
    // to it.
    m_surface = std::make_unique<WebKitRenderSurface>(view);
    m_surface->page()->setEventBridge(m_bridge.get());
    view->resize(size);
    view->show();
}

// The view is deleted in the body, while the bridge it points to is still alive; the members are
// destroyed after that, the surface before the bridge.
ViewerPageFixture::~ViewerPageFixture()
{
    if (m_surface)
        delete m_surface->webView();
}

bool ViewerPageFixture::load()
{
    m_surface->loadLocalFile(TandroKitResources::viewerPagePath(), TandroKitResources::viewerDirectory());
    // A failed navigation also ends the wait, so a broken load is reported without running into
    // the time limit.
    if (!waitUntil([&] { return m_navigation->finished + m_navigation->failed > 0; }) || m_navigation->finished == 0)
        return false;
    return waitUntil(
        [&] { return read(QStringLiteral("!!(window.tandroViewer && window.tandroViewer.isReady)")).toBool(); });
}

bool ViewerPageFixture::show(const PageDocument &document)
{
    using ViewerBridge::ViewMode;
    const auto layout =
        document.sideBySide ? ViewerDiffBridge::Layout::sideBySide : ViewerDiffBridge::Layout::inlineLayout;
    // These settings go in before the render, and the first one that fails ends the call with
    // nothing drawn.
    const QStringList scripts{
        ViewerBridge::viewModeScript(document.source ? ViewMode::source : ViewMode::rendered),
        ViewerDiffBridge::textScript(document.diffText, document.diffPending),
        ViewerDiffBridge::layoutScript(layout),
        ViewerBridge::truncatedScript(document.truncated, document.lineCount, false),
        ViewerBridge::renderDocPathScript(document.path),
    };
    for (const QString &script : scripts) {
        if (!send(script))
            return false;
    }
    const auto render = ViewerBridge::awaitRenderScript(document.content, document.type, document.lang);
    if (!render)
        return false;
    const ScriptCallResult result = callAndWait(*m_surface, *render);
    settle(50);
    return !result.error;
}

bool ViewerPageFixture::send(const QString &script)
{
    return !evaluateAndWait(*m_surface, script).has_value();
}

QJsonValue ViewerPageFixture::read(const QString &expression)
{
    const ScriptCallResult result =
        callAndWait(*m_surface, QStringLiteral("return JSON.stringify((%1) ?? null);").arg(expression));
    // Undefined converts to an empty string, 0 or false.
    if (result.error)
        return QJsonValue(QJsonValue::Undefined);
    // The value may be a bare number or string, so it is wrapped in an array for QJsonDocument and
    // taken out again.
    const QByteArray json = "[" + result.value.toString().toUtf8() + "]";
    return QJsonDocument::fromJson(json).array().at(0);
}

std::optional<QString> ViewerPageFixture::run(const QString &body)
{
    return callAndWait(*m_surface, body).error;
}

void ViewerPageFixture::settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int ViewerPageFixture::messageCount(const QString &name) const
{
    // Counts from the creation of the fixture, not from the last call.
    return static_cast<int>(m_messages->names().count(name));
}

QImage ViewerPageFixture::grab()
{
    settle(150);
    return m_surface->webView()->grab().toImage();
}

} // namespace tandro::test
