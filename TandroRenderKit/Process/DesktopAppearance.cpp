/*
 * Moves the application between the style's own palette and a dark one made here. Construction and
 * each preferenceChanged signal lead to apply, which asks prefersDark and changes something only
 * when the answer and m_switched disagree. That flag also keeps prefersDark from mistaking the
 * palette made here for the style's own. Under Fusion, going dark also installs a proxy style that
 * frames check boxes and radio buttons.
 */
#include "TandroRenderKit/Process/DesktopAppearance.h"

#include "TandroRenderKit/Process/WebEngineProcess.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace tandro {

namespace {
// QPointer clears itself when the instance is destroyed, so shared then gives null and a later
// instance can take the place.
QPointer<DesktopAppearance> &sharedInstance()
{
    static QPointer<DesktopAppearance> instance;
    return instance;
}

// Draws the base style's indicators, then, on a dark palette, frames them
// again in a mid tone of the text colour, along the base style's own edge.
class VisibleIndicatorStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox;
        // Tested at each paint because apply leaves this style installed when the light palette
        // returns; the base drawing then stands alone. The dark window colour 0x2b has lightness
        // 43 and gets the frame.
        if ((!box && element != PE_IndicatorRadioButton) || option->palette.color(QPalette::Window).lightness() >= 128)
            return;
        QColor frame = option->palette.color(QPalette::Text);
        // The frame is translucent, and fainter on a disabled control.
        frame.setAlphaF(option->state.testFlag(State_Enabled) ? 0.55 : 0.3);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(frame, 1));
        painter->setBrush(Qt::NoBrush);
        const QRect rect = option->rect;
        if (box) {
            // Half a pixel inwards puts the 1-pixel pen on pixel centres: a box 14 wide at 0 is
            // outlined from 0.5 to 13.5.
            painter->drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            const QPointF center = rect.center() + QPoint(1, 1);
            // An even width is raised by one first. For a width of 14, QRect::center rounds down
            // to 6, the added point makes it 7, and the radius is 15 / 2 - 1 = 6.5, so the circle
            // runs from 0.5 to 13.5.
            const qreal radius = (rect.width() + (rect.width() + 1) % 2) / 2.0 - 1;
            painter->drawEllipse(center, radius, radius);
        }
        painter->restore();
    }
};

} // namespace

QStyle *DesktopAppearance::withVisibleIndicators(QStyle *base)
{
    return new VisibleIndicatorStyle(base);
}

DesktopAppearance::DesktopAppearance(std::unique_ptr<DesktopColorScheme> scheme, QObject *parent)
    : QObject(parent), m_scheme(std::move(scheme))
{
    // The first living instance stays the shared one; a second does not replace it.
    if (!sharedInstance())
        sharedInstance() = this;
    connect(m_scheme.get(), &DesktopColorScheme::preferenceChanged, this, &DesktopAppearance::apply);
    apply();
}

DesktopAppearance *DesktopAppearance::shared()
{
    return sharedInstance();
}

bool DesktopAppearance::prefersDark() const
{
    // No answer counts as no preference. If that comes while our dark palette is on, the result is
    // false and apply gives the style's palette back.
    switch (m_scheme->preference().value_or(ColorSchemePreference::noPreference)) {
    case ColorSchemePreference::dark:
        return true;
    case ColorSchemePreference::light:
        return false;
    case ColorSchemePreference::noPreference:
        break;
    }
    // No preference: the style's own palette decides (ours is only ever
    // made over a light one).
    return !m_switched && isDarkPalette(QGuiApplication::palette());
}

void DesktopAppearance::apply()
{
    const bool dark = prefersDark();
    // A style that is already dark is left alone and m_switched stays false, so the other branch
    // never resets a palette that was not made here.
    if (dark && !m_switched && !isDarkPalette(QGuiApplication::palette())) {
        // Set before the palette changes, so whoever reacts to the change already sees
        // switchedToDark as true.
        m_switched = true;
        QApplication::setPalette(darkPalette(QGuiApplication::palette()));
        // The style keeps its look; only its indicators need a frame.
        if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0)
            QApplication::setStyle(withVisibleIndicators(QStyleFactory::create(QStringLiteral("fusion"))));
    } else if (!dark && m_switched) {
        m_switched = false;
        // An empty palette gives the style's and the platform's own back.
        QApplication::setPalette(QPalette());
    }
}

QPalette DesktopAppearance::darkPalette(const QPalette &light)
{
    QPalette dark;
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor button(0x35, 0x35, 0x35);
    const QColor disabledText(0x80, 0x80, 0x80);
    // The accent is the only colour read from the light palette. Qt's scales end at 255: a plain
    // grey has saturation 0 and is replaced, while (0x30, 0x8c, 0xc6), with saturation about 155
    // and lightness 123, is kept.
    QColor accent = light.color(QPalette::Active, QPalette::Highlight);
    // A pale or grey selection colour is lost on a dark base: take a blue one.
    if (accent.hslSaturation() < 60 || accent.lightness() > 200)
        accent = QColor(0x2f, 0x6f, 0xce);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        // Disabled fields take the window colour, so they do not stand out as editable.
        dark.setColor(group, QPalette::Base, disabled ? window : base);
        dark.setColor(group, QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
        dark.setColor(group, QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
        dark.setColor(group, QPalette::Text, disabled ? disabledText : text);
        dark.setColor(group, QPalette::Button, button);
        dark.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        dark.setColor(group, QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
        dark.setColor(group, QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
        dark.setColor(group, QPalette::Midlight, QColor(0x3e, 0x3e, 0x3e));
        dark.setColor(group, QPalette::Mid, QColor(0x25, 0x25, 0x25));
        dark.setColor(group, QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
        dark.setColor(group, QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
        dark.setColor(group, QPalette::Highlight, disabled ? QColor(0x4a, 0x4a, 0x4a) : accent);
        dark.setColor(group, QPalette::HighlightedText, disabled ? disabledText : QColor(Qt::white));
        dark.setColor(group, QPalette::Link, QColor(0x58, 0xa6, 0xff));
        dark.setColor(group, QPalette::LinkVisited, QColor(0xa3, 0x71, 0xf7));
    }
    return dark;
}

} // namespace tandro
