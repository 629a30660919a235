#pragma once

#include "TandroKit/Foundation/VersionFormatting.h"
#include "TandroRenderKit/OneShot/OneShotRenderer.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

// The file preview: renders one file once and shows the rendered page, or
// the reason the file cannot be shown, with a small version badge.
class PreviewViewController : public QObject {
    Q_OBJECT
public:
    enum class PreviewError { featureUnsupported };

    explicit PreviewViewController(QObject *parent = nullptr);
    ~PreviewViewController() override;

    OneShotRenderer &renderer() { return *m_renderer; }

    // The controller's view: a plain widget, 800 by 600 to start with.
    QWidget *view();

    // Fails only for an extension the preview does not take; a file the
    // load pipeline rejects is shown as its message and succeeds.
    void preparePreviewOfFile(const QString &filePath,
                              std::function<void(const std::optional<PreviewError> &)> completion);

    // The badge text for a program's information dictionary.
    static QString badgeText(const std::optional<InfoDictionary> &info);

    // Parts of the view, for the host program and tests.
    QPointer<QWebEngineView> webView() const { return m_webView; }
    QPointer<QLabel> messageLabel() const { return m_messageLabel; }
    QPointer<QLabel> renderingIndicator() const { return m_renderingIndicator; }
    QPointer<QLabel> badge() const { return m_badge; }

signals:
    // The rendering indicator went away: the page answered.
    void renderingIdle();

private:
    void fill(QWidget *widget);
    void showRenderingIndicatorUntilIdle(QWebEngineView *webView);
    void addBadge();

    std::unique_ptr<OneShotRenderer> m_renderer;
    // The window, made on first use; after the renderer, so that the page
    // in it goes before the renderer that drives it.
    std::unique_ptr<QWidget> m_view;
    QPointer<QWebEngineView> m_webView;
    QPointer<QLabel> m_messageLabel;
    QPointer<QLabel> m_renderingIndicator;
    QPointer<QLabel> m_badge;
};

} // namespace tandro
