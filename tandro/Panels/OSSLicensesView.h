#pragma once

#include <QWidget>

namespace tandro {

class RenderedMarkdownView;

// The licences of the components the application is built with: the
// document among the core library's resources, rendered once; without it,
// a short message.
class OSSLicensesView final : public QWidget {
    Q_OBJECT

public:
    // `documentPath` empty: there is no document.
    explicit OSSLicensesView(const QString &documentPath = defaultDocumentPath(), QWidget *parent = nullptr);

    static QString defaultDocumentPath();

    RenderedMarkdownView *renderedView() const { return m_rendered; }

private:
    RenderedMarkdownView *m_rendered = nullptr;
};

} // namespace tandro
