/*
 * Reads the desktop's colour preference from the portal over D-Bus and keeps the last one it gave.
 * A blocking read, an asynchronous read and the change signal all turn their value into a
 * preference with fromPortalValue and end in apply, which stores it and emits preferenceChanged
 * only when it differs. Both reads try the newer portal method first and fall back to the older
 * one. A counter of change signals keeps a late answer from overwriting a newer change.
 */
#include "TandroKit/Foundation/DesktopColorScheme.h"

#include "TandroKit/Foundation/Logging.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tandro {

namespace {
constexpr const char *appearanceGroup = "org.freedesktop.appearance";
constexpr const char *colorSchemeKey = "color-scheme";

// An error reply or one without arguments gives none, and the callers then leave the stored
// preference as it was.
std::optional<ColorSchemePreference> preferenceOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return DesktopColorScheme::fromPortalValue(reply.arguments().constFirst());
}

// Only these two errors show that the portal lacks the method, so only they justify a second call.
// Others, such as a timeout or a missing service, would not be cured by the older method.
bool isUnknownMethod(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod) ||
            reply.errorName() == QDBusError::errorString(QDBusError::UnknownInterface));
}
} // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, const QString &service, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(service)
{}

std::optional<ColorSchemePreference> DesktopColorScheme::fromPortalValue(const QVariant &value)
{
    QVariant unwrapped = value;
    // The bound ends the loop on oddly nested input; a value still wrapped after four rounds is no
    // number and falls to the default case below.
    for (int depth = 0; depth < 4 && unwrapped.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    // The type is checked before the conversion because QVariant would also turn a text such as
    // "1" into a number, and that must not count as an answer.
    switch (unwrapped.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        break;
    default:
        return std::nullopt;
    }
    const qlonglong number = unwrapped.toLongLong();
    switch (number) {
    case 1:
        return ColorSchemePreference::dark;
    case 2:
        return ColorSchemePreference::light;
    default: // 0, and values the portal may define later
        return ColorSchemePreference::noPreference;
    }
}

QDBusMessage DesktopColorScheme::readCall(const char *method) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, QString::fromLatin1(portalPath),
                                       QString::fromLatin1(settingsInterface), QString::fromLatin1(method));
    call << QString::fromLatin1(appearanceGroup) << QString::fromLatin1(colorSchemeKey);
    return call;
}

void DesktopColorScheme::readBlocking(int msecs)
{
    if (!m_bus.isConnected())
        return;
    // ReadOne is the portal's current method; older portals have only Read.
    QDBusMessage reply = m_bus.call(readCall("ReadOne"), QDBus::Block, msecs);
    if (isUnknownMethod(reply))
        reply = m_bus.call(readCall("Read"), QDBus::Block, msecs);
    if (const std::optional<ColorSchemePreference> answer = preferenceOf(reply))
        apply(answer);
}

void DesktopColorScheme::follow()
{
    if (m_following || !m_bus.isConnected())
        return;
    // Set before connecting, so a second call never subscribes twice. It stays set when the
    // subscription fails; the read below is still made.
    m_following = true;
    // The slot's argument type is looked up by its name: it must be known.
    qRegisterMetaType<QDBusVariant>();
    const bool ok =
        m_bus.connect(m_service, QString::fromLatin1(portalPath), QString::fromLatin1(settingsInterface),
                      QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    if (!ok)
        qCWarning(lcApp, "cannot follow the desktop portal's appearance: %s", qPrintable(m_bus.lastError().message()));
    // Asked only after subscribing: a change between an earlier read and the subscription would go
    // unnoticed.
    readAsync("ReadOne");
}

void DesktopColorScheme::readAsync(const char *method)
{
    // The count when the question is sent. If it is 0 here and a signal raises it to 1 before the
    // reply, the two differ and the reply is dropped.
    const quint64 changes = m_changes;
    // Allows one fallback only: when the older method is unknown too, its error reply simply gives
    // no preference.
    const bool first = qstrcmp(method, "ReadOne") == 0;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(readCall(method)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, changes, first] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (first && isUnknownMethod(reply)) {
            // The second question takes a fresh count, so a change that came during the first one
            // does not discard its answer.
            readAsync("Read");
            return;
        }
        if (changes != m_changes)
            return; // a change arrived meanwhile and is newer than this answer
        if (const std::optional<ColorSchemePreference> answer = preferenceOf(reply))
            apply(answer);
    });
}

void DesktopColorScheme::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != QLatin1String(appearanceGroup) || key != QLatin1String(colorSchemeKey))
        return;
    // Counted before the value is examined, so even a change that cannot be read makes pending
    // answers out of date.
    ++m_changes;
    if (const std::optional<ColorSchemePreference> answer = fromPortalValue(value.variant()))
        apply(answer);
}

void DesktopColorScheme::apply(std::optional<ColorSchemePreference> preference)
{
    if (preference == m_preference)
        return;
    // Stored before the signal, so that a receiver calling preference() sees the new value.
    m_preference = preference;
    emit preferenceChanged();
}

} // namespace tandro
