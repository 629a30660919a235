#pragma once

#include <QWebEngineView>
#include <QWidget>

#include <memory>

class QLabel;

namespace tandro {

class OneShotRenderer;

// One Markdown file rendered once, with the restricted features file
// previews use, filling the view; empty while it loads, and a centred,
// wrapping message in its place when the file cannot be rendered.
class RenderedMarkdownView final : public QWidget {
    Q_OBJECT

public:
    RenderedMarkdownView(const QString &filePath, const QString &failureMessage, QWidget *parent = nullptr);
    ~RenderedMarkdownView() override;

    QWebEngineView *webView() const { return m_webView; }
    QLabel *failureLabel() const { return m_failureLabel; }
    // The render finished, or failed and the message shows.
    bool isLoaded() const { return m_loaded; }

signals:
    // The render finished (or failed, and the message shows).
    void loaded();

private:
    void fill(QWidget *child);

    std::unique_ptr<OneShotRenderer> m_renderer;
    // A child, as the failure label is; deleted ahead of the other children
    // because the page goes before the renderer that drives it.
    QWebEngineView *m_webView = nullptr;
    QLabel *m_failureLabel = nullptr;
    bool m_loaded = false;
};

} // namespace tandro
