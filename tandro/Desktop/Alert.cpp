/*
 * Builds a message box from an AlertContent and later tells which button was clicked. The two
 * steps meet in the title key: make stores it as each button's object name and chose compares
 * against that, so the answer does not depend on the localized label. The box comes back unshown,
 * owned by the parent if there is one, else by the caller.
 */
#include "tandro/Desktop/Alert.h"

#include "TandroKit/Foundation/Strings.h"

#include <QLabel>
#include <QPushButton>

namespace tandro {

QMessageBox *Alert::make(const AlertContent &content, QWidget *parent)
{
    auto *alert = new QMessageBox(parent);
    alert->setIcon(content.icon);
    alert->setWindowTitle(localized(content.titleKey));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(localized(content.textKey));
    if (!content.detail.isEmpty()) {
        alert->setInformativeText(content.detail);
        // The message box's format does not reach the detail's label.
        if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            label->setMinimumWidth(content.detailMinimumWidth);
        }
    }
    if (content.selectableText)
        alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    std::vector<QPushButton *> buttons;
    for (const AlertButton &button : content.buttons) {
        QPushButton *made = alert->addButton(localized(button.titleKey), button.role);
        made->setObjectName(QLatin1String(button.titleKey));
        buttons.push_back(made);
    }
    // An index outside the list, such as noButton (-1), gives null; the sign is tested first
    // because -1 cast to size_t would be huge.
    const auto button = [&buttons](int index) {
        return index >= 0 && size_t(index) < buttons.size() ? buttons[size_t(index)] : nullptr;
    };
    alert->setDefaultButton(button(content.defaultButton));
    if (QPushButton *escape = button(content.escapeButton))
        alert->setEscapeButton(escape);
    return alert;
}

bool Alert::chose(const QMessageBox &alert, const char *titleKey)
{
    // Null until a button was clicked, which counts as not chosen.
    const QAbstractButton *clicked = alert.clickedButton();
    return clicked && clicked->objectName() == QLatin1String(titleKey);
}

} // namespace tandro
