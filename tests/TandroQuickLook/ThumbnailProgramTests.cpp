// `tandro-quicklook --thumbnail` as the desktop runs it: a file it cannot
// draw gives no picture and a non-zero status, so the file manager falls
// back to its own icon instead of showing an error message as the file.
#include "TandroQuickLook/ThumbnailPicture.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QString quicklookProgram()
{
    return QStringLiteral(TANDRO_BUNDLE_DIR "/tandro-quicklook");
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += type + data;
    out += QByteArray(4, '\0'); // CRC left wrong on purpose in the bombs
    return out;
}

// A PNG header claiming a picture far too large to decode, with no data.
QByteArray pngBomb()
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(200000, header.data());
    qToBigEndian<quint32>(200000, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray(16, 'x')) +
           pngChunk("IEND", {});
}

QByteArray smallPng()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

struct ProgramRun {
    int status = -1;
    bool wrote = false;
};

ProgramRun thumbnail(const QString &input, const QString &output,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(quicklookProgram(), {QStringLiteral("--thumbnail"), QStringLiteral("128"), input, output});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QFile::exists(output)};
}

} // namespace

TEST(ThumbnailProgram, FilesThatCannotBeDrawnGiveNoPicture)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QString path;
    };
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        return writeFile(dir.filePath(name), bytes);
    };
    const QList<Case> cases{
        {"garbage after a PNG signature",
         write("garbage.png", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(4000, 'z'))},
        {"PNG bomb", write("bomb.png", pngBomb())},
        {"password-protected PDF", tandro::test::fixturePath(QStringLiteral("pdf/locked.pdf"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output =
            dir.filePath(QString::fromLatin1(c.name).replace(' ', '-') + QStringLiteral(".thumb.png"));
        const ProgramRun run = thumbnail(c.path, output);
        EXPECT_NE(run.status, 0);
        EXPECT_FALSE(run.wrote);
    }
}

// A picture of one colour looks like the empty page (a white one on the
// white page): once the page has said it is drawn, it is kept all the same,
// or the file manager would ask again and again.
TEST(ThumbnailProgram, ADrawableImageGivesItsPicture)
{
    QTemporaryDir dir;
    const auto png = [](int width, int height, QColor colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"small", smallPng()},
        {"white", png(300, 300, Qt::white)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = writeFile(dir.filePath(QString::fromLatin1(c.name) + ".png"), c.bytes);
        const QString output = dir.filePath(QString::fromLatin1(c.name) + ".thumb.png");
        const ProgramRun run = thumbnail(input, output);
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(run.wrote);
        EXPECT_FALSE(QImage(output).isNull());
    }
}

// A note's picture shows its text, not the empty page with only the version
// badge in its corner (the view's state before the page's frame reaches it).
TEST(ThumbnailProgram, ANotesPictureShowsMoreThanTheEmptyPage)
{
    QTemporaryDir dir;
    const QString input = writeFile(dir.filePath("note.md"), "# Title\n\nSome text to draw.\n");
    const QString output = dir.filePath("note.thumb.png");
    const ProgramRun run = thumbnail(input, output);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.wrote);
    const QImage picture(output);
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(tandro::showsOnlyBackground(picture));
}

// A page that never says its content is drawn gives no picture at all (a
// blank one would be kept by the file manager for good), however long it
// has: the program gives up with a non-zero status when its time is out.
TEST(ThumbnailProgram, APageThatNeverReportsDrawnGivesNoPicture)
{
    QTemporaryDir dir;
    const QString input = writeFile(dir.filePath("note.md"), "# Title\n\nSome text to draw.\n");
    const QString output = dir.filePath("note.thumb.png");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TANDRO_QUICKLOOK_WITHHOLD_DRAWN"), QStringLiteral("1"));
    const ProgramRun run = thumbnail(input, output, environment);
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(run.wrote);
}

// Asked for help, the program says what it takes, on standard output, and
// opens nothing: "--help" is no file name.
TEST(ThumbnailProgram, HelpNamesItsOptionsAndOpensNothing)
{
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        QProcess process;
        process.start(quicklookProgram(), {option});
        ASSERT_TRUE(process.waitForFinished(30000)) << option.toStdString();
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 0) << option.toStdString();
        EXPECT_TRUE(out.startsWith(QStringLiteral("usage: tandro-quicklook FILE"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("--thumbnail SIZE INPUT OUTPUT"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("--help"))) << out.toStdString();
        EXPECT_TRUE(process.readAllStandardError().isEmpty()) << option.toStdString();
    }
}
