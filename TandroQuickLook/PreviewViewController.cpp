/*
 * Shows one file, or the message saying why it cannot be shown, in a widget made on first use. The
 * renderer's web view is placed early, when the renderer announces it, or otherwise when the load
 * result arrives. Page, message, indicator and badge share cell (0, 0) of one grid, so the order
 * of adding and raising decides what is on top. The widgets belong to that view, and the members
 * only watch them through QPointer.
 */
#include "TandroQuickLook/PreviewViewController.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/VersionFormatting.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>

namespace tandro {

PreviewViewController::PreviewViewController(QObject *parent)
    : QObject(parent), m_renderer(std::make_unique<OneShotRenderer>(RendererFeatures::quickLookRestricted()))
{
    // Placing the page early needs an existing view; if view() has not been called yet, the load
    // result places it instead.
    connect(m_renderer.get(), &OneShotRenderer::webViewMade, this, [this](QWebEngineView *webView) {
        if (m_view && webView && !m_webView) {
            m_webView = webView;
            fill(webView);
        }
    });
}

PreviewViewController::~PreviewViewController() = default;

QWidget *PreviewViewController::view()
{
    if (!m_view) {
        m_view = std::make_unique<QWidget>();
        m_view->resize(800, 600);
        auto *grid = new QGridLayout(m_view.get());
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    }
    return m_view.get();
}

void PreviewViewController::preparePreviewOfFile(const QString &filePath,
                                                 std::function<void(const std::optional<PreviewError> &)> completion)
{
    const QString extension = QFileInfo(filePath).suffix().toLower();
    // The extension is the lower-cased last suffix, so a.tar.GZ is tested as gz. A refusal calls
    // completion before this function returns; runPreview() in main.cpp relies on that to quit
    // before its event loop starts.
    if (extension.isEmpty() || !FileType::quickLookSupportedExtensions().contains(extension)) {
        completion(PreviewError::featureUnsupported);
        return;
    }
    // The result may arrive after the controller is gone; then completion is not called either.
    QPointer<PreviewViewController> self(this);
    m_renderer->load(filePath, std::nullopt, std::make_shared<DefaultFileReader>(),
                     ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0,
                     [self, completion](const OneShotResult &result) {
                         if (!self)
                             return;
                         if (!result.rejectReason && result.webView) {
                             if (self->m_webView != result.webView) {
                                 self->m_webView = result.webView;
                                 self->fill(result.webView);
                             }
                             self->showRenderingIndicatorUntilIdle(result.webView);
                         } else {
                             // The page shown while the file was read has nothing to show.
                             if (result.webView)
                                 result.webView->hide();
                             self->m_webView = nullptr;
                             // A result with neither a reason nor a page gets the
                             // unsupported-format message. runThumbnail() tests messageLabel()
                             // inside completion, so the label must be set before that call.
                             auto *label = new QLabel(localizedMessage(
                                 result.rejectReason.value_or(RejectReason::unsupportedFormat), result.rejectDetail));
                             label->setAlignment(Qt::AlignCenter);
                             label->setWordWrap(true);
                             self->m_messageLabel = label;
                             self->fill(label);
                         }
                         self->addBadge();
                         completion(std::nullopt);
                     });
}

void PreviewViewController::fill(QWidget *widget)
{
    // view() installs a QGridLayout, which makes the cast valid; adding the widget hands its
    // ownership to the view.
    auto *grid = static_cast<QGridLayout *>(view()->layout());
    grid->addWidget(widget, 0, 0);
    widget->show();
}

void PreviewViewController::showRenderingIndicatorUntilIdle(QWebEngineView *webView)
{
    auto *label = new QLabel(localized("quicklook.rendering"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto *opacity = new QGraphicsOpacityEffect(label);
    opacity->setOpacity(0.7);
    label->setGraphicsEffect(opacity);
    auto *grid = static_cast<QGridLayout *>(view()->layout());
    grid->addWidget(label, 0, 0, Qt::AlignCenter);
    label->raise();
    m_renderingIndicator = label;

    auto *page = qobject_cast<ViewerWebPage *>(webView->page());
    QPointer<QLabel> weakLabel(label);
    QPointer<PreviewViewController> self(this);
    // Label and controller are checked separately, since either may be gone when the answer comes.
    auto removeIndicator = [weakLabel, self](const std::optional<QString> &) {
        if (weakLabel)
            weakLabel->deleteLater();
        if (self)
            emit self->renderingIdle();
    };
    // The script's value is ignored; only the arrival of an answer matters. Without a
    // ViewerWebPage the indicator goes at once, so renderingIdle is emitted before the badge is
    // added and completion runs.
    if (page)
        page->evaluateScript(QStringLiteral("1"), removeIndicator);
    else
        removeIndicator(QStringLiteral("no page"));
}

QString PreviewViewController::badgeText(const std::optional<InfoDictionary> &info)
{
    const std::optional<QString> shortVersion = VersionFormatting::shortVersion(info);
    // Without a short version the build number is dropped too.
    if (!shortVersion)
        return QStringLiteral("tandro QL");
    return QStringLiteral("tandro QL ") +
           VersionFormatting::versionString(*shortVersion, VersionFormatting::buildNumber(info));
}

void PreviewViewController::addBadge()
{
    auto *backing = new QFrame;
    backing->setObjectName(QStringLiteral("tandroBadge"));
    backing->setStyleSheet(
        QStringLiteral("#tandroBadge { background: rgba(40, 40, 40, 0.55); border-radius: 4px; }"
                       "#tandroBadge QLabel { color: rgba(235, 235, 235, 0.85); background: transparent; }"));
    auto *row = new QHBoxLayout(backing);
    row->setContentsMargins(5, 2, 5, 2);
    auto *label = new QLabel(badgeText(AppBundle::infoDictionary()));
    QFont font = label->font();
    font.setPointSizeF(9);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    row->addWidget(label);

    // The wrapper's margins hold the badge 8 pixels off the right and bottom edges, and clicks
    // pass through to the page. showsOnlyBackground() skips the last third of each side, so the
    // badge must stay in that corner.
    auto *corner = new QWidget;
    corner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 8, 8);
    cornerLayout->addWidget(backing);
    auto *grid = static_cast<QGridLayout *>(view()->layout());
    grid->addWidget(corner, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    corner->raise();
    m_badge = label;
}

} // namespace tandro
