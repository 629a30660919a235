/*
 * Joins a store that loads and watches one file to a renderer that draws it in a web view. Changes
 * in the store's content state schedule a push, which hands the renderer the whole current state;
 * requests from the renderer for more lines or a reload go back to the store. Closing the window
 * closes the store, and the destructor also dismantles the renderer.
 */
#include "tandro/Viewer/PlainViewerWindow.h"

#include "TandroKit/Loading/RejectReason.h"
#include "TandroKit/Page/HeadingJumpLevels.h"
#include "TandroRenderKit/WebKitRenderSurface.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace tandro {

PlainViewerWindow::PlainViewerWindow(const QString &path, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), m_store(defaults)
{
    // The window deletes itself once closed, so it has to be created with new and not be owned
    // elsewhere.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 700);
    m_renderer.setDelegate(this);
    WebKitRenderSurface *surface =
        WebKitRenderSurface::make(m_renderer, 1.0, nullptr, std::nullopt, std::nullopt, false, CsvNegativeStyle::plain,
                                  HeadingJumpLevels::defaultLevels());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface->webView());

    ViewerContentState &content = m_store.contentState();
    // On the next turn of the loop: a chunk for more lines is appended before
    // its reply reaches the renderer, which then expects the update.
    const auto schedulePush = [this] {
        // Several changes in one turn, such as a new revision together with a changed load
        // failure, end in a single push.
        if (m_pushScheduled)
            return;
        m_pushScheduled = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the push, so a change made while pushing schedules another one.
            m_pushScheduled = false;
            pushContent();
        });
    };
    connect(&content, &ViewerContentState::contentRevisionChanged, this, schedulePush);
    connect(&content, &ViewerContentState::loadFailedChanged, this, schedulePush);
    m_store.setOnFileRenamed([this](const QString &from, const QString &to) {
        m_renderer.handleRename(from, to);
        updateTitle();
    });
    // Deletion on close is deferred to the event loop, so the store is not destroyed inside its
    // own callback.
    m_store.setOnFileGone([this] { close(); });
    // Opened only after the signals and callbacks are connected, so nothing reported during
    // opening is missed.
    m_store.openFile(path);
    updateTitle();
}

PlainViewerWindow::~PlainViewerWindow()
{
    // Covers a window destroyed without a close event; after a normal close this is a second call.
    // The renderer is dismantled here, while the web view still exists, because child widgets are
    // deleted later, by the base class.
    m_store.close();
    m_renderer.dismantle();
}

void PlainViewerWindow::closeEvent(QCloseEvent *event)
{
    m_store.close();
    event->accept();
}

void PlainViewerWindow::updateTitle()
{
    setWindowTitle(QFileInfo(m_store.pendingPath().value_or(QString())).fileName());
}

void PlainViewerWindow::pushContent()
{
    const ViewerContentState &content = m_store.contentState();
    QString text = content.content();
    FileType type = content.fileType();
    // A rejection comes first: its message replaces the content and is shown as plain text,
    // whatever the file's type.
    if (content.rejectReason()) {
        text = localizedMessage(*content.rejectReason());
        type = FileType::sourceCode(QStringLiteral("plaintext"));
    } else if (content.data()) {
        // Binary content travels as a data URL. The format name serves as the image subtype, so
        // "png" gives image/png, except that "ico" becomes image/x-icon.
        const QString mime =
            type.kind() == FileType::Kind::pdf
                ? QStringLiteral("application/pdf")
                : QStringLiteral("image/") +
                      (type.imageFormat() == QLatin1String("ico") ? QStringLiteral("x-icon") : type.imageFormat());
        text = QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(content.data()->toBase64()));
    }
    m_renderer.updateContent(
        text, content.contentRevision(), type, content.filePath(), content.hasDeclaredHTMLCharset(),
        isSourceMode(m_store.effectiveDisplayMode()), m_store.lineNumbersSetting().isEnabled(),
        TruncationState(content.isTruncated(), content.displayedLineCount(), content.loadFailed()));
}

void PlainViewerWindow::rendererDidRequestMoreLines(
    ViewerRenderer &, std::function<void(const std::optional<LoadMoreLinesResult> &)> reply)
{
    m_store.loadMoreLines().then(this, [reply](const std::optional<LoadMoreLinesResult> &result) { reply(result); });
}

void PlainViewerWindow::rendererDidRequestReload(ViewerRenderer &)
{
    m_store.loadContent(true);
}

} // namespace tandro
