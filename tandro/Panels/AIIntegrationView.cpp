/*
 * Loads a text file once, at construction, and shows it in a scrolling panel with a button that
 * copies it. The outcome of the load decides both what the lower box shows and whether the button
 * works. A copy switches the button to its confirmation and starts a single-shot timer, whose
 * timeout switches it back.
 */
#include "tandro/Panels/AIIntegrationView.h"

#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/TandroKitResources.h"
#include "tandro/Desktop/DesktopServices.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringDecoder>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tandro {

namespace {

// The widget's own text colour at 70 percent opacity, so it follows a light or a dark palette.
QColor secondaryText(const QWidget *widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.7);
    return color;
}

// A selectable text on a faint rounded box.
QLabel *boxedLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps any markup in the shown string literal instead of having it rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The box is the text colour at 7 percent, which tints a light background darker and a dark
    // one lighter.
    QColor box = parent->palette().color(QPalette::WindowText);
    box.setAlphaF(0.07);
    const QColor textColor = secondaryText(parent);
    label->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); color: rgba(%5,%6,%7,%8);"
                                        " border-radius: 6px; padding: 8px; }")
                             .arg(box.red())
                             .arg(box.green())
                             .arg(box.blue())
                             .arg(box.alphaF())
                             .arg(textColor.red())
                             .arg(textColor.green())
                             .arg(textColor.blue())
                             .arg(textColor.alphaF()));
    return label;
}

} // namespace

QString AIIntegrationView::defaultSkillPath()
{
    return TandroKitResources::path(QStringLiteral("tandro-review-skill"), QStringLiteral("md"));
}

AIIntegrationView::AIIntegrationView(const QString &skillPath, QWidget *parent) : QScrollArea(parent)
{
    QFile file(skillPath);
    if (!skillPath.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // The decoder does its work when the result becomes a QString, so hasError() has to be
        // asked after that conversion. Text that is not valid UTF-8 is rejected as a whole, the
        // same as a file that cannot be opened.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(file.readAll());
        if (!decoder.hasError()) {
            m_skill = text.trimmed();
            m_available = true;
        }
    }
    // From here on m_skill holds either the guide or the failure text, and only m_available tells
    // them apart.
    if (!m_available)
        m_skill = localized("aiIntegration.loadFailed");

    // Its minimum size is its window's: windowSpec(HostedPanel::aiIntegration).
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With a resizable content widget its width follows the viewport, so long lines wrap instead
    // of scrolling sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto *detail = new QLabel(localized("aiIntegration.detail"), content);
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette secondary = detail->palette();
    secondary.setColor(QPalette::WindowText, secondaryText(this));
    detail->setPalette(secondary);
    layout->addWidget(detail);

    QFont callout = font();
    callout.setPointSizeF(callout.pointSizeF() * 0.92);
    layout->addWidget(boxedLabel(localized("aiIntegration.cliRequired"), callout, content));

    auto *row = new QHBoxLayout;
    row->addStretch();
    m_copyButton = new QToolButton(content);
    m_copyButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copyButton->setAutoRaise(false);
    m_copyButton->setToolTip(localized("aiIntegration.copySkill.help"));
    m_copyButton->setEnabled(m_available);
    connect(m_copyButton, &QToolButton::clicked, this, &AIIntegrationView::copySkillToClipboard);
    row->addWidget(m_copyButton);
    layout->addLayout(row);

    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Matches the size of the box above, 92 percent of the panel's font, in the system's
    // fixed-width family.
    code.setPointSizeF(callout.pointSizeF());
    layout->addWidget(boxedLabel(m_skill, code, content));
    layout->addStretch();
    // The scroll area takes ownership of the content here, once the layout is filled.
    setWidget(content);

    m_reset.setSingleShot(true);
    m_reset.setTimerType(Qt::PreciseTimer);
    m_reset.setInterval(confirmationMs);
    connect(&m_reset, &QTimer::timeout, this, [this] { setDidCopy(false); });
    // Gives the button its first text and icon, so it must run after the button exists.
    setDidCopy(false);
}

void AIIntegrationView::copySkillToClipboard()
{
    // Guards direct calls as well as the disabled button, so the failure text never reaches the
    // clipboard.
    if (!m_available)
        return;
    Desktop::copyText(m_skill);
    // With copies at 0 and 1500 ms the confirmation ends at 3500 ms, since start() on a running
    // timer begins the interval anew.
    setDidCopy(true);
    // Each copy restarts the confirmation.
    m_reset.start();
}

void AIIntegrationView::setDidCopy(bool didCopy)
{
    // The flag, text, accessible name and icon change together here, so a screen reader is told
    // the same state as the button shows.
    m_didCopy = didCopy;
    const QString text = localized(didCopy ? "aiIntegration.copySkill.done" : "aiIntegration.copySkill");
    m_copyButton->setText(text);
    m_copyButton->setAccessibleName(text);
    m_copyButton->setIcon(style()->standardIcon(didCopy ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon));
}

} // namespace tandro
