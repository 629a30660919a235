#pragma once

#include "TandroKit/QuickOpen/QuickOpenQuery.h"
#include "tandro/QuickOpen/QuickOpenModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;

namespace tandro {

class QuickOpenRowsModel;

// The quick-open panel's content: a search field over the rows (source
// icon, the name and the path under it, the matched characters in bold
// accent) or a notice. The field keeps the keyboard: the arrows move the
// selection, Tab completes a typed path, Return opens, Escape asks to be
// dismissed; every other key edits the text. Rows do not take clicks. Owns
// its model.
class QuickOpenView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 640;
    static constexpr int maximumListHeight = 360;

    explicit QuickOpenView(std::unique_ptr<QuickOpenModel> model, QWidget *parent = nullptr);
    ~QuickOpenView() override;

    QuickOpenModel &model() { return *m_model; }
    QLineEdit *field() const { return m_field; }
    QListView *list() const { return m_list; }
    // The notice shown instead of the rows or under them; empty when none.
    QString noticeText() const;
    // The rows' list is kept no higher than this (a small window).
    void setListHeightLimit(int height);

    QSize sizeHint() const override;

signals:
    void dismissRequested();
    // The content's height changed: the panel is laid out again.
    void preferredSizeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshContent();
    void followSelection();
    bool perform(int key);

    std::unique_ptr<QuickOpenModel> m_model;
    QLineEdit *m_field = nullptr;
    QLabel *m_searchIcon = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_trailingNotice = nullptr;
    QWidget *m_divider = nullptr;
    QuickOpenRowsModel *m_rows = nullptr;
    int m_listHeightLimit = maximumListHeight;
};

} // namespace tandro
