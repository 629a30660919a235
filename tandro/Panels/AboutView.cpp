/*
 * Builds a panel with a scalable banner above a centred row of icon and texts. The constructor
 * loads the banner and reads the version first, because the widgets below are made from those two
 * members. The icon comes from the desktop theme or, failing that, is painted by hand. Links in
 * the texts do not open by themselves: their label passes a click on to the desktop services.
 */
#include "tandro/Panels/AboutView.h"

#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/AppLinks.h"
#include "TandroKit/Foundation/Strings.h"
#include "TandroKit/Foundation/TandroKitResources.h"
#include "tandro/Desktop/DesktopServices.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tandro {

namespace {

// The banner scaled to fit, its corners rounded, on a slightly raised card.
class BannerView final : public QWidget {
public:
    BannerView(const QPixmap &banner, QWidget *parent) : QWidget(parent), m_banner(banner)
    {
        setMinimumHeight(80);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {440, 180}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor card = palette().color(QPalette::WindowText);
        card.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(card);
        // The card is drawn before the check for a banner, so a missing one still leaves a visible
        // empty card.
        painter.drawRoundedRect(rect(), 10, 10);
        if (m_banner.isNull())
            return;
        const QRect inner = rect().adjusted(12, 12, -12, -12);
        // Fits the banner inside the 12 pixel margin without distorting it. At 440 by 180 the
        // inner area is 416 by 156, so an 800 by 400 banner becomes 312 by 156, with about 52
        // pixels free on either side.
        QSize size = m_banner.size().scaled(inner.size(), Qt::KeepAspectRatio);
        const QRect target(inner.center() - QPoint(size.width() / 2, size.height() / 2), size);
        // A pixmap is drawn with square corners, so the rounding has to come from a clip.
        QPainterPath clip;
        clip.addRoundedRect(target, 8, 8);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_banner);
    }

private:
    QPixmap m_banner;
};

// The installed icon's picture: a page with a folded corner holding a small
// diagram over lines of text.
QPixmap drawnIcon(int side)
{
    QPixmap pixmap(side, side);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 128 by 128 grid. For a side of 64 the scale is 0.5, so the
    // point (28, 10) lands on (14, 5) and a pen of 3 draws 1.5 wide.
    painter.scale(side / 128.0, side / 128.0);
    // The outline runs clockwise from the top left. The top right corner is cut from (78, 10) to
    // (104, 36); the other three are rounded over 6 units.
    QPainterPath page;
    page.moveTo(28, 10);
    page.lineTo(78, 10);
    page.lineTo(104, 36);
    page.lineTo(104, 114);
    page.quadTo(104, 120, 98, 120);
    page.lineTo(28, 120);
    page.quadTo(22, 120, 22, 114);
    page.lineTo(22, 16);
    page.quadTo(22, 10, 28, 10);
    QLinearGradient fill(0, 10, 0, 120);
    fill.setColorAt(0, QColor(0xff, 0xff, 0xff));
    fill.setColorAt(1, QColor(0xe8, 0xed, 0xf3));
    painter.setPen(QPen(QColor(0x5b, 0x6b, 0x7d), 3));
    painter.setBrush(fill);
    painter.drawPath(page);
    painter.setBrush(QColor(0xd3, 0xdb, 0xe5));
    // This triangle fills the cut corner and shares its slanted edge with the outline.
    painter.drawPolygon(QPolygonF({QPointF(78, 10), QPointF(78, 36), QPointF(104, 36)}));
    painter.setPen(QPen(QColor(0x2f, 0x7d, 0xd1), 3));
    // The connectors come before the boxes, so the upper box, reaching down to y 42, covers the
    // start of the stem at y 40. The two branches end at x 48 and 78, the middles of the lower
    // boxes.
    painter.drawLine(58, 40, 58, 50);
    painter.drawLine(48, 50, 78, 50);
    painter.drawLine(48, 50, 48, 60);
    painter.drawLine(78, 50, 78, 60);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x7d, 0xd1));
    painter.drawRoundedRect(QRectF(48, 30, 20, 12), 3, 3);
    painter.setBrush(QColor(0x36, 0xa3, 0x7a));
    painter.drawRoundedRect(QRectF(39, 60, 18, 12), 3, 3);
    painter.setBrush(QColor(0xe3, 0x9b, 0x2d));
    painter.drawRoundedRect(QRectF(69, 60, 18, 12), 3, 3);
    painter.setPen(QPen(QColor(0x8a, 0x97, 0xa6), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(34, 86, 90, 86);
    painter.drawLine(34, 96, 78, 96);
    painter.drawLine(34, 106, 84, 106);
    return pixmap;
}

// The text is read as rich text, so callers must escape whatever they insert into it.
QLabel *selectableLabel(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // While the label opens links itself it does not emit linkActivated, and the handler below
    // would not run.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString &link) { Desktop::openWebAddress(QUrl(link)); });
    return label;
}

} // namespace

QPixmap AboutView::applicationIcon(int side)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(AppBundle::identifier));
    // A theme without an entry of this name gives a null icon.
    if (!themed.isNull())
        return themed.pixmap(side, side);
    return drawnIcon(side);
}

QString AboutView::defaultBannerPath()
{
    return TandroKitResources::path(QStringLiteral("AboutOGP"), QStringLiteral("png"));
}

AboutView::AboutView(const QString &bannerPath, QWidget *parent) : QWidget(parent)
{
    // A failed load leaves the pixmap null, the same state as an empty path, so nothing else needs
    // to tell the two apart.
    if (!bannerPath.isEmpty())
        m_banner.load(bannerPath);
    m_versionText = AppVersion::currentWithBuild();

    setMinimumSize(360, 260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    // Only the banner has a stretch factor, so it takes the extra height when the panel grows.
    layout->addWidget(new BannerView(m_banner, this), 1);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    auto *icon = new QLabel(this);
    // Asks for device pixels: at a ratio of 2 the icon is made 128 pixels wide and then scaled
    // into the 64 pixel label, which keeps it sharp.
    icon->setPixmap(applicationIcon(64 * devicePixelRatio()));
    icon->setFixedSize(64, 64);
    icon->setScaledContents(true);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QFont headline = font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.25);
    // Both values go into a single arg() call, so a percent sign followed by a digit in the first
    // is not taken for a placeholder when the second is inserted.
    auto *name = selectableLabel(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(AppLinks::homepage().toString().toHtmlEscaped(), localized("app.name").toHtmlEscaped()),
        this);
    name->setFont(headline);
    texts->addWidget(name);
    auto *version = new QLabel(m_versionText, this);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette secondary = version->palette();
    QColor dim = secondary.color(QPalette::WindowText);
    dim.setAlphaF(0.65);
    secondary.setColor(QPalette::WindowText, dim);
    version->setPalette(secondary);
    texts->addWidget(version);
    QFont footnote = font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    auto *notice = selectableLabel(QStringLiteral("%1 <a href=\"%2\">%3</a>")
                                       .arg(localized("about.copyright").toHtmlEscaped(),
                                            AppLinks::company().toString().toHtmlEscaped(),
                                            localized("about.companyName").toHtmlEscaped()),
                                   this);
    notice->setFont(footnote);
    texts->addWidget(notice);
    row->addLayout(texts);
    // Together with the stretch at the row's start this centres the icon and the texts.
    row->addStretch();
    layout->addLayout(row);
}

} // namespace tandro
