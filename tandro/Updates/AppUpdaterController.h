#pragma once

#include "tandro/Updates/UpdateChecker.h"

#include <QObject>

#include <functional>

namespace tandro {

class UserDefaults;

// What the user is told about updates.
class UpdatePresenting {
public:
    virtual ~UpdatePresenting() = default;
    // "Check for Updates…": the window opens while the check runs, then
    // shows what it found.
    virtual void showChecking() = 0;
    virtual void showResult(const UpdateCheckResult &result) = 0;
    // A background check found a newer release.
    virtual void notifyNewerVersion(const UpdateFeedItem &item) = 0;
    // Whether to check automatically; `answer` is called once with the
    // choice, or never when the question is dismissed.
    virtual void askAboutAutomaticChecks(std::function<void(bool)> answer) = 0;
};

// The application's update checks. Automatic checks (one at each start) are
// off until the user turns them on: the second start asks once, and the
// update window keeps the choice changeable; nothing reaches the network
// before either a check was asked for or the user said yes. A build without
// an https site origin has no updates at all. Main thread.
class AppUpdaterController final : public QObject {
    Q_OBJECT

public:
    AppUpdaterController(UserDefaults &defaults, UpdatePresenting &ui,
                         UpdateChecker::Options options = UpdateChecker::applicationOptions(),
                         QObject *parent = nullptr);

    bool isAvailable() const;
    // At the end of launching: the question or the background check.
    void start();
    // The menu's "Check for Updates…".
    void checkForUpdates();

    bool automaticChecks() const;
    void setAutomaticChecks(bool on);

signals:
    // A background check ended, whatever it found (for whoever waits).
    void backgroundCheckFinished(const tandro::UpdateCheckResult &result);

private:
    void checkInBackground();

    UserDefaults &m_defaults;
    UpdatePresenting &m_ui;
    UpdateChecker::Options m_options;
    UpdateChecker m_checker;
};

} // namespace tandro
