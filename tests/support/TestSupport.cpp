/*
 * Support for tests that deal with the system around them: fixture paths, external commands,
 * captured log messages and code run in a limited child process. LogCapture works through a
 * process-wide message handler that finds the current capture in activeCapture. runBounded forks,
 * limits the child's memory and time, and turns its wait status into a BoundedRun.
 */
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // These checks do not stop the function: after a failure it still returns whatever the command
    // printed.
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
    // Set before the handler is installed, so that the handler finds its capture from the first
    // message on. The destructor undoes the two steps in reverse.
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
    // Compares the text of the category, not the pointer. A matching message is kept and goes no
    // further; others reach the handler that was there before.
    if (capture && context.category && capture->m_category == context.category) {
        // Qt calls the handler on the thread that logs, so appends can come from several threads
        // at once.
        QMutexLocker locker(&capture->m_mutex);
        capture->m_messages.append(message);
        return;
    }
    if (capture && capture->m_previous)
        capture->m_previous(type, context, message);
}

namespace {

// The process's address space now (VmSize), in bytes.
qint64 addressSpaceBytes()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    qint64 kilobytes = 0;
    while (std::fgets(line, sizeof line, status)) {
        // The kernel reports kilobytes: "VmSize: 204800 kB" gives 209715200 bytes. Without such a
        // line the result is 0.
        if (std::sscanf(line, "VmSize: %lld kB", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return kilobytes * 1024;
}

} // namespace

std::string BoundedRun::describe() const
{
    if (exited)
        return "exited with " + std::to_string(exitCode);
    if (signal == SIGALRM)
        return "did not finish in time";
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

BoundedRun runBounded(const std::function<bool()> &body, qint64 memoryCapBytes, int seconds)
{
    // Buffered output would otherwise be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // RLIMIT_AS counts the whole address space, including what the parent had mapped before
        // the fork, so the cap is added to the current size. With 1 GiB mapped and a cap of 256
        // MiB the limit is 1.25 GiB.
        const rlimit limit{rlim_t(addressSpaceBytes() + memoryCapBytes), rlim_t(addressSpaceBytes() + memoryCapBytes)};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(unsigned(seconds)); // the default action ends the child
        // An exception counts as a failed body, including a std::bad_alloc caused by the cap. The
        // child leaves through _exit, so it runs none of the exit handlers inherited from the test
        // program.
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    BoundedRun run;
    // A failed fork returns the defaults, neither exited nor signalled, so passed() is false.
    if (child < 0)
        return run;
    int status = 0;
    // A signal handled in the parent can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

} // namespace tandro::test
