// The question asked at the second start: only a click on its yes button
// turns the automatic checks on; Return and Escape answer no.
#include "tandro/Desktop/DesktopNotifications.h"
#include "tandro/Updates/UpdateUI.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace tandro;

namespace {

// The box is found by its object name among the top-level widgets. Hidden boxes are skipped, so a
// closed one that still awaits deletion does not count, and the result is null when none is
// visible.
QMessageBox *shownQuestion()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(top);
            box && box->objectName() == QLatin1String("UpdateQuestion") && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

TEST(UpdateQuestion, ReturnAndEscapeSendNothingAndOnlyYesTurnsChecksOn)
{
    const DesktopNotifications notifications;
    UpdateUI ui(notifications, QStringLiteral("1.0.0"));
    const struct {
        const char *name;
        std::optional<Qt::Key> key; // none: a click on yes
        bool answer;
    } cases[] = {
        {"Return", Qt::Key_Return, false},
        {"Escape", Qt::Key_Escape, false},
        {"yes clicked", std::nullopt, true},
    };
    // One UpdateUI serves the three cases in turn, so a question must be gone before the next is
    // asked.
    for (const auto &c : cases) {
        std::optional<bool> answered;
        ui.askAboutAutomaticChecks([&answered](bool on) { answered = on; });
        QMessageBox *question = shownQuestion();
        ASSERT_TRUE(question) << c.name;
        ASSERT_TRUE(question->defaultButton());
        EXPECT_EQ(question->defaultButton()->objectName(), QLatin1String("update.question.no"));
        // Return follows the default button and Escape the escape button; both being the no button
        // is what makes either key decline.
        EXPECT_EQ(question->defaultButton(), question->escapeButton());
        if (c.key) {
            QTest::keyClick(question, *c.key);
        } else {
            for (QAbstractButton *button : question->buttons()) {
                if (button->objectName() == QLatin1String("update.question.yes"))
                    button->click();
            }
        }
        // The comparison also fails when the callback did not run, since answered is then still
        // empty.
        EXPECT_EQ(answered, std::optional<bool>(c.answer)) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([] { return !shownQuestion(); }, 5000)) << c.name;
        // Runs pending deleteLater calls now, so that no old box lingers into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
