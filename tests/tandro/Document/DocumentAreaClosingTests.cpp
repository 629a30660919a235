// Document areas closed while their document is read, its page loads, a
// stylesheet transform runs or local images are embedded: nothing that comes
// back from the pools may reach the closed area. Built with
// -fsanitize=address, this shows that nothing reads freed memory;
// TANDRO_STRESS_REPEAT=<n> runs the rounds n times.
#include "tandro/Document/DocumentArea.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "TandroKit/Page/FindOptionsPreference.h"
#include "tandro/Viewer/DiffDisplayPreference.h"
#include "tandro/Viewer/HeadingJumpLevelDefaults.h"
#include "tandro/Viewer/ZoomStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tandro;

namespace {

// 2^40 template calls: runs until it is cancelled or its time bound ends it.
const QByteArray exponentialStylesheet =
    R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body><xsl:call-template name="t"><xsl:with-param name="n" select="40"/></xsl:call-template></body></html></xsl:template>
<xsl:template name="t"><xsl:param name="n"/><xsl:if test="$n &gt; 0">
<xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
<xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
</xsl:if></xsl:template></xsl:stylesheet>)";

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
    return path;
}

bool transformRunning()
{
    return blockingWorkPool(WorkPriority::transform)->activeThreadCount() > 0;
}

} // namespace

TEST(DocumentAreaClosing, AreasClosedWhileTheirDocumentIsPrepared)
{
    QTemporaryDir dir;
    write(dir, QStringLiteral("slow.xsl"), exponentialStylesheet);
    const QString xml =
        write(dir, QStringLiteral("runaway.xml"), "<?xml-stylesheet type=\"text/xsl\" href=\"slow.xsl\"?><doc/>");
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray text = "# Pictures\n\n";
    for (int i = 0; i < 40; ++i) {
        const QByteArray name = "picture" + QByteArray::number(i) + ".png";
        write(dir, QString::fromLatin1(name), png);
        text += "![](" + name + ")\n";
    }
    const QString markdown = write(dir, QStringLiteral("pictures.md"), text);

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*defaults};
    DiffDisplayPreference diffPreference{*defaults};
    HeadingJumpLevelDefaults headingJumps{*defaults};
    FindOptionsPreference findOptions;
    DocumentArea::Services services;
    services.defaults = defaults.get();
    services.zoomStore = &zoomStore;
    services.diffDisplayPreference = &diffPreference;
    services.headingJumpLevels = &headingJumps;
    services.findOptions = &findOptions;

    struct Case {
        const char *name;
        QString path;
        int rounds;
        std::function<void(int round)> workUntilClosed;
    };
    // A new area's page takes a while to load: few rounds here, many in the
    // render kit's test of the renderer alone.
    const Case cases[] = {
        {"stylesheet transform", xml, 2,
         [](int round) {
             // Every other round closes while the file is read.
             if (round % 2 == 1) {
                 ASSERT_TRUE(QTest::qWaitFor(transformRunning, 20000));
             }
         }},
        {"image embedding", markdown, 3, [](int round) { QTest::qWait(60 * (round % 3)); }},
    };
    const int repeat = std::max(1, qEnvironmentVariableIntValue("TANDRO_STRESS_REPEAT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < c.rounds * repeat; ++round) {
            auto area = std::make_unique<DocumentArea>(c.path, services);
            area->setAttribute(Qt::WA_DeleteOnClose, false);
            area->resize(600, 400);
            area->show();
            c.workUntilClosed(round);
            area.reset();
            EXPECT_TRUE(finishBlockingWork(30000)) << "a closed area's transform goes on";
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
}
