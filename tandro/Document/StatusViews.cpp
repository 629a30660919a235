/*
 * Builds the two centred message views that stand in for a document, and picks the canvas colour
 * behind it. The view for a file that cannot be shown lays out its labels once in the constructor;
 * its show() overloads then only fill or hide them, the one taking a reason turning it into text
 * for the other. The loading view is fixed after construction.
 */
#include "tandro/Document/StatusViews.h"

#include "TandroKit/Files/FileNameDisplay.h"
#include "TandroKit/Foundation/Strings.h"
#include "tandro/Desktop/DesktopServices.h"
#include "tandro/Desktop/ShownName.h"

#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tandro {

namespace {
constexpr int kSpacing = 12;
constexpr int kIconSize = 64;
constexpr int kIndicatorWidth = 160;

// The secondary text style: a smaller font in the placeholder colour.
void makeSecondary(QLabel *label)
{
    // The size is relative to the label's own font, so 10 points become 9.2. The colour is set as
    // a palette role, not a fixed value, so it follows palette changes.
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
}
} // namespace

UnsupportedFileView::UnsupportedFileView(QWidget *parent)
    : QWidget(parent), m_icon(new QLabel), m_name(new QLabel), m_message(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(kSpacing);
    // This stretch and the one at the end share the spare height equally, which keeps the group
    // vertically centred.
    column->addStretch();
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_name, 0, Qt::AlignHCenter);
    column->addWidget(m_message); // the full width, so a long reason wraps
    column->addStretch();
    // The fixed square keeps the layout steady when the icon's pixmap comes out smaller than asked
    // for, as QIcon never scales one up; the alignment then centres it.
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setAlignment(Qt::AlignCenter);
    QFont headline = m_name->font();
    headline.setBold(true);
    m_name->setFont(headline);
    // A file's name may look like markup.
    m_name->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    makeSecondary(m_message);
    // Opaque on the document's canvas: it also stands over a PDF view that
    // could not show its pages.
    setAutoFillBackground(true);
}

void UnsupportedFileView::show(const std::optional<QString> &filePath, RejectReason reason,
                               std::optional<RejectDetail> detail)
{
    show(filePath, localizedMessage(reason, detail));
}

void UnsupportedFileView::show(const std::optional<QString> &filePath, const QString &message)
{
    // Without a path the icon and name are hidden, not cleared, so their old contents remain.
    // nameText() therefore checks visibility before it answers.
    m_icon->setVisible(filePath.has_value());
    m_name->setVisible(filePath.has_value());
    if (filePath) {
        // The type judged by the content too: the view stands in for this one file.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(*filePath);
        m_icon->setPixmap(Desktop::mimeTypeIcon(type).pixmap(kIconSize, kIconSize));
        const QString name = displayedFileName(QFileInfo(*filePath).fileName());
        // Cutting in the middle keeps both the start of the name and its extension. The limit is
        // the view's width less 40, but at least 200: a width of 500 allows 460 pixels, while a
        // width of 100, possible before the first layout, still allows 200.
        m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(width() - 40, 200)));
        m_name->setToolTip(ShownName::toolTip(name));
        // The label may hold the shortened text, so the whole name is kept apart for nameText().
        m_shownName = name;
    }
    m_message->setText(message);
}

QString UnsupportedFileView::nameText() const
{
    // isVisibleTo() asks whether the label would show if this view did, so the answer is right
    // even while the view itself or its window is hidden.
    return m_name->isVisibleTo(this) ? m_shownName : QString();
}

QString UnsupportedFileView::messageText() const
{
    return m_message->text();
}

LoadingIndicatorView::LoadingIndicatorView(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(kSpacing);
    column->addStretch();
    auto *spinner = new QProgressBar;
    spinner->setRange(0, 0); // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedWidth(kIndicatorWidth);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *text = new QLabel(localized("viewer.loading"));
    makeSecondary(text);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
}

QColor ViewerTheme::canvas(const QPalette &palette)
{
    // The window colour's lightness runs from 0 to 255 and is split in the middle: 127 counts as
    // dark, 128 as light.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(30, 30, 30) : QColor(Qt::white);
}

} // namespace tandro
