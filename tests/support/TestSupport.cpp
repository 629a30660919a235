#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

namespace tandro::test {

QString fixturePath(const QString &relative)
{
    return QStringLiteral(TANDRO_TEST_FIXTURES) + QLatin1Char('/') + relative;
}

QString runCommand(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished) << program.toStdString() << " did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                                     << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

namespace {
std::atomic<LogCapture *> activeCapture{nullptr};
}

LogCapture::LogCapture(const char *category) : m_category(category)
{
    activeCapture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

QStringList LogCapture::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *capture = activeCapture.load();
    if (capture && context.category && capture->m_category == context.category) {
        QMutexLocker locker(&capture->m_mutex);
        capture->m_messages.append(message);
        return;
    }
    if (capture && capture->m_previous)
        capture->m_previous(type, context, message);
}

} // namespace tandro::test
