#pragma once

#include <QMessageBox>
#include <QString>

#include <vector>

namespace tandro {

// One button of an alert: the key of its title in the string table, and its
// role.
struct AlertButton {
    const char *titleKey;
    QMessageBox::ButtonRole role;
};

// What an alert says. Every text is shown as plain text: a path or a name
// in an alert is never read as markup.
struct AlertContent {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const char *titleKey = "app.name"; // the window's title
    const char *textKey = nullptr;     // the message
    QString detail;                    // the informative text, shown as given; none when empty
    int detailMinimumWidth = 0;        // so that an ordinary path in the detail keeps to one line
    bool selectableText = false;
    std::vector<AlertButton> buttons = {{"alert.ok", QMessageBox::AcceptRole}};
    // Indexes into `buttons`. With no escape button named, Qt takes a lone
    // button, or the one rejecting button, for it; else Escape and the
    // window's close button do nothing.
    int defaultButton = 0;
    int escapeButton = 0;
};

namespace Alert {

constexpr int noButton = -1;

// The alert, not shown yet. Each button's object name is its title key.
QMessageBox *make(const AlertContent &content, QWidget *parent = nullptr);

// Whether the user chose the button with this title key.
bool chose(const QMessageBox &alert, const char *titleKey);

} // namespace Alert

} // namespace tandro
