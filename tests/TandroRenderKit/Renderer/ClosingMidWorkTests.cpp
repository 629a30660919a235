// Windows' renderers and previews closed while their document is prepared
// off the main thread (a stylesheet transform, local images embedded): what
// comes back from the pool must not reach them. Many rounds, each closing at
// another moment of the work; closing cancels a transform, so its end races
// the close. Built with -fsanitize=address, these show that nothing reads
// freed memory; TANDRO_STRESS_REPEAT=<n> runs the rounds n times.
#include "tests/support/FakeRenderSurface.h"
#include "tests/support/RenderTestSupport.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Loading/ChunkedTextReading.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"
#include "TandroRenderKit/Messages/ViewerNavigationCoordinator.h"
#include "TandroRenderKit/OneShot/OneShotRenderer.h"
#include "TandroRenderKit/Renderer/ViewerRenderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tandro;
using namespace tandro::test;

namespace {

// 2^40 template calls: runs until it is cancelled or its time bound ends it.
const QByteArray exponentialStylesheet =
    R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body><xsl:call-template name="t"><xsl:with-param name="n" select="40"/></xsl:call-template></body></html></xsl:template>
<xsl:template name="t"><xsl:param name="n"/><xsl:if test="$n &gt; 0">
<xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
<xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
</xsl:if></xsl:template></xsl:stylesheet>)";

// A folder with an XML document naming that stylesheet, and a Markdown file
// naming twenty local images (noise, so they do not compress to nothing).
struct DocumentFolder {
    DocumentFolder()
    {
        writeFile(dir.filePath(QStringLiteral("slow.xsl")), exponentialStylesheet);
        xml = writeFile(dir.filePath(QStringLiteral("runaway.xml")),
                        "<?xml-stylesheet type=\"text/xsl\" href=\"slow.xsl\"?><doc/>");
        QImage image(96, 96, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate());
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QByteArray text = "# Pictures\n\n";
        for (int i = 0; i < 20; ++i) {
            const QByteArray name = "picture" + QByteArray::number(i) + ".png";
            writeFile(dir.filePath(QString::fromLatin1(name)), png);
            text += "![](" + name + ")\n";
        }
        markdown = writeFile(dir.filePath(QStringLiteral("pictures.md")), text);
    }

    QTemporaryDir dir;
    QString xml;
    QString markdown;
};

QString contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int repeat()
{
    return std::max(1, qEnvironmentVariableIntValue("TANDRO_STRESS_REPEAT"));
}

bool transformRunning()
{
    return blockingWorkPool(WorkPriority::transform)->activeThreadCount() > 0;
}

// Every pool idle again (the transforms were cancelled), and the
// continuations posted for the closed windows delivered or dropped.
bool settle()
{
    const bool idle = finishBlockingWork(30000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return idle;
}

// A window's renderer, its page loaded.
struct Window {
    Window()
    {
        renderer.adopt(std::make_unique<FakeRenderSurface>(), 1.0, nullptr);
        renderer.navigationCoordinator().surfaceDidFinishLoad();
    }
    ViewerRenderer renderer;
};

} // namespace

TEST(ClosingMidWork, WindowsClosedWhileTheirDocumentIsPrepared)
{
    DocumentFolder folder;
    for (const QString &path : {folder.xml, folder.markdown}) {
        SCOPED_TRACE(path.toStdString());
        const QString text = contentOf(path);
        for (int round = 1; round <= 40 * repeat(); ++round) {
            auto window = std::make_unique<Window>();
            window->renderer.updateContent(
                {.content = text, .contentRevision = 1, .fileType = FileType(path), .filePath = path});
            // At once, or up to two milliseconds into the work.
            QThread::usleep(250 * (round % 9));
            window.reset();
            if (round % 40 == 0) {
                EXPECT_TRUE(settle()) << "a closed window's transform goes on";
            }
        }
    }
}

TEST(ClosingMidWork, PreviewsClosedWhileTheirFileIsPrepared)
{
    DocumentFolder folder;
    struct Case {
        const char *name;
        QString path;
        // Until when the preview lives, in its round.
        std::function<void(int round)> workUntilClosed;
    };
    const Case cases[] = {
        {"stylesheet transform", folder.xml,
         [](int round) {
             // Every sixth round closes while the file is read.
             if (round % 6 != 0) {
                 ASSERT_TRUE(waitUntil(transformRunning));
             }
         }},
        {"image embedding", folder.markdown, [](int round) { QTest::qWait(3 * (round % 6)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 6 * repeat(); ++round) {
            auto preview = std::make_unique<OneShotRenderer>(RendererFeatures::quickLookRestricted());
            auto completed = std::make_shared<bool>(false);
            preview->load(c.path, std::nullopt, std::make_shared<DefaultFileReader>(),
                          ViewerLoadPipeline::defaultChunkedReaderFactory(), 1.0,
                          [completed](const OneShotResult &) { *completed = true; });
            c.workUntilClosed(round);
            const bool completedBeforeClose = *completed;
            preview.reset();
            EXPECT_TRUE(settle()) << "a closed preview's transform goes on";
            EXPECT_EQ(*completed, completedBeforeClose) << "no completion after the close";
        }
    }
}
