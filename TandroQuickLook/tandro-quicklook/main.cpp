// tandro-quicklook FILE                         shows the preview window
// tandro-quicklook --thumbnail SIZE INPUT OUTPUT writes a PNG thumbnail
// tandro-quicklook --help                        says so
#include "TandroKit/Foundation/Strings.h"
#include "TandroQuickLook/PreviewViewController.h"
#include "TandroRenderKit/Process/WebEngineProcess.h"
#include "TandroRenderKit/WebLayer/ViewerWebPage.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTimer>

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
        // Two animation frames: what was rendered has been painted.
        auto *page = controller.webView() ? qobject_cast<ViewerWebPage *>(controller.webView()->page()) : nullptr;
        if (!page) {
            QCoreApplication::exit(1);
            return;
        }
        // The page says when its late drawing (diagrams in view) is done (a
        // render that failed never does: a few seconds at most); then two
        // animation frames, so what was drawn has been painted.
        page->callScript(QStringLiteral("await Promise.race([window.tandroViewer.whenSettled(),"
                                        " new Promise(function (r) { setTimeout(r, 5000); })]);"
                                        "await new Promise(function (r) { requestAnimationFrame(function () {"
                                        " requestAnimationFrame(r); }); });"
                                        // An image or PDF the page could not draw shows only a message.
                                        "return !document.querySelector('.tandro-media-failure');"),
                         [&](const ScriptCallResult &drawn) {
                             if (!drawn.value.toBool()) {
                                 // A message is no picture of the file: the desktop's icon serves better.
                                 ok = false;
                                 QCoreApplication::exit(1);
                                 return;
                             }
                             // The compositor hands the frame to the view on the event
                             // loop's next turn; no fixed wait beyond that.
                             QTimer::singleShot(0, &controller, [&] {
                                 QImage image = view->grab().toImage();
                                 image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                                 QCoreApplication::exit(image.save(output, "PNG") ? 0 : 1);
                             });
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
