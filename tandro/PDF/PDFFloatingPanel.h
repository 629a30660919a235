#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

namespace tandro {

// The shared look of the controls that float over the PDF: a rounded
// rectangle (radius 8) of the window colour, a hairline border in the
// separator colour, kept 12 from the edges it is placed against.
class PDFFloatingPanel : public QWidget {
    Q_OBJECT

public:
    explicit PDFFloatingPanel(QWidget *parent = nullptr);

    static constexpr int outerPadding = 12;
    static constexpr qreal cornerRadius = 8;

    static QColor separatorColor(const QPalette &palette);
    static QColor secondaryTextColor(const QPalette &palette);
    // The faint fill behind the text fields inside a panel.
    static QColor fieldFillColor(const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Recolours what the palette alone does not; runs on every palette change
    // (light and dark), and subclasses call it once their children exist.
    virtual void applyColors() {}
    // Gives a child (a label, a flat button) the secondary text colour.
    void useSecondaryText(QWidget *child) const;
};

// The faint rounded fill that holds a panel's text field (and its switches).
class PDFFieldFill : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The symbols the overlays use, drawn as lines so that they follow the
// palette and stay sharp at any scale: "chevron.up", "chevron.down",
// "xmark", "textformat", "rotate.left", "rotate.right".
void drawPDFSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &color, qreal pointSize);

// A borderless button showing one symbol in a fixed frame; the whole frame
// takes clicks. Its text is the accessible name and the tooltip.
class PDFSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    PDFSymbolButton(const QString &symbol, const QString &text, QSize frame, qreal pointSize,
                    QWidget *parent = nullptr);

    QSize sizeHint() const override { return m_frame; }
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    QSize m_frame;
    qreal m_pointSize;
    bool m_hovered = false;
};

// A frameless line edit that reports Return and Escape and takes the
// keyboard whenever it is asked to (and when it first appears).
class FocusClaimingTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit FocusClaimingTextField(QWidget *parent = nullptr);

    // On the next turn of the event loop, unless it already has the keys.
    void claimFocus();

signals:
    void submitted();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

} // namespace tandro
