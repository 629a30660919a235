/*
 * Runs the link's install and its check as blocking work off the main thread, then brings the
 * result back to the main thread, where the presenter shows it and a signal reports the end. The
 * alerts and the notification sit behind an interface, so the coordinator decides which outcome is
 * shown but not how. The presenter is held by reference and must outlive the coordinator.
 */
#include "tandro/CommandLine/CLIShimCoordinator.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/Alert.h"
#include "tandro/Desktop/DesktopNotifications.h"

#include <QApplication>
#include <QMessageBox>

namespace tandro {

namespace {

void showAlert(const char *key, QMessageBox::Icon icon)
{
    QMessageBox *alert = Alert::make({.icon = icon, .textKey = key}, QApplication::activeWindow());
    // Nothing keeps the pointer after this function, so the box has to delete itself once closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setObjectName(QString::fromLatin1(key));
    alert->setWindowModality(Qt::ApplicationModal);
    // open() returns at once, so the caller carries on while the alert is still on screen.
    alert->open();
}

} // namespace

void CLIInstallUI::presentInstallSucceeded()
{
    showAlert("cli.install.success", QMessageBox::Information);
}

void CLIInstallUI::presentInstallFailed()
{
    showAlert("cli.install.failed", QMessageBox::Warning);
}

void CLIInstallUI::presentInstallBlockedByTranslocation()
{
    showAlert("cli.install.translocated", QMessageBox::Warning);
}

void CLIInstallUI::presentReinstallRecommended()
{
    m_notifications.post(QStringLiteral("tandro"), localized("cli.install.reinstallRecommended"));
}

CLIShimCoordinator::Paths CLIShimCoordinator::systemPaths()
{
    return {CLIInstaller::runningBundlePath(), CLIInstaller::defaultInstallPath()};
}

CLIShimCoordinator::CLIShimCoordinator(CLIInstallPresenting &ui) : CLIShimCoordinator(ui, systemPaths()) {}

CLIShimCoordinator::CLIShimCoordinator(CLIInstallPresenting &ui, Paths paths, CLIInstaller installer, QObject *parent)
    : QObject(parent), m_ui(ui), m_paths(std::move(paths)), m_installer(std::move(installer))
{}

void CLIShimCoordinator::install()
{
    // The work gets copies of the installer and the paths, so it does not touch this object's
    // members from another thread.
    const CLIInstaller installer = m_installer;
    const Paths paths = m_paths;
    continueOnMainThread(
        withBlockingWork(WorkPriority::userInitiated,
                         [installer, paths] { return installer.install(paths.bundlePath, paths.installPath); }),
        this, [this](const std::optional<CLIInstallError> &error) {
            if (!error)
                m_ui.presentInstallSucceeded();
            else if (error->kind == CLIInstallError::Kind::translocatedBundle)
                m_ui.presentInstallBlockedByTranslocation();
            else
                m_ui.presentInstallFailed();
            // Emitted after the presenter has been called, whatever the outcome. With CLIInstallUI
            // the alert may still be open at this point.
            emit installFinished();
        });
}

void CLIShimCoordinator::notifyIfStale()
{
    // This path returns without starting the check, so staleCheckFinished is not emitted and a
    // waiter must not count on it.
    if (CLIInstaller::isTranslocated(m_paths.bundlePath))
        return;
    const Paths paths = m_paths;
    continueOnMainThread(
        withBlockingWork(WorkPriority::utility,
                         [paths] { return CLIShimInspector::status(paths.bundlePath, paths.installPath); }),
        this, [this](CLIShimStatus status) {
            // A missing link and a current one stay silent, but the signal below still carries
            // their status.
            if (status == CLIShimStatus::notSymbolicLink || status == CLIShimStatus::otherTarget)
                m_ui.presentReinstallRecommended();
            emit staleCheckFinished(status);
        });
}

} // namespace tandro
