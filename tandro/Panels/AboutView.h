#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace tandro {

// The about panel: the banner, the application's icon, the product's name
// linking to its site, the version, and the maker's notice with a link to
// its page. The texts can be selected and copied. A missing or unreadable
// banner leaves its area empty.
class AboutView final : public QWidget {
    Q_OBJECT

public:
    // `bannerPath` empty or unreadable: an empty banner area.
    explicit AboutView(const QString &bannerPath = defaultBannerPath(), QWidget *parent = nullptr);

    static QString defaultBannerPath();

    const QPixmap &banner() const { return m_banner; }
    QString versionText() const { return m_versionText; }

    // The application's icon at `side` pixels: the desktop theme's entry,
    // else the same picture drawn here.
    static QPixmap applicationIcon(int side);

private:
    QPixmap m_banner;
    QString m_versionText;
};

} // namespace tandro
