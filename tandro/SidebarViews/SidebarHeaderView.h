#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarHost.h"
#include "tandro/SidebarViews/SidebarHeaderControlsModel.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;
class QLineEdit;

namespace tandro {

// A one-line label that shortens its text in the middle.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setFullText(const QString &text);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_fullText;
};

// The current folder's name in the header: shortened in the middle to the
// room it gets, so both ends of the name stay readable; with parent folders to
// go to, a menu behind a trailing chevron and a faint background under the
// pointer. Its tool tip carries the full path whenever the name is shortened.
class SidebarPathButton final : public QToolButton {
    Q_OBJECT
public:
    explicit SidebarPathButton(QWidget *parent = nullptr);

    void setFolder(const QString &path, const QString &name);
    // The name as drawn at the button's present width.
    QString shownName() const;
    QString toolTipText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont nameFont() const;
    int nameRoom() const;

    QString m_path;
};

// The strip above the sidebar's rows: the base folder chip, the layout
// switch, the path menu, the changed-files, filter and "more" controls, and
// the filter field while the filter is on.
class SidebarHeaderView final : public QWidget {
    Q_OBJECT
public:
    SidebarHeaderView(FileListModel *model, WeakInterface<FileListViewHost> delegate, QString home,
                      QWidget *parent = nullptr);

    SidebarHeaderControlsModel controlsModel() const;
    void toggleFilter();
    QLineEdit *filterField() const { return m_filterField; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyPalette();
    void rebuild();
    void rebuildChip();
    void rebuildPathMenu();
    void rebuildFilterAndControls();
    QToolButton *makeButton(const SidebarHeaderControl &control, const QStringList &detail);
    void select(SidebarHeaderControl::Kind kind);
    void requestDisplayChange(const SidebarDisplayChange &change);

    QPointer<FileListModel> m_model;
    WeakInterface<FileListViewHost> m_delegate;
    QString m_home;
    QWidget *m_chip;
    QLabel *m_chipIcon;
    ElidedLabel *m_chipName = nullptr;
    QLabel *m_chipNote = nullptr; // what a repository read only in part lacks
    QHBoxLayout *m_leading;
    SidebarPathButton *m_pathButton = nullptr;
    QHBoxLayout *m_trailing;
    QLineEdit *m_filterField;
    SidebarHeaderControlsModel m_shown;
    bool m_hasShown = false;
};

} // namespace tandro
