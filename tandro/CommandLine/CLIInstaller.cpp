/*
 * Puts the command-line tool's link in place and tells what an existing link points to. An install
 * turns away a bundle in a temporary folder, then tries a plain write as the current user, and
 * falls back to the privileged helper when that fails. The inspection reads the link itself and
 * compares its text with the path that targetExecutablePath builds, the same one an install
 * writes, so both must go on using that function.
 */
#include "tandro/CommandLine/CLIInstaller.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Foundation/Logging.h"
#include "tandro/CommandLine/CLILinkWriter.h"

#include <QDir>
#include <QProcess>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

QString CLIInstaller::defaultInstallPath()
{
    static const QString path = QString::fromUtf8(CLILinkWriter::systemLinkPath);
    return path;
}

QString CLIInstaller::runningBundlePath()
{
    return AppBundle::bundleDirectory();
}

QString CLIInstaller::targetExecutablePath(const QString &bundlePath)
{
    return bundlePath + QStringLiteral("/tandro-cli");
}

bool CLIInstaller::isTranslocated(const QString &bundlePath)
{
    // The helper keeps to the same rule. TMPDIR (even a home folder) counts
    // here too; the helper never sees it, pkexec clearing the environment.
    return CLILinkWriter::isInTemporaryFolder(encodeFileName(QDir::cleanPath(bundlePath)).toStdString(),
                                              encodeFileName(QDir::cleanPath(QDir::tempPath())).toStdString());
}

std::optional<CLIInstallError> CLIInstaller::install(const QString &bundlePath, const QString &installPath) const
{
    if (isTranslocated(bundlePath))
        return CLIInstallError{CLIInstallError::Kind::translocatedBundle, {}};
    const QString target = targetExecutablePath(bundlePath);
    // The order matters: the helper, and with it a password prompt, is reached only after the
    // direct write has returned false. A dismissed prompt and a failed helper both end as
    // writeFailed.
    if (writeDirectly(target, installPath) || writeWithAdministratorPrivileges(target, installPath))
        return std::nullopt;
    return CLIInstallError{CLIInstallError::Kind::writeFailed, installPath};
}

bool CLIInstaller::writeDirectly(const QString &target, const QString &linkPath)
{
    return CLILinkWriter::writeAtomically(encodeFileName(target).toStdString(), encodeFileName(linkPath).toStdString());
}

bool CLIInstaller::writeWithAdministratorPrivileges(const QString &target, const QString &linkPath) const
{
    const QString helper = m_route.helperPath.isEmpty() ? AppBundle::siblingPath(QStringLiteral("tandro-link-helper"))
                                                        : m_route.helperPath;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The target goes first and the link second, the order in which helperRefusal reads them.
    process.start(m_route.pkexecProgram, {helper, target, linkPath});
    // The user may take their time over the password prompt.
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        qCWarning(lcApp) << "the command-line link's privileged helper did not run:" << process.errorString();
        return false;
    }
    // The exit code means nothing after a crash, so the exit status has to be checked as well.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

CLIShimStatus CLIShimInspector::status(const QString &bundlePath, const QString &installPath)
{
    const QByteArray link = encodeFileName(installPath);
    struct stat info {};
    // lstat does not follow the link, so a link whose destination is gone is still classified by
    // its text instead of counting as missing.
    if (::lstat(link.constData(), &info) != 0)
        return CLIShimStatus::missing;
    if (!S_ISLNK(info.st_mode))
        return CLIShimStatus::notSymbolicLink;
    char destination[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), destination, sizeof destination);
    // readlink cuts a long destination silently and adds no terminating null. A result that fills
    // the buffer may therefore be cut short and is not trusted; one byte less is known to be
    // whole.
    if (length < 0 || length == static_cast<ssize_t>(sizeof destination))
        return CLIShimStatus::otherTarget;
    const QString stored = decodeFileName(QByteArray(destination, static_cast<int>(length)));
    return stored == CLIInstaller::targetExecutablePath(bundlePath) ? CLIShimStatus::current
                                                                    : CLIShimStatus::otherTarget;
}

} // namespace tandro
