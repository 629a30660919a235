/*
 * Decides when an update check runs and where its result goes. Both the menu's check and the
 * background check pass through the one UpdateChecker, each with its own callback, and the channel
 * is read from the settings anew for each. The stored choice about automatic checks has three
 * states, yes, no and not yet answered, and start() depends on telling the last two apart.
 */
#include "tandro/Updates/AppUpdaterController.h"

#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

#include <QPointer>

namespace tandro {

// The options are copied into m_options before they are moved into m_checker; this relies on
// m_options being declared first.
AppUpdaterController::AppUpdaterController(UserDefaults &defaults, UpdatePresenting &ui, UpdateChecker::Options options,
                                           QObject *parent)
    : QObject(parent), m_defaults(defaults), m_ui(ui), m_options(options), m_checker(std::move(options))
{}

bool AppUpdaterController::isAvailable() const
{
    // The channel changes only the feed's path, not whether the origin is accepted, so asking for
    // the stable one answers for both.
    return UpdateChecker::feedURL(m_options, UpdateChannel::stable).has_value();
}

bool AppUpdaterController::automaticChecks() const
{
    return m_defaults.optionalBool(SettingKeys::updateAutomaticChecks.key()).value_or(false);
}

void AppUpdaterController::setAutomaticChecks(bool on)
{
    m_defaults.setBool(SettingKeys::updateAutomaticChecks.key(), on);
}

void AppUpdaterController::start()
{
    if (!isAvailable())
        return;
    if (automaticChecks()) {
        checkInBackground();
        return;
    }
    // automaticChecks() is false for a missing value too, so only a stored value counts as a
    // refusal.
    if (m_defaults.hasValue(SettingKeys::updateAutomaticChecks.key()))
        return; // the user said no
    // As update frameworks do: the first start never asks, the second does.
    const auto &launchedBefore = SettingKeys::updateLaunchedBefore;
    if (!m_defaults.optionalBool(launchedBefore.key()).value_or(launchedBefore.fallback)) {
        m_defaults.setBool(launchedBefore.key(), true);
        return;
    }
    // The answer may come after the controller is gone, hence the guarded pointer. If no answer
    // comes nothing is stored, and the next start asks again.
    m_ui.askAboutAutomaticChecks([guard = QPointer<AppUpdaterController>(this)](bool on) {
        if (!guard)
            return;
        guard->setAutomaticChecks(on);
        if (on)
            guard->checkInBackground();
    });
}

void AppUpdaterController::checkForUpdates()
{
    if (!isAvailable())
        return;
    m_ui.showChecking();
    m_checker.check(UpdateChannels::read(m_defaults),
                    [this](const UpdateCheckResult &result) { m_ui.showResult(result); });
}

void AppUpdaterController::checkInBackground()
{
    m_checker.check(UpdateChannels::read(m_defaults), [this](const UpdateCheckResult &result) {
        // A background check never raises an alert: a failure is one log line.
        if (result.kind == UpdateCheckResult::Kind::failed)
            qCWarning(lcApp).noquote() << "update check failed:" << result.error;
        else if (result.kind == UpdateCheckResult::Kind::newer)
            m_ui.notifyNewerVersion(result.item);
        emit backgroundCheckFinished(result);
    });
}

} // namespace tandro
