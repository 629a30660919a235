// The editing side of the bookmark manager: row actions, the move submenu,
// the three prompts and their commit, folder deletion, bookmark removal and
// the alert for a folder change the store refused.
#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Bookmarks/BookmarkManagerModel.h"
#include "tandro/Bookmarks/BookmarkManagerView.h"
#include "tandro/Bookmarks/BookmarkTreeWidget.h"
#include "tandro/Desktop/Alert.h"
#include "tandro/Desktop/ShownName.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandro {

namespace {

// Gives {"Work", "2024"} as "Work / 2024"; the empty path, which stands for the top level, gives
// an empty string.
QString joinedPath(const BookmarkFolderPath &path)
{
    return path.join(QLatin1String(" / "));
}

} // namespace

// Each action captures its own copy of the path, because it runs after this returns, when `folder`
// may no longer exist.
QMenu *BookmarkManagerView::folderActions(const BookmarkFolder &folder, QWidget *parent)
{
    auto *menu = new QMenu(localized("bookmarks.manager.folderActions"), parent);
    const BookmarkFolderPath path = folder.path;
    connect(menu->addAction(localized("bookmarks.manager.renameFolder")), &QAction::triggered, this, [this, path] {
        // The field starts with the folder's present name; last() must not be called on an empty
        // path.
        openPrompt(BookmarkManagerPrompt::renameFolder(path), path.isEmpty() ? QString() : path.last());
    });
    connect(menu->addAction(localized("bookmarks.manager.newFolder")), &QAction::triggered, this,
            [this, path] { openPrompt(BookmarkManagerPrompt::newFolder(path), QString()); });
    connect(menu->addAction(localized("bookmarks.manager.deleteFolder")), &QAction::triggered, this,
            [this, path] { deleteFolder(path); });
    return menu;
}

QMenu *BookmarkManagerView::bookmarkActions(const BookmarkEntry &entry, QWidget *parent)
{
    auto *menu = new QMenu(localized("bookmarks.manager.bookmarkActions"), parent);
    connect(menu->addAction(localized("bookmarks.manager.setAlias")), &QAction::triggered, this,
            [this, entry] { openPrompt(BookmarkManagerPrompt::alias(entry), entry.alias.value_or(QString())); });
    menu->addMenu(moveMenu(entry, menu));
    connect(menu->addAction(localized("menu.bookmarks.remove")), &QAction::triggered, this,
            [this, entry] { remove(entry); });
    return menu;
}

// Folders are listed by full path, so that "Work / Old" and "Home / Old" can be told apart.
QMenu *BookmarkManagerView::moveMenu(const BookmarkEntry &entry, QWidget *parent)
{
    auto *menu = new QMenu(localized("bookmarks.manager.moveToFolder"), parent);
    const BookmarkLibrary &library = m_model.library();
    const BookmarkFolderPath current = library.resolvedFolder(entry);
    const QString path = entry.path;
    // This lambda captures by reference and must be called only before moveMenu returns. The slot
    // connected inside it runs later, on a click, so it holds copies.
    const auto addTarget = [&](const QString &title, const BookmarkFolderPath &target) {
        QAction *item = menu->addAction(title);
        // The entry's present folder is listed but disabled: for an entry in {"Work"}, "Work"
        // can't be chosen and the top level can.
        item->setEnabled(target != current);
        connect(item, &QAction::triggered, this, [this, path, target] {
            m_model.store().move(path, target);
            reload();
        });
    };
    addTarget(localized("bookmarks.manager.topLevel"), {});
    for (const BookmarkFolder &folder : library.foldersSortedByPath())
        addTarget(ShownName::menuText(joinedPath(folder.path), menu->font()), folder.path);
    return menu;
}

BookmarkFolderPath BookmarkManagerView::selectedFolderPath() const
{
    if (!m_selection)
        return {};
    if (m_selection->kind == BookmarkRow::Kind::folder)
        return m_selection->folderPath;
    // The bookmark may have left the library since it was selected; the top level is the answer
    // then.
    const auto entry = m_model.library().entry(m_selection->path);
    return entry ? m_model.library().resolvedFolder(*entry) : BookmarkFolderPath();
}

QString BookmarkManagerView::promptTitle() const
{
    if (!m_prompt)
        return {};
    switch (m_prompt->kind) {
    case BookmarkManagerPrompt::Kind::alias:
        return localized("bookmarks.manager.setAlias.title");
    case BookmarkManagerPrompt::Kind::newFolder:
        return localized("bookmarks.manager.newFolder.title");
    case BookmarkManagerPrompt::Kind::renameFolder:
        return localized("bookmarks.manager.renameFolder.title");
    }
    return {};
}

// Both members must be set before the dialog is built: showPromptDialog fills its field from
// m_draft and dereferences m_prompt untested.
void BookmarkManagerView::openPrompt(const BookmarkManagerPrompt &prompt, const QString &draft)
{
    m_draft = draft;
    m_prompt = prompt;
    showPromptDialog();
}

void BookmarkManagerView::setPrompting(bool prompting)
{
    if (prompting || !m_prompt)
        return;
    m_prompt.reset();
    if (m_promptDialog) {
        QDialog *dialog = m_promptDialog;
        // Cleared before close(), which can emit finished: the handler there compares its dialog
        // with m_promptDialog and finds no match.
        m_promptDialog = nullptr;
        dialog->close();
        // Deletion waits for the event loop, because this call may come from the dialog's own
        // finished signal.
        dialog->deleteLater();
    }
}

void BookmarkManagerView::showPromptDialog()
{
    if (m_promptDialog) {
        QDialog *old = m_promptDialog;
        m_promptDialog = nullptr;
        // The old dialog is cut off before it closes, so that its closing can't reach the view:
        // m_prompt already holds the new prompt, which a dismissal would reset.
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    // The accepted handler keeps a copy, so it doesn't depend on m_prompt still being set by then.
    const BookmarkManagerPrompt prompt = *m_prompt;
    QString placeholder;
    QString confirm;
    QString message;
    switch (prompt.kind) {
    case BookmarkManagerPrompt::Kind::alias:
        placeholder = localized("bookmarks.manager.setAlias.placeholder");
        confirm = localized("bookmarks.manager.save");
        message = displayedFileName(prompt.entry.path);
        break;
    case BookmarkManagerPrompt::Kind::newFolder:
        placeholder = localized("bookmarks.manager.folderName.placeholder");
        confirm = localized("bookmarks.manager.create");
        message = displayedFileName(joinedPath(prompt.folderPath));
        break;
    case BookmarkManagerPrompt::Kind::renameFolder:
        placeholder = localized("bookmarks.manager.folderName.placeholder");
        confirm = localized("bookmarks.manager.save");
        // Shows where the folder lies, without its own name: {"Work", "2024"} gives "Work", and
        // {"Work"} joins to an empty string. max() avoids a length of -1, which mid() takes as "to
        // the end".
        message = displayedFileName(
            joinedPath(prompt.folderPath.mid(0, std::max<qsizetype>(0, prompt.folderPath.size() - 1))));
        break;
    }

    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("bookmarkPrompt"));
    dialog->setWindowTitle(promptTitle());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumWidth(340);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(8);
    auto *title = new QLabel(promptTitle(), dialog);
    title->setObjectName(QStringLiteral("promptTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    if (!message.isEmpty()) {
        auto *messageLabel = new QLabel(message, dialog);
        messageLabel->setObjectName(QStringLiteral("promptMessage"));
        messageLabel->setWordWrap(true);
        // Without this, QLabel would guess the format and render a name that looks like HTML as
        // markup.
        messageLabel->setTextFormat(Qt::PlainText);
        messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        messageLabel->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(messageLabel);
    }
    auto *field = new QLineEdit(m_draft, dialog);
    field->setObjectName(QStringLiteral("promptField"));
    field->setPlaceholderText(placeholder);
    field->selectAll();
    layout->addSpacing(4);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *confirmButton = buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
    confirmButton->setObjectName(QStringLiteral("promptConfirm"));
    confirmButton->setDefault(true);
    buttons->addButton(localized("alert.cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("promptCancel"));
    layout->addSpacing(6);
    layout->addWidget(buttons);

    // Follows each edit, because apply() takes the text from m_draft and not from the field.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_draft = text; });
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, prompt] { apply(prompt); });
    // Whichever way it closes, the prompt is gone.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // A dialog already replaced or dismissed no longer matches, so it can't clear the prompt
        // that came after it.
        if (m_promptDialog == dialog)
            setPrompting(false);
    });
    m_promptDialog = dialog;
    dialog->open();
    field->setFocus();
}

void BookmarkManagerView::apply(const BookmarkManagerPrompt &prompt)
{
    BookmarkStore &store = m_model.store();
    switch (prompt.kind) {
    case BookmarkManagerPrompt::Kind::alias:
        // The text as typed, empty included: the store decides what empty means.
        store.setAlias(m_draft, prompt.entry.path);
        reload();
        return;
    case BookmarkManagerPrompt::Kind::newFolder: {
        // A draft that yields no folder name ends here: no store call, no reload and no alert.
        const auto name = BookmarkLibrary::folderName(m_draft);
        if (!name)
            return;
        const bool created = store.createFolder(*name, prompt.folderPath);
        reload();
        // A refusal raises the alert; a success also takes down one that is still showing.
        setShowsDuplicateFolderName(!created);
        return;
    }
    case BookmarkManagerPrompt::Kind::renameFolder: {
        const auto name = BookmarkLibrary::folderName(m_draft);
        if (!name)
            return;
        const bool renamed = store.renameFolder(prompt.folderPath, *name);
        reload();
        setShowsDuplicateFolderName(!renamed);
        // The selection names a folder by path. After "Work" becomes "Jobs", a selected {"Work"}
        // is out of date and is cleared; a refused rename keeps it.
        if (renamed && m_selection == BookmarkRow::folder(prompt.folderPath))
            setSelection(std::nullopt);
        return;
    }
    }
}

// `path` may refer into m_selection, as it does when deleteSelection calls, so it must not be read
// after setSelection. A refused deletion keeps the selection and raises the same alert as a
// refused rename.
void BookmarkManagerView::deleteFolder(const BookmarkFolderPath &path)
{
    const bool deleted = m_model.store().deleteFolder(path);
    reload();
    setShowsDuplicateFolderName(!deleted);
    if (deleted && m_selection == BookmarkRow::folder(path))
        setSelection(std::nullopt);
}

// entry.path is read again after reload(), so `entry` must not be a reference that the reload can
// invalidate; the menu action passes its own copy.
void BookmarkManagerView::remove(const BookmarkEntry &entry)
{
    BookmarkStore &store = m_model.store();
    // The bookmark may already be gone from the store. Then nothing is removed and no signal is
    // sent, but a selection that still names it is cleared below.
    if (store.isBookmarked(entry.path)) {
        store.remove(entry.path);
        reload();
        emit m_model.bookmarksChanged();
    }
    if (m_selection == BookmarkRow::bookmark(entry.path))
        setSelection(std::nullopt);
}

// The flag and the alert change together; the early return keeps a second refusal from stacking
// another alert.
void BookmarkManagerView::setShowsDuplicateFolderName(bool shows)
{
    if (shows == m_showsDuplicateFolderName)
        return;
    m_showsDuplicateFolderName = shows;
    if (!shows) {
        if (m_duplicateAlert) {
            QMessageBox *alert = m_duplicateAlert;
            // Cleared before close() so that the finished handler finds no match. Deletion is
            // deferred because this call may come from that very signal.
            m_duplicateAlert = nullptr;
            alert->close();
            alert->deleteLater();
        }
        return;
    }
    QMessageBox *alert = Alert::make({.icon = QMessageBox::Warning,
                                      .titleKey = "bookmarks.manager.title",
                                      .textKey = "bookmarks.manager.duplicateFolder.message",
                                      .buttons = {{"alert.ok", QMessageBox::RejectRole}}},
                                     this);
    alert->setObjectName(QStringLiteral("duplicateFolderAlert"));
    alert->setWindowModality(Qt::WindowModal);
    // However the alert is closed, the flag goes down with it, so that a later refusal can raise
    // it again.
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        if (m_duplicateAlert == alert)
            setShowsDuplicateFolderName(false);
    });
    m_duplicateAlert = alert;
    alert->open();
}

} // namespace tandro
