#pragma once

#include "tandro/Panels/HostedPanel.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

class UserDefaults;

// One panel's window around its view, kept (also while closed) for the life
// of the process. A window with a frame name restores the frame saved under
// that name in the user defaults at its first show (centred when none is
// saved or it no longer fits any screen) and saves it whenever it moves or
// resizes; one without is centred whenever it is shown while hidden. The
// close key closes it, and Escape that nothing inside it used, as a dialog
// does. Main thread only.
class HostedPanelWindowController final : public QObject {
    Q_OBJECT

public:
    // Takes the view; `title` is already localized.
    HostedPanelWindowController(QWidget *view, const QString &title, bool resizable,
                                const HostedPanelPlacement &placement, std::optional<QSize> contentSize,
                                std::optional<QSize> minimumSize, UserDefaults &defaults);
    ~HostedPanelWindowController() override;

    QWidget *window() const { return m_window.get(); }
    QWidget *view() const { return m_view; }

    // Whether the panel is the window the user works in; by default the
    // window's own answer (a test seam may replace it).
    std::function<bool()> isFrontmost;

    // Shows the window, raised and activated (centred first when it has no
    // frame name and was hidden).
    void showAndActivate();
    void close();
    // A key of the window that does `perform` wherever the focus is in it.
    void addKey(const QList<QKeySequence> &keys, std::function<void()> perform);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centre();
    void saveFrame();

    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_view;
    HostedPanelPlacement m_placement;
    UserDefaults &m_defaults;
    QTimer m_saveTimer;
};

} // namespace tandro
