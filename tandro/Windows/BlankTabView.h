#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tandro {

// What an empty tab shows: a document symbol, a title, a line of advice and
// the Open button, centred. Its colours follow the palette, light or dark.
class BlankTabView final : public QWidget {
    Q_OBJECT

public:
    explicit BlankTabView(QWidget *parent = nullptr);

    QPushButton *openButton() const { return m_open; }

signals:
    void openRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyPalette();

    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
    QPushButton *m_open;
};

} // namespace tandro
