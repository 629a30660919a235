// The application under a resolver probe: a document that switches DNS
// prefetching on and links to many hosts (plus dns-prefetch and preconnect
// hints) is opened in direct HTML mode while strace records every packet the
// processes send; no lookup of the document's hosts may leave the machine.
#include "tests/support/RenderTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro::test;

namespace {

QByteArray prefetchingDocument(quint16 loopbackPort)
{
    QByteArray links;
    for (int i = 0; i < 20; ++i)
        links += "<p><a href=\"http://dnsprobe-" + QByteArray::number(i) + ".tandro-probe.net/x\">link</a></p>";
    return "<!doctype html><html><head><meta charset=utf-8>"
           "<meta http-equiv=\"x-dns-prefetch-control\" content=\"on\">"
           "<link rel=\"dns-prefetch\" href=\"//dnsprobe-hint.tandro-probe.net\">"
           "<link rel=\"preconnect\" href=\"http://dnsprobe-pre.tandro-probe.net\">"
           "<link rel=\"preconnect\" href=\"http://127.0.0.1:" +
           QByteArray::number(loopbackPort) + "\"></head><body><h1>Prefetch</h1>" + links + "</body></html>";
}

} // namespace

TEST(ResolverProbe, ADocumentCannotMakeTheEngineLookUpHosts)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    LoopbackServer server;
    QTemporaryDir dir;
    const QString document = writeFile(dir.filePath("prefetch.html"), prefetchingDocument(server.port()));
    const QString log = dir.filePath("strace.log");

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-s"), QStringLiteral("96"),
                       QStringLiteral("-e"), QStringLiteral("trace=openat,connect,sendto,sendmsg,sendmmsg"),
                       QStringLiteral("-o"), log, QStringLiteral(TANDRO_BUNDLE_DIR "/tandro"), document});
    ASSERT_TRUE(app.waitForStarted());
    const auto traced = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The engine has read the document once the scheme opened it; lookups
    // came within a second or two of that before they were stopped.
    const bool served = waitUntil([&] { return traced().contains("prefetch.html\", O_RDONLY"); }, 60000);
    if (served)
        QTest::qWait(4000);
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
    }
    ASSERT_TRUE(served) << "the application never read the document";

    const QByteArray trace = traced();
    EXPECT_EQ(trace.count("dnsprobe"), 0) << "the document's hosts were looked up";
    EXPECT_EQ(trace.count("htons(53)"), 0) << "a DNS server was contacted";
    EXPECT_EQ(server.connectionCount(), 0);
}
