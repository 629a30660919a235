#pragma once

#include <QObject>

namespace tandro {

class UserDefaults;

// One window's line-number switch. Built from "ShowLineNumbers"; every
// assignment writes the key back, except an override for this window only.
class ShowLineNumbersSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)

public:
    explicit ShowLineNumbersSetting(UserDefaults &defaults, QObject *parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    // Writes "ShowLineNumbers" even when the value does not change; notifies
    // only when it does.
    void setEnabled(bool enabled);
    // Shows `enabled` in this window and leaves the stored preference alone.
    void applyOverride(bool enabled);

signals:
    void isEnabledChanged();

private:
    UserDefaults &m_defaults;
    bool m_suppressPersistence = false;
    bool m_isEnabled = false;
};

} // namespace tandro
