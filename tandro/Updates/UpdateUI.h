#pragma once

#include "tandro/Updates/AppUpdaterController.h"

#include <QPointer>

#include <memory>

namespace tandro {

class DesktopNotifications;
class UpdateWindow;

// The update window for "Check for Updates…" (one, brought forward when
// asked again), a desktop notification for a background check's news, and
// the automatic-checks question as a message box.
class UpdateUI final : public UpdatePresenting {
public:
    UpdateUI(const DesktopNotifications &notifications, QString currentVersion);
    ~UpdateUI() override;

    // The controller whose switch the window shows; set once after both exist.
    void setController(AppUpdaterController *controller) { m_controller = controller; }
    UpdateWindow *window() const { return m_window.get(); }

    void showChecking() override;
    void showResult(const UpdateCheckResult &result) override;
    void notifyNewerVersion(const UpdateFeedItem &item) override;
    void askAboutAutomaticChecks(std::function<void(bool)> answer) override;

private:
    UpdateWindow &ensureWindow();

    const DesktopNotifications &m_notifications;
    QString m_currentVersion;
    QPointer<AppUpdaterController> m_controller;
    std::unique_ptr<UpdateWindow> m_window;
};

} // namespace tandro
