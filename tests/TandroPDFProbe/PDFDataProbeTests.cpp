#include "TandroPDFProbe/PDFDataProbe.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

using tandro::PDFDataProbe;
using tandro::test::fixturePath;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(fixturePath(QString::fromUtf8(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

TEST(PDFDataProbe, RefusesBytesThatAreNotAPDF)
{
    const QByteArray cases[] = {
        QByteArray(), QByteArray("# Title\n\nplain text, not a PDF\n"),
        QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"), // PNG header
        fixture("pdf/one-page.pdf").left(20),                    // cut inside the header
    };
    for (const QByteArray &bytes : cases) {
        EXPECT_FALSE(PDFDataProbe::isReadable(bytes)) << bytes.left(16).toHex().toStdString();
        EXPECT_EQ(PDFDataProbe::makeDocument(bytes), nullptr);
    }
}

TEST(PDFDataProbe, OpensAPDFAndGivesTheSameAnswerTwice)
{
    const QByteArray bytes = fixture("pdf/one-page.pdf");
    EXPECT_TRUE(PDFDataProbe::isReadable(bytes));
    EXPECT_TRUE(PDFDataProbe::isReadable(bytes));
    auto document = PDFDataProbe::makeDocument(bytes);
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(document->isLocked());
    EXPECT_EQ(document->numPages(), 1);
}

TEST(PDFDataProbe, AZeroPageDocumentIsReadable)
{
    auto document = PDFDataProbe::makeDocument(fixture("pdf/zero-pages.pdf"));
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->isLocked());
    EXPECT_EQ(document->numPages(), 0);
}

TEST(PDFDataProbe, ALockedDocumentIsReadableAndStaysLocked)
{
    const QByteArray bytes = fixture("pdf/locked.pdf");
    EXPECT_TRUE(PDFDataProbe::isReadable(bytes));
    auto document = PDFDataProbe::makeDocument(bytes);
    ASSERT_NE(document, nullptr);
    // Never ask a locked document for pages; being locked is the answer.
    EXPECT_TRUE(document->isLocked());
}

TEST(PDFDataProbe, ATruncatedDocumentIsDecidedWithoutCrashing)
{
    const QByteArray bytes = fixture("pdf/one-page.pdf");
    // Cut after the page object but before the cross-reference table: poppler
    // may rebuild or refuse it; the probe's two answers must agree.
    const QByteArray truncated = bytes.left(bytes.indexOf("xref"));
    EXPECT_EQ(PDFDataProbe::isReadable(truncated), PDFDataProbe::makeDocument(truncated) != nullptr);
}

TEST(PDFDataProbe, VersionSymbols)
{
    EXPECT_DOUBLE_EQ(TandroPDFProbeVersionNumber, 1761.0);
    EXPECT_STREQ(reinterpret_cast<const char *>(TandroPDFProbeVersionString),
                 "@(#)PROGRAM:TandroPDFProbe  PROJECT:tandro-1761\n");
}

// Poppler makes part of its shared state the first time any page is read,
// without a lock; the probe reads a page of its own first, so documents it
// hands out can be read on several threads at once. A page poppler refused
// would leave that state to the first readers again.
TEST(PDFDataProbe, PreparesPopplerWithAPageItCanRead)
{
    EXPECT_TRUE(PDFDataProbe::prepareEngine());
    EXPECT_TRUE(PDFDataProbe::prepareEngine());
}
