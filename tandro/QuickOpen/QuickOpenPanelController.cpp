/*
 * Shows one panel at a time as a child widget of a top-level window and takes it down again.
 * present() asks the host for an environment, passes it to a new model and the model to a new
 * view, then connects the signals and filters that can end the showing through dismiss(). The
 * panel, the window and the earlier focus are held in guarded pointers, so a widget destroyed
 * elsewhere reads as null.
 */
#include "tandro/QuickOpen/QuickOpenPanelController.h"

#include "tandro/QuickOpen/QuickOpenView.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListView>

namespace tandro {

QuickOpenPanelController::QuickOpenPanelController(QuickOpenPanelHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{}

QuickOpenPanelController::~QuickOpenPanelController()
{
    // The panel's parent is the window, so it would outlive the controller if it were not taken
    // down here.
    dismiss();
}

QuickOpenView *QuickOpenPanelController::panel() const
{
    return m_panel;
}

void QuickOpenPanelController::toggle(QWidget *anchorWindow)
{
    if (m_panel)
        dismiss();
    else
        present(anchorWindow);
}

QRect QuickOpenPanelController::placement(const QSize &anchor, const QSize &content)
{
    // A 1000 x 600 window and 640 x 400 content give left 180, top 132, width 640 and height 400.
    // In a window 500 wide the width shrinks to 468 and the left edge is 16, the margin.
    const int width = std::max(0, std::min(content.width(), anchor.width() - 2 * margin));
    const int top = int(0.22 * anchor.height());
    const int height = std::max(0, std::min(content.height(), anchor.height() - top - margin));
    return QRect((anchor.width() - width) / 2, top, width, height);
}

int QuickOpenPanelController::listHeightLimit(int anchorHeight, int chrome)
{
    const int top = int(0.22 * anchorHeight);
    return std::clamp(anchorHeight - top - margin - chrome, 0, int(QuickOpenView::maximumListHeight));
}

void QuickOpenPanelController::present(QWidget *anchorWindow)
{
    if (m_panel || !anchorWindow)
        return;
    std::unique_ptr<QuickOpenEnvironment> environment = m_host.makeQuickOpenEnvironment();
    if (!environment)
        return;
    QWidget *window = anchorWindow->window();
    m_anchor = window;
    m_previousFocus = QApplication::focusWidget();
    auto model = std::make_unique<QuickOpenModel>(std::move(environment));
    connect(model.get(), &QuickOpenModel::fileChosen, this, [this](const QString &path) {
        dismiss();
        m_host.openQuickOpenChoice(path);
    });
    m_panel = new QuickOpenView(std::move(model), window);
    connect(m_panel, &QuickOpenView::dismissRequested, this, [this] {
        // Of the ways out, this one alone hands the keyboard back to the widget that had it
        // before.
        const QPointer<QWidget> previous = m_previousFocus;
        dismiss();
        if (previous)
            previous->setFocus(Qt::OtherFocusReason);
    });
    connect(m_panel, &QuickOpenView::preferredSizeChanged, this, &QuickOpenPanelController::position);
    window->installEventFilter(this);
    // These senders live as long as the application, so the connections are kept for dismiss() to
    // cut.
    m_watches.append(connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The keyboard went to another part of the window.
        if (m_panel && now && now != m_panel && !m_panel->isAncestorOf(now))
            dismiss();
    }));
    m_watches.append(connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            dismiss();
    }));
    position();
    m_panel->show();
    m_panel->raise();
    m_panel->field()->setFocus(Qt::PopupFocusReason);
}

void QuickOpenPanelController::position()
{
    if (!m_panel || !m_anchor)
        return;
    const QSize anchor = m_anchor->size();
    const int chrome = m_panel->sizeHint().height() - (m_panel->list()->isVisible() ? m_panel->list()->height() : 0);
    // The limit goes first because it can change the view's size hint, which the geometry below is
    // taken from.
    m_panel->setListHeightLimit(listHeightLimit(anchor.height(), chrome));
    m_panel->setGeometry(placement(anchor, m_panel->sizeHint()));
}

void QuickOpenPanelController::dismiss()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    m_anchor = nullptr;
    if (!m_panel)
        return;
    QuickOpenView *panel = m_panel;
    // Cleared before hide(), so a call that comes back in through the hiding finds no panel.
    m_panel = nullptr;
    panel->hide();
    // Its model may be the sender of what led here.
    panel->deleteLater();
}

bool QuickOpenPanelController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::Resize:
            position();
            break;
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
        case QEvent::Close:
            dismiss();
            break;
        default:
            break;
        }
    }
    // The window's events are only observed; the window still handles them itself.
    return QObject::eventFilter(watched, event);
}

} // namespace tandro
