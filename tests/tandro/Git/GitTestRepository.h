#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

namespace tandro::test {

// A scratch folder in which tests build small repositories with the git
// command, isolated from the machine's and the user's git configuration.
class GitScratch {
public:
    GitScratch()
    {
        m_home.setPath(m_dir.path() + QStringLiteral("/.home"));
        QDir().mkpath(m_home.path());
    }

    QString path() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // Runs git in `folder` (relative to the scratch folder); fails the test
    // when it fails unless `mayFail`. Returns standard output.
    QString git(const QString &folder, const QStringList &arguments, bool mayFail = false) const
    {
        return QString::fromUtf8(gitBytes(folder, arguments, mayFail)).trimmed();
    }

    // The same, standard output as it came (names need not be UTF-8).
    QByteArray gitBytes(const QString &folder, const QStringList &arguments, bool mayFail = false) const
    {
        int exitCode = 0;
        return gitBytes(folder, arguments, mayFail, exitCode);
    }

    // Whether git succeeds (git check-ignore answers by its exit code).
    bool gitSucceeds(const QString &folder, const QStringList &arguments) const
    {
        int exitCode = 0;
        gitBytes(folder, arguments, /*mayFail=*/true, exitCode);
        return exitCode == 0;
    }

    QByteArray gitBytes(const QString &folder, const QStringList &arguments, bool mayFail, int &exitCode) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        env.insert(QStringLiteral("GIT_AUTHOR_DATE"), QStringLiteral("2024-01-01T00:00:00Z"));
        env.insert(QStringLiteral("GIT_COMMITTER_DATE"), QStringLiteral("2024-01-01T00:00:00Z"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.startsWith(QLatin1Char('/')) ? folder : path(folder));
        QStringList all{QStringLiteral("-c"), QStringLiteral("user.name=Test"),
                        QStringLiteral("-c"), QStringLiteral("user.email=test@example.invalid"),
                        QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main"),
                        QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always")};
        all += arguments;
        process.start(QStringLiteral("git"), all);
        process.waitForFinished(60000);
        exitCode = process.exitCode();
        if (!mayFail) {
            EXPECT_EQ(process.exitCode(), 0)
                << "git " << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        }
        return process.readAllStandardOutput();
    }

    void write(const QString &relative, const QByteArray &content) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        out.write(content);
    }

    // A repository in `folder` with `files` committed on main (`force`:
    // also those its own ignore rules name).
    void makeRepository(const QString &folder, const QList<std::pair<QString, QByteArray>> &files = {},
                        bool force = false) const
    {
        QDir().mkpath(path(folder));
        git(folder, {"init", "-q"});
        for (const auto &[name, content] : files)
            write(folder + QLatin1Char('/') + name, content);
        if (!files.isEmpty()) {
            git(folder, force ? QStringList{"add", "-A", "-f"} : QStringList{"add", "-A"});
            git(folder, {"commit", "-q", "-m", "initial"});
        }
    }

private:
    QTemporaryDir m_dir;
    QDir m_home;
};

inline void setModificationTime(const QString &path, time_t seconds)
{
    struct utimbuf times {
        seconds, seconds
    };
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace tandro::test
