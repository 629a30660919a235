#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace tandro {

// The desktop's light or dark preference, in the order the portal numbers it.
enum class ColorSchemePreference { noPreference, dark, light };

// The preference as the XDG desktop portal keeps it (`color-scheme` in
// `org.freedesktop.appearance`), read over the session bus and followed
// through the portal's change signal: GNOME and KDE keep their dark setting
// there, and Qt 6.4 does not read it. Main thread only.
class DesktopColorScheme final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char *portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *settingsInterface = "org.freedesktop.portal.Settings";

    // `service` names the portal (tests give one of their own).
    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                                const QString &service = QString::fromLatin1(portalService), QObject *parent = nullptr);

    // None until a portal answered, and while none does.
    std::optional<ColorSchemePreference> preference() const { return m_preference; }

    // Asks the portal and waits up to `msecs` for its answer: at start, before
    // the first window and page take their colours. A portal that is not
    // there answers at once with an error.
    void readBlocking(int msecs);
    // Asks without waiting and follows the portal's change signal from now on.
    void follow();

    // The portal's value: a number, possibly wrapped in variants (the older
    // Read method wraps it twice); values the portal does not define count as
    // no preference, anything else as no answer.
    static std::optional<ColorSchemePreference> fromPortalValue(const QVariant &value);

signals:
    void preferenceChanged();

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QDBusMessage readCall(const char *method) const;
    void readAsync(const char *method);
    void apply(std::optional<ColorSchemePreference> preference);

    QDBusConnection m_bus;
    QString m_service;
    std::optional<ColorSchemePreference> m_preference;
    bool m_following = false;
    // Raised by every change signal: an answer to an earlier question is
    // older than the change and is dropped.
    quint64 m_changes = 0;
};

} // namespace tandro
