// tandro-quicklook FILE                         shows the preview window
// tandro-quicklook --thumbnail SIZE INPUT OUTPUT writes a PNG thumbnail
// tandro-quicklook --help                        says so
#include "TandroKit/Foundation/Strings.h"
#include "TandroQuickLook/PreviewViewController.h"
#include "TandroQuickLook/ThumbnailPicture.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

using namespace tandro;

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool isUnsupported(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension.isEmpty() || !FileType::quickLookSupportedExtensions().contains(extension);
}

// The script the page answers once its content is drawn. A test holds the
// answer back to see that a page that never draws gives no picture.
QString drawnReport()
{
    if (qEnvironmentVariableIsSet("TANDRO_QUICKLOOK_WITHHOLD_DRAWN"))
        return QStringLiteral("await new Promise(function () {});");
    return QStringLiteral("await window.tandroViewer.whenSettled();");
}

// How long after the page said it has drawn its content the view may go on
// showing only its background before that is taken as the content: a
// picture of one colour (a white image on the white page) looks just so.
constexpr int kBackgroundOnlyWaitMs = 3000;

// The page has drawn; the compositor hands its frame to the view on a later
// turn of the event loop, on a loaded machine many turns later. A page with
// something to show is pictured once the view shows more than its
// background, or once `shownBy` has passed; until then the view is looked at
// again each frame. The picture looked at is the one kept, badge and all.
void takePictureOnceShown(PreviewViewController &controller, bool hasContent, int size, const QString &output,
                          QDeadlineTimer shownBy)
{
    QTimer::singleShot(hasContent ? 16 : 0, &controller, [&controller, hasContent, size, output, shownBy] {
        if (!controller.webView()) {
            QCoreApplication::exit(1);
            return;
        }
        QImage image = controller.view()->grab().toImage();
        if (hasContent && !shownBy.hasExpired() && showsOnlyBackground(image)) {
            takePictureOnceShown(controller, hasContent, size, output, shownBy);
            return;
        }
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCoreApplication::exit(image.save(output, "PNG") ? 0 : 1);
    });
}

int runPreview(const QString &path)
{
    PreviewViewController controller;
    QWidget *view = controller.view();
    view->setWindowTitle(QFileInfo(path).fileName());
    int status = 0;
    controller.preparePreviewOfFile(path, [&](const std::optional<PreviewViewController::PreviewError> &error) {
        if (error) {
            printError(localized("quicklook.unsupported").arg(path));
            status = 2;
            QCoreApplication::exit(2);
            return;
        }
    });
    if (status != 0)
        return status;
    view->show();
    return QApplication::exec();
}

int runThumbnail(int size, const QString &input, const QString &output)
{
    PreviewViewController controller;
    QWidget *view = controller.view();
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    bool ok = false;
    controller.preparePreviewOfFile(input, [&](const std::optional<PreviewViewController::PreviewError> &error) {
        if (error || controller.messageLabel()) {
            // Nothing worth a thumbnail: leave it to the desktop's default.
            QCoreApplication::exit(1);
            return;
        }
        ok = true;
    });
    QObject::connect(&controller, &PreviewViewController::renderingIdle, &controller, [&] {
        auto *page = controller.webView() ? qobject_cast<ViewerWebPage *>(controller.webView()->page()) : nullptr;
        if (!page) {
            QCoreApplication::exit(1);
            return;
        }
        // The page says when its drawing (diagrams in view included) is done;
        // a render that failed never does, and then there is no picture at
        // all: the time limit below ends the program without one, so the file
        // manager asks again later instead of keeping a blank page. Then two
        // animation frames, so what was drawn has been painted.
        page->callScript(drawnReport() +
                             QStringLiteral("await new Promise(function (r) { requestAnimationFrame(function () {"
                                            " requestAnimationFrame(r); }); });"
                                            // An image or PDF the page could not draw shows only a message.
                                            "if (document.querySelector('.tandro-media-failure')) return 'failure';"
                                            "var body = document.body;"
                                            "return body && (body.innerText.trim() ||"
                                            " body.querySelector('img, svg, canvas, video, embed, object'))"
                                            " ? 'content' : 'empty';"),
                         [&](const ScriptCallResult &drawn) {
                             const QString answer = drawn.value.toString();
                             if (answer != QLatin1String("content") && answer != QLatin1String("empty")) {
                                 // A message is no picture of the file: the desktop's icon serves better.
                                 ok = false;
                                 QCoreApplication::exit(1);
                                 return;
                             }
                             takePictureOnceShown(controller, answer == QLatin1String("content"), size, output,
                                                  QDeadlineTimer(kBackgroundOnlyWaitMs));
                         });
    });
    // A thumbnailer must not hang the desktop's file manager.
    QTimer::singleShot(20000, &controller, [] { QCoreApplication::exit(1); });
    const int status = QApplication::exec();
    if (status != 0 || !ok)
        printError(localized("quicklook.thumbnailFailed").arg(input));
    return status != 0 ? status : (ok ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (args.value(0) == QLatin1String("--help") || args.value(0) == QLatin1String("-h")) {
        std::fprintf(stdout, "%s\n", localized("quicklook.help").toLocal8Bit().constData());
        return 0;
    }
    const bool thumbnail = !args.isEmpty() && args.first() == QLatin1String("--thumbnail");
    if ((thumbnail && args.size() != 4) || (!thumbnail && args.size() != 1) || args.value(0).isEmpty()) {
        printError(localized("quicklook.usage"));
        return 64;
    }
    const QString input = QFileInfo(thumbnail ? args[2] : args[0]).absoluteFilePath();
    if (isUnsupported(input)) {
        printError(localized("quicklook.unsupported").arg(input));
        return 2;
    }
    if (thumbnail && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebEngineProcess();
    QApplication app(argc, argv);
    // A thumbnail is a picture of the file, the same on every desktop; the
    // interactive preview follows the desktop like the application.
    if (!thumbnail)
        followDesktopAppearance();
    QApplication::setApplicationName(QStringLiteral("tandro-quicklook"));
    if (thumbnail) {
        bool sizeOk = false;
        const int size = args[1].toInt(&sizeOk);
        if (!sizeOk || size <= 0) {
            printError(localized("quicklook.usage"));
            return 64;
        }
        return runThumbnail(size, input, QFileInfo(args[3]).absoluteFilePath());
    }
    return runPreview(input);
}
