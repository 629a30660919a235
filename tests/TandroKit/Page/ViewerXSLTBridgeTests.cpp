#include "TandroKit/Page/ViewerXSLTBridge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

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
