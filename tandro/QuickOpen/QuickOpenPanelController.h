#pragma once

#include "tandro/QuickOpen/QuickOpenEnvironment.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

namespace tandro {

class QuickOpenView;

// What the panel asks of its owner: an environment for each showing, and
// the opening of the chosen file.
class QuickOpenPanelHost {
public:
    virtual ~QuickOpenPanelHost() = default;
    // None: nothing is shown.
    virtual std::unique_ptr<QuickOpenEnvironment> makeQuickOpenEnvironment() = 0;
    virtual void openQuickOpenChoice(const QString &path) = 0;
};

// Shows and hides the quick-open panel: an overlay inside the window the
// user works in (a floating window of our own cannot be placed on every
// desktop, and window managers differ on giving it the keyboard), 640
// pixels wide, centred, its top 22 % below the window's top, shrunk to fit
// a small window. Every showing has its own view, model and environment.
// The panel goes on Escape, on a choice, when the keyboard moves elsewhere
// in the window, when the window loses the keyboard and when the
// application is left. Main thread only.
class QuickOpenPanelController final : public QObject {
    Q_OBJECT

public:
    static constexpr int margin = 16;

    explicit QuickOpenPanelController(QuickOpenPanelHost &host, QObject *parent = nullptr);
    ~QuickOpenPanelController() override;

    // The Quick Open command: shows the panel over `anchorWindow` (its
    // top-level window), or closes the panel when one is shown.
    void toggle(QWidget *anchorWindow);
    void present(QWidget *anchorWindow);
    void dismiss();

    // The panel while shown; none otherwise.
    QuickOpenView *panel() const;

    // Where a panel whose content asks for `content` sits in a window of
    // `anchor` size (window coordinates).
    static QRect placement(const QSize &anchor, const QSize &content);
    // The highest the rows may be in a window that high, besides `chrome`
    // (the field and the notices).
    static int listHeightLimit(int anchorHeight, int chrome);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void position();

    QuickOpenPanelHost &m_host;
    QPointer<QuickOpenView> m_panel;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_previousFocus;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace tandro
