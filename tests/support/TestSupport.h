#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace tandro::test {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Runs a shell-free command (program + arguments) and fails the current test
// when it exits non-zero. Returns its standard output.
QString runCommand(const QString &program, const QStringList &arguments, const QString &workingDirectory = {});

// Collects the messages of one logging category ("com.quorvi.tandro.defaults")
// for as long as it lives, from any thread; other messages go on as before.
// One capture at a time.
class LogCapture {
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    const QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex; // guards m_messages
    QStringList m_messages;
};

// Runs `body` in a forked child whose address space may grow by at most
// `memoryCapBytes` and which is killed after `seconds`, so a fault that
// would eat the machine's memory or hang fails the test instead of taking
// the test run with it. The child ends with body's answer.
struct BoundedRun {
    bool exited = false; // ended by itself (else killed by a signal)
    int exitCode = -1;
    int signal = 0; // SIGALRM: out of time; SIGABRT or SIGSEGV: usually out of memory

    bool passed() const { return exited && exitCode == 0; }
    std::string describe() const;
};
BoundedRun runBounded(const std::function<bool()> &body, qint64 memoryCapBytes, int seconds);

} // namespace tandro::test
