#include "tandro/ViewerViews/FileNotFoundUI.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/Strings.h"

#include <QLabel>
#include <QPushButton>

namespace tandro {

namespace {
const char *const removeBookmarkRole = "tandroRemovesBookmark";
}

QMessageBox *FileNotFoundUI::makeAlert(const QString &path, bool offersRemoveBookmark, QWidget *parent)
{
    auto *alert = new QMessageBox(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(localized("alert.fileNotFound.message"));
    alert->setWindowTitle(localized("app.name"));
    alert->setInformativeText(displayedFileName(pathKey(path)));
    // Wide enough that an ordinary path is not broken at its hyphens.
    if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setMinimumWidth(360);
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton *ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    if (offersRemoveBookmark) {
        QPushButton *remove =
            alert->addButton(localized("alert.fileNotFound.removeBookmark"), QMessageBox::DestructiveRole);
        remove->setProperty(removeBookmarkRole, true);
    }
    return alert;
}

void FileNotFoundUI::present(const QString &path, QWidget *window, std::function<void()> onRemoveBookmark)
{
    QMessageBox *alert = makeAlert(path, bool(onRemoveBookmark), window);
    auto finish = [alert, onRemoveBookmark] {
        QAbstractButton *chosen = alert->clickedButton();
        if (onRemoveBookmark && chosen && chosen->property(removeBookmarkRole).toBool())
            onRemoveBookmark();
    };
    if (window) {
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        QObject::connect(alert, &QMessageBox::finished, alert, finish);
        alert->open();
        return;
    }
    alert->exec();
    finish();
    delete alert;
}

} // namespace tandro
