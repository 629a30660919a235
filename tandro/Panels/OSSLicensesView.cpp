/*
 * Shows the licence document through the rendered Markdown view, or a plain message when the path
 * is empty.
 */
#include "tandro/Panels/OSSLicensesView.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/TandroKitResources.h"
#include "tandro/Panels/RenderedMarkdownView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tandro {

QString OSSLicensesView::defaultDocumentPath()
{
    return TandroKitResources::path(QStringLiteral("THIRD_PARTY_LICENSES"), QStringLiteral("md"));
}

OSSLicensesView::OSSLicensesView(const QString &documentPath, QWidget *parent) : QWidget(parent)
{
    setMinimumSize(420, 320);
    const QString &path = documentPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only an empty path is handled here; a document that fails to render gets the same message
    // from the rendered view itself. After the fallback below, m_rendered stays null, so callers
    // of renderedView() must check it.
    if (!path.isEmpty()) {
        m_rendered = new RenderedMarkdownView(path, localized("ossLicenses.loadFailed"), this);
        layout->addWidget(m_rendered);
        return;
    }
    auto *message = new QLabel(localized("ossLicenses.loadFailed"), this);
    message->setObjectName(QStringLiteral("loadFailed"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setContentsMargins(20, 20, 20, 20);
    QPalette secondary = message->palette();
    QColor dim = secondary.color(QPalette::WindowText);
    // Lowering the alpha of the palette's own text colour dims the message against a light or a
    // dark background alike.
    dim.setAlphaF(0.65);
    secondary.setColor(QPalette::WindowText, dim);
    message->setPalette(secondary);
    layout->addWidget(message);
}

} // namespace tandro
