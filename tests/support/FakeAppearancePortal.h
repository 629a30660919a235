#pragma once

// A desktop portal's appearance settings on the session bus, for tests: it
// answers ReadOne (or, as older portals, only Read) for
// org.freedesktop.appearance color-scheme and sends the change signal.
#include "TandroKit/Foundation/DesktopColorScheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace tandro::test {

class FakeAppearancePortal final : public QDBusVirtualObject {
public:
    // `onlyRead`: the portal knows only the older Read method.
    explicit FakeAppearancePortal(uint scheme, bool onlyRead = false)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName())),
          m_service(QStringLiteral("com.quorvi.tandro.TestPortal.p%1").arg(QCoreApplication::applicationPid())),
          m_scheme(scheme), m_onlyRead(onlyRead)
    {
        m_bus.registerVirtualObject(QString::fromLatin1(DesktopColorScheme::portalPath), this);
        m_registered = m_bus.registerService(m_service);
    }
    ~FakeAppearancePortal() override
    {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(QString::fromLatin1(DesktopColorScheme::portalPath));
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    bool isRegistered() const { return m_registered; }
    const QString &service() const { return m_service; }
    int reads() const { return m_reads; }

    // Sets the value and tells the bus, as the portal does when the user
    // switches; `group` and `key` may name another setting.
    void change(uint scheme, const QString &group = QStringLiteral("org.freedesktop.appearance"),
                const QString &key = QStringLiteral("color-scheme"))
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            m_scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DesktopColorScheme::portalPath),
                                                         QString::fromLatin1(DesktopColorScheme::settingsInterface),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        m_bus.send(signal);
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String(DesktopColorScheme::settingsInterface))
            return false;
        const bool readOne = message.member() == QLatin1String("ReadOne") && !m_onlyRead;
        const bool read = message.member() == QLatin1String("Read");
        if (!readOne && !read) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
            return true;
        }
        ++m_reads;
        const QVariant value = QVariant::fromValue(m_scheme);
        // Read wraps the value once more than ReadOne does.
        const QVariant answer = readOne ? QVariant::fromValue(QDBusVariant(value))
                                        : QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))));
        connection.send(message.createReply(answer));
        return true;
    }

private:
    static QString connectionName()
    {
        static int count = 0;
        return QStringLiteral("fake-appearance-portal-%1").arg(++count);
    }

    QDBusConnection m_bus;
    QString m_service;
    uint m_scheme;
    bool m_onlyRead;
    bool m_registered = false;
    int m_reads = 0;
};

} // namespace tandro::test
