/*
 * Supplies PDF fixtures to the tests as raw bytes, read from disk or generated, and turns such
 * bytes into documents; a failed open or load is recorded without ending the test, so the caller
 * still gets a value: empty bytes or a null document.
 */
#pragma once

#include "tandro/PDF/PDFDocument.h"
#include "tests/support/PDFFixtureWriter.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tandro::test {

inline QByteArray readFixture(const QString &name)
{
    QFile file(fixturePath(QStringLiteral("pdf/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

inline std::shared_ptr<const PDFDocument> loadDocument(const QByteArray &data)
{
    PDFDocument::Load load = PDFDocument::load(data);
    EXPECT_TRUE(load.document) << "failure " << int(load.failure);
    return load.document;
}

// `count` letter pages, each saying which page it is.
inline QByteArray numberedPages(int count, double width = 612, double height = 792)
{
    // Labels count from 1, so a count of 3 gives Page 1 to Page 3.
    std::vector<PDFFixturePage> pages;
    for (int page = 1; page <= count; ++page)
        pages.push_back({width, height, 0, {QStringLiteral("Page %1").arg(page)}});
    return makePDF(pages);
}

} // namespace tandro::test
