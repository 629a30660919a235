/*
 * Builds message boxes through Alert::make and checks their texts, buttons and reaction to Escape.
 * Texts and button titles are given as table keys, while the detail is passed as it stands. Boxes
 * are shown without blocking, so a test can send a key and then read the choice from the box.
 */
#include "tandro/Desktop/Alert.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tandro;

namespace {

// Sorted because the order of buttons() need not be the order in which they were given; expected
// lists must be sorted too.
QStringList titles(const QMessageBox &alert)
{
    QStringList titles;
    for (const QAbstractButton *button : alert.buttons())
        titles << button->text();
    titles.sort();
    return titles;
}

} // namespace

// A path may hold what reads as markup: it is shown as it is, never drawn
// as rich text.
TEST(Alert, SaysItsTextsFromTheTableAndItsDetailAsGiven)
{
    const QString detail = QStringLiteral("/tmp/<b>bold</b> &amp; <a href=\"x\">link</a>.md");
    std::unique_ptr<QMessageBox> alert(
        Alert::make({.icon = QMessageBox::Warning, .textKey = "alert.fileNotFound.message", .detail = detail}));
    EXPECT_EQ(alert->windowTitle(), "tandro");
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(alert->text(), "The file could not be found.");
    EXPECT_EQ(alert->informativeText(), detail);
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    // QMessageBox has no accessor for the format of its informative text, so the label is found by
    // the object name Qt gives it.
    const auto *detailLabel = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(detailLabel, nullptr);
    EXPECT_EQ(detailLabel->textFormat(), Qt::PlainText);

    // With no buttons given there is a single OK, which serves both Return and Escape.
    EXPECT_EQ(titles(*alert), QStringList({"OK"}));
    EXPECT_EQ(alert->defaultButton(), alert->buttons().value(0));
    EXPECT_EQ(alert->escapeButton(), alert->buttons().value(0));
}

TEST(Alert, EscapeChoosesTheEscapeButtonAndDoesNothingWithoutOne)
{
    // defaultButton and escapeButton are indexes into the list of buttons: 0 is Remove and 1 is
    // Cancel.
    std::unique_ptr<QMessageBox> question(
        Alert::make({.textKey = "alert.missingBookmarks.confirm.message",
                     .buttons = {{"alert.missingBookmarks.remove", QMessageBox::AcceptRole},
                                 {"alert.cancel", QMessageBox::RejectRole}},
                     .defaultButton = 0,
                     .escapeButton = 1}));
    EXPECT_EQ(titles(*question), QStringList({"Cancel", "Remove"}));
    ASSERT_NE(question->defaultButton(), nullptr);
    EXPECT_EQ(question->defaultButton()->text(), "Remove");
    question->show();
    QTest::keyClick(question.get(), Qt::Key_Escape);
    EXPECT_TRUE(Alert::chose(*question, "alert.cancel"));
    EXPECT_FALSE(Alert::chose(*question, "alert.missingBookmarks.remove"));

    // Two buttons, neither of them a refusal: Escape must not pick one.
    std::unique_ptr<QMessageBox> offer(
        Alert::make({.textKey = "alert.fileNotFound.message",
                     .buttons = {{"alert.ok", QMessageBox::AcceptRole},
                                 {"alert.fileNotFound.removeBookmark", QMessageBox::DestructiveRole}},
                     .escapeButton = Alert::noButton}));
    offer->show();
    QTest::keyClick(offer.get(), Qt::Key_Escape);
    // No button was clicked and the box stays open, so the user still has to choose.
    EXPECT_EQ(offer->clickedButton(), nullptr);
    EXPECT_TRUE(offer->isVisible());
}
