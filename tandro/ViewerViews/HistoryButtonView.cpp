/*
 * Turns input on a toolbar button into signed history steps, sent as navigationRequested; moving
 * through the history is left to the receiver. A left press starts a single-shot timer, and
 * whatever comes first decides: a release inside the button steps once, the timeout opens the
 * menu. The running timer is therefore also the mark of a pending click. The mouse handlers do not
 * call the base class, so clicked does not add a second step to a mouse click.
 */
#include "tandro/ViewerViews/HistoryButtonView.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "tandro/Desktop/DesktopServices.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMouseEvent>

namespace tandro {

namespace {

QString lastComponent(const QString &path)
{
    // A path ending in a slash has no file name: "/" is shown whole instead of as an empty label.
    const QString name = QFileInfo(path).fileName();
    return displayedFileName(name.isEmpty() ? path : name);
}

} // namespace

HistoryButtonView::HistoryButtonView(QWidget *parent) : QToolButton(parent)
{
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // The timer has stopped by now, so the coming release is ignored and would not raise the
        // button again.
        setDown(false);
        openMenu();
    });
    // Keyboard activation (Space on the focused button) steps like a click.
    connect(this, &QToolButton::clicked, this, [this] { emit navigationRequested(m_primaryOffset); });
}

QString HistoryButtonView::label(const HistoryEntry &entry)
{
    // A file "/a/b/c.txt" listed with directory "/a/b" reads "c.txt — b".
    if (entry.presentation.kind() == HistoryPresentation::Kind::file && entry.presentation.path())
        return lastComponent(*entry.presentation.path()) + QStringLiteral(" \u2014 ") + lastComponent(entry.directory);
    return lastComponent(entry.presentation.path().value_or(entry.directory));
}

std::unique_ptr<QMenu> HistoryButtonView::makeMenu()
{
    if (m_entries.isEmpty())
        return nullptr;
    // The button is also the menu's parent, so a caller must drop or release the pointer before
    // the button is destroyed.
    auto menu = std::make_unique<QMenu>(this);
    for (int position = 0; position < m_entries.size(); ++position) {
        const HistoryEntry &entry = m_entries[position];
        const QString place = entry.presentation.path().value_or(entry.directory);
        const bool isFolder = entry.presentation.kind() == HistoryPresentation::Kind::folder;
        // By what the place was and its name: nothing asks the disk here.
        const QIcon icon = isFolder ? Desktop::folderIcon() : Desktop::fileTypeIcon(place, false);
        QAction *action = menu->addAction(icon, label(entry));
        // Only the sign of the primary offset counts: positions 0, 1, 2 give -1, -2, -3 for back
        // and 1, 2, 3 for forward.
        const int offset = m_primaryOffset < 0 ? -(position + 1) : position + 1;
        action->setData(offset);
        connect(action, &QAction::triggered, this, [this, offset] { emit navigationRequested(offset); });
    }
    return menu;
}

void HistoryButtonView::openMenu()
{
    std::unique_ptr<QMenu> menu = makeMenu();
    if (!menu)
        return;
    // popup() returns at once, so a pointer still owned here would delete the menu while it is
    // showing. Closing deletes it instead.
    QMenu *shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(mapToGlobal(QPoint(0, height() + 2)));
}

void HistoryButtonView::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Returning before the timer starts keeps the following release from also stepping.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        openMenu();
        return;
    }
    setDown(true);
    m_longPress.start();
}

void HistoryButtonView::mouseReleaseEvent(QMouseEvent *event)
{
    // No running timer means the menu has already opened or no plain press began here.
    if (event->button() != Qt::LeftButton || !m_longPress.isActive()) {
        event->ignore();
        return;
    }
    event->accept();
    m_longPress.stop();
    setDown(false);
    // Letting go outside the button cancels the click.
    if (rect().contains(event->position().toPoint()))
        emit navigationRequested(m_primaryOffset);
}

void HistoryButtonView::mouseMoveEvent(QMouseEvent *event)
{
    // Drags while the button is held change nothing.
    event->accept();
}

void HistoryButtonView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (isEnabled())
        openMenu();
}

} // namespace tandro
