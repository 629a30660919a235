#pragma once

// What the benchmarks that start the application share: the documents they
// open, a session bus of their own, the memory of a process tree, a start
// timed until the application writes a line, and the median of the runs.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tandro::bench {

// A Markdown document of forty sections, numbered `index`.
inline QByteArray markdown(int index)
{
    QByteArray text = "# Document " + QByteArray::number(index) + "\n\n";
    for (int section = 1; section <= 40; ++section) {
        text += "## Section " + QByteArray::number(section) + "\n\n";
        text += "Some *Markdown* text with `code`, a [link](https://example.com) and more words to read.\n\n";
    }
    return text;
}

// Resident memory of a process and all its descendants, in MB.
inline double processTreeMB(qint64 root)
{
    std::map<long, long> parentOf;
    std::map<long, long> rssKiB;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const long pid = entry.toLong(&ok);
        if (!ok)
            continue;
        std::ifstream status("/proc/" + entry.toStdString() + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0)
                parentOf[pid] = std::stol(line.substr(5));
            else if (line.rfind("VmRSS:", 0) == 0)
                rssKiB[pid] = std::stol(line.substr(6));
        }
    }
    long total = 0;
    for (const auto &[pid, rss] : rssKiB) {
        for (long p = pid; p > 1; p = parentOf.count(p) ? parentOf[p] : 0) {
            if (p == root) {
                total += rss;
                break;
            }
        }
    }
    return double(total) / 1024.0;
}

// A session bus of the run's own: a tandro already running elsewhere must
// not be handed the file, and the programs of one run find the same bus.
struct PrivateBus {
    PrivateBus()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
    QProcess daemon;
    QString address;
};

struct LineSeen {
    double ms = 0;     // from starting the program
    double mb = 0;     // the program's process tree then
    QByteArray output; // what it wrote on standard error until then
};

// Starts the program until it writes `line` on standard error, then ends
// it; nothing when it never did (within a minute, or it ended first).
inline std::optional<LineSeen> runUntilLine(const QString &program, const QStringList &arguments,
                                            const QProcessEnvironment &environment, const QByteArray &line)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray seen;
    std::optional<LineSeen> result;
    while (clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        seen += process.readAllStandardError();
        if (seen.contains(line)) {
            result = LineSeen{double(clock.nsecsElapsed()) / 1e6, processTreeMB(process.processId()), seen};
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return result;
}

// The middle value of the runs (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace tandro::bench
