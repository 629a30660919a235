#pragma once

#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Page/OpenDisposition.h"
#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace tandro {

class DirectHTMLHost;

struct DirectHTMLLoadRequest {
    QString content; // the document's text as decoded
    qint64 contentRevision = 0;
    FileType fileType;
    bool isSourceMode = false;
    std::optional<bool> hasDeclaredHTMLCharset;
};

namespace DirectHTMLLinkActions {
struct OpenLocalFile {
    QUrl url;
    OpenDisposition disposition = OpenDisposition::currentTab;
    friend bool operator==(const OpenLocalFile &, const OpenLocalFile &) = default;
};
struct OpenExternal {
    QUrl url;
    friend bool operator==(const OpenExternal &, const OpenExternal &) = default;
};
struct AllowNativeNavigation {
    friend bool operator==(const AllowNativeNavigation &, const AllowNativeNavigation &) = default;
};
struct Ignore {
    friend bool operator==(const Ignore &, const Ignore &) = default;
};
} // namespace DirectHTMLLinkActions

using DirectHTMLLinkAction = std::variant<DirectHTMLLinkActions::OpenLocalFile, DirectHTMLLinkActions::OpenExternal,
                                          DirectHTMLLinkActions::AllowNativeNavigation, DirectHTMLLinkActions::Ignore>;

// What a click on a link inside a directly shown HTML document does.
namespace DirectHTMLLinkPolicy {
// Ctrl stands for the command key and Meta for the control key.
DirectHTMLLinkAction classify(const QUrl &url, const std::optional<QUrl> &currentURL, Qt::KeyboardModifiers modifiers);
} // namespace DirectHTMLLinkPolicy

// The same URL without its fragment.
QUrl deletingFragment(const QUrl &url);

// Shows an HTML document by loading it into the web view itself, with its
// scripts off, and leaves that mode by reloading the viewer page.
class DirectHTMLModeController {
public:
    explicit DirectHTMLModeController(DirectHTMLHost &host) : m_host(host) {}

    bool isActive() const { return m_isActive; }
    std::optional<QString> lastPath() const { return m_lastPath; }
    std::optional<double> pendingPageZoom() const { return m_pendingPageZoom; }
    void setPendingPageZoom(std::optional<double> zoom) { m_pendingPageZoom = zoom; }

    void enter(RenderSurface *surface, const QString &filePath, const DirectHTMLLoadRequest &request);
    // The completion runs once the viewer page has loaded again.
    void exit(RenderSurface *surface, std::function<void()> completion);
    SurfaceNavigationDecision decidePolicy(RenderSurface *surface, const SurfaceNavigationRequest &request);

private:
    void load(RenderSurface *surface, const QString &filePath, const DirectHTMLLoadRequest &request);

    DirectHTMLHost &m_host;
    bool m_isActive = false;
    std::optional<QString> m_lastPath;
    std::optional<double> m_pendingPageZoom;
};

} // namespace tandro
