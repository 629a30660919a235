/*
 * Presents the update check to the user through one window, created on first need and then reused,
 * a desktop notification and a question box. showChecking brings the window forward, whereas
 * showResult just fills it in. The controller is reached through a guarded pointer, so the window
 * still works when there is none.
 */
#include "tandro/Updates/UpdateUI.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/Alert.h"
#include "tandro/Desktop/DesktopNotifications.h"
#include "tandro/Updates/UpdateWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace tandro {

UpdateUI::UpdateUI(const DesktopNotifications &notifications, QString currentVersion)
    : m_notifications(notifications), m_currentVersion(std::move(currentVersion))
{}

// Defined here because destroying m_window needs the complete UpdateWindow type, which the header
// merely declares.
UpdateUI::~UpdateUI() = default;

UpdateWindow &UpdateUI::ensureWindow()
{
    if (!m_window) {
        // The switch is read once, at creation, so the controller has to be set before the first
        // check is shown; without one the box starts unticked.
        m_window = std::make_unique<UpdateWindow>(m_controller && m_controller->automaticChecks());
        QObject::connect(m_window.get(), &UpdateWindow::automaticChecksChanged, m_window.get(), [this](bool on) {
            if (m_controller)
                m_controller->setAutomaticChecks(on);
        });
    }
    return *m_window;
}

void UpdateUI::showChecking()
{
    UpdateWindow &window = ensureWindow();
    window.showChecking();
    window.show();
    window.raise();
    window.activateWindow();
}

void UpdateUI::showResult(const UpdateCheckResult &result)
{
    ensureWindow().showResult(result, m_currentVersion);
}

void UpdateUI::notifyNewerVersion(const UpdateFeedItem &item)
{
    m_notifications.post(QStringLiteral("tandro"), localized("update.notification").arg(item.version));
}

void UpdateUI::askAboutAutomaticChecks(std::function<void(bool)> answer)
{
    QMessageBox *question = Alert::make(
        {.icon = QMessageBox::Question,
         .titleKey = "update.windowTitle",
         .textKey = "update.question.title",
         .detail = localized("update.question.detail"),
         .buttons = {{"update.question.yes", QMessageBox::AcceptRole}, {"update.question.no", QMessageBox::RejectRole}},
         // Return, like Escape, sends nothing: checks stay off until the
         // user chooses them.
         .defaultButton = 1,
         .escapeButton = 1},
        QApplication::activeWindow());
    question->setObjectName(QStringLiteral("UpdateQuestion"));
    // open() returns at once and no pointer is kept, so the box has to delete itself when closed.
    question->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(question, &QMessageBox::buttonClicked, question,
                     [answer = std::move(answer)](QAbstractButton *button) {
                         // Tells the buttons apart by object name, which has to be the button's
                         // text key; a click on any button other than yes answers false.
                         answer(button->objectName() == QLatin1String("update.question.yes"));
                     });
    question->open();
}

} // namespace tandro
