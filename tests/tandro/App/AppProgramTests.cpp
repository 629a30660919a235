// The application program asked for its help or version: it answers on
// standard output and starts nothing (no window, no instance asked).
#include "TandroKit/Foundation/AppBundle.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Answer {
    int status = -1;
    QString out;
};

Answer run(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(TANDRO_BUNDLE_DIR "/tandro"), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace

TEST(AppProgram, AnswersHelpAndVersionAndPointsAtTheCommandLineTool)
{
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Answer help = run({option});
        EXPECT_EQ(help.status, 0) << option.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: tandro [FILE...]"))) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << help.out.toStdString();
        // The tool has the other options, and the help says where it comes from.
        EXPECT_TRUE(help.out.contains(QStringLiteral("Install Command-Line Tool"))) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("tandro --help"))) << help.out.toStdString();
    }
    const Answer version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("tandro ") + tandro::AppVersion::currentWithBuild() + QLatin1Char('\n'));
}
