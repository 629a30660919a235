#include "TandroKit/Page/ViewerXSLTBridge.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Loading/XSLStylesheetResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

const QString toHtml = QStringLiteral(R"X(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="ISO-8859-1"/>
  <xsl:template match="/books">
    <html><body><ul><xsl:for-each select="book"><li><xsl:value-of select="@title"/></li></xsl:for-each></ul></body></html>
  </xsl:template>
</xsl:stylesheet>)X");

} // namespace

TEST(ViewerXSLTBridgeTests, transformsToUtf8Html)
{
    const auto payload = ViewerXSLTBridge::payload(
        QStringLiteral("<books><book title=\"Größe &amp; Ü\"/><book title=\"二\"/></books>"), toHtml);
    ASSERT_TRUE(payload);
    EXPECT_TRUE(payload->contains(QStringLiteral("<li>Größe &amp; Ü</li>"))) << payload->toStdString();
    EXPECT_TRUE(payload->contains(QStringLiteral("<li>二</li>"))) << payload->toStdString();
    EXPECT_EQ(ViewerXSLTBridge::renderType, QStringLiteral("xslt"));
}

TEST(ViewerXSLTBridgeTests, textOutputIsEscapedIntoPre)
{
    const QString xsl =
        QStringLiteral(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">&lt;script&gt;<xsl:value-of select="/a"/></xsl:template>
</xsl:stylesheet>)X");
    const auto payload = ViewerXSLTBridge::payload(QStringLiteral("<a>x &lt; y</a>"), xsl);
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, QStringLiteral("<pre>&lt;script&gt;x &lt; y</pre>"));
}

TEST(ViewerXSLTBridgeTests, brokenInputGivesNothing)
{
    EXPECT_FALSE(ViewerXSLTBridge::payload(QStringLiteral("<books>"), toHtml));
    EXPECT_FALSE(ViewerXSLTBridge::payload(QStringLiteral("<books/>"), QStringLiteral("<not-a-stylesheet/>")));
    EXPECT_FALSE(ViewerXSLTBridge::payload(QStringLiteral("<books/>"), QStringLiteral("<<<")));
}

// Stylesheets read no file (document(), xsl:import) and documents expand no
// external entity: the secret never reaches the output.
TEST(ViewerXSLTBridgeTests, filesStayOutOfReach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.xml"));
    QFile secret(secretPath);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<s>TOPSECRET</s>");
    secret.close();
    const QString url = QUrl::fromLocalFile(secretPath).toString();

    const QString readsDocument =
        QStringLiteral(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><out><xsl:value-of select="document('%1')"/></out></xsl:template>
</xsl:stylesheet>)X")
            .arg(url);
    const auto viaDocument = ViewerXSLTBridge::payload(QStringLiteral("<a/>"), readsDocument);
    EXPECT_FALSE(viaDocument && viaDocument->contains(QStringLiteral("TOPSECRET")));

    const QString imports =
        QStringLiteral(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="%1"/>
  <xsl:template match="/"><out/></xsl:template>
</xsl:stylesheet>)X")
            .arg(url);
    const auto viaImport = ViewerXSLTBridge::payload(QStringLiteral("<a/>"), imports);
    EXPECT_FALSE(viaImport && viaImport->contains(QStringLiteral("TOPSECRET")));

    const QString entity = QStringLiteral(R"X(<?xml version="1.0"?>
<!DOCTYPE a [<!ENTITY x SYSTEM "%1">]><a>&x;</a>)X")
                               .arg(url);
    const QString copy =
        QStringLiteral(R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><out><xsl:value-of select="/a"/></out></xsl:template>
</xsl:stylesheet>)X");
    const auto viaEntity = ViewerXSLTBridge::payload(entity, copy);
    EXPECT_FALSE(viaEntity && viaEntity->contains(QStringLiteral("TOPSECRET")));
}

namespace {

// A named template that calls itself `calls` times per level, `levels` deep,
// each call writing `element` into the output.
QString recursing(int calls, int levels, const QString &element)
{
    QString body;
    for (int i = 0; i < calls; ++i)
        body += QStringLiteral("<xsl:call-template name=\"t\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
                               "</xsl:call-template>");
    return QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                          "<xsl:template match=\"/\"><html><body><xsl:call-template name=\"t\">"
                          "<xsl:with-param name=\"n\" select=\"%1\"/></xsl:call-template></body></html></xsl:template>"
                          "<xsl:template name=\"t\"><xsl:param name=\"n\"/>%2"
                          "<xsl:if test=\"$n &gt; 0\">%3</xsl:if></xsl:template></xsl:stylesheet>")
        .arg(QString::number(levels), element, body);
}

} // namespace

// Hostile stylesheets end, with the XML shown as written and a message
// saying why, instead of holding a loading thread.
TEST(ViewerXSLTBridgeTests, runawayStylesheetsAreStopped)
{
    struct Case {
        const char *name;
        QString xsl;
        XSLTransformer::Stop stop;
        // Only the bound under test may be reached first: on a loaded machine
        // the other cases would otherwise run out of time before their own.
        int milliseconds = 1000;
    };
    const QString endless =
        QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:template match=\"/\"><xsl:call-template name=\"t\"/></xsl:template>"
                       "<xsl:template name=\"t\"><x/><xsl:call-template name=\"t\"/></xsl:template></xsl:stylesheet>");
    const Case cases[] = {
        // Endless recursion: libxslt's depth guard ends it.
        {"recursive", endless, XSLTransformer::Stop::failed, 60000},
        // Two calls per level, 40 levels: 2^40 calls, only 40 deep.
        {"exponential", recursing(2, 40, QString()), XSLTransformer::Stop::tooSlow},
        // A wide, shallow tree of output: 2^22 elements of text.
        {"huge output", recursing(2, 22, QStringLiteral("<p>%1</p>").arg(QString(200, QLatin1Char('x')))),
         XSLTransformer::Stop::tooLarge, 60000},
    };
    const QString xml = QStringLiteral("<doc><item>a &lt; b</item></doc>");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XSLTransformer::Limits limits;
        limits.milliseconds = c.milliseconds;
        limits.memoryBytes = 64 * 1024 * 1024;
        const XSLTransformer::Outcome outcome = XSLTransformer::transformWithin(xml, c.xsl, limits);
        EXPECT_FALSE(outcome.output.has_value());
        ASSERT_TRUE(outcome.stopped.has_value());
        EXPECT_EQ(*outcome.stopped, c.stop);
    }
    // What the page gets: the message, then the document as written.
    const auto shown = ViewerXSLTBridge::payload(xml, endless);
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->contains(localized("xslt.stopped.failed").toHtmlEscaped()));
    EXPECT_TRUE(shown->contains(QStringLiteral("&lt;item&gt;a &amp;lt; b&lt;/item&gt;")));
    // A transform after a stopped one runs normally on the same thread.
    EXPECT_TRUE(ViewerXSLTBridge::payload(QStringLiteral("<books/>"), toHtml).has_value());
}

// A transform nobody waits for any more stops at its next step, well inside
// its time bound, and says it was cancelled rather than too slow.
TEST(ViewerXSLTBridgeTests, cancelledTransformStops)
{
    const QString xml = QStringLiteral("<doc/>");
    const QString exponential = recursing(2, 40, QString());
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    XSLTransformer::Limits limits;
    limits.milliseconds = 10000; // only the flag stops it this early
    limits.cancelled = cancelled;
    std::optional<XSLTransformer::Stop> stop;
    std::thread worker([&] { stop = XSLTransformer::transformWithin(xml, exponential, limits).stopped; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancelled->store(true);
    worker.join();
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(*stop, XSLTransformer::Stop::cancelled);
    // The page gets nothing for it: the caller drops a cancelled render.
    EXPECT_FALSE(ViewerXSLTBridge::payload(xml, exponential, limits).has_value());
}
