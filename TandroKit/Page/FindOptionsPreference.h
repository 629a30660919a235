#pragma once

#include <QObject>

#include <memory>

namespace tandro {

class UserDefaults;
template <typename Value> struct SettingKey;

// The find bar's switches, shared by every window and kept across restarts
// under "FindCaseSensitive", "FindWholeWord" and "FindUseRegex". The page
// reports changes ("findOptionsChanged") and starts each find bar from these
// values.
class FindOptionsPreference : public QObject {
    Q_OBJECT
public:
    // Reads the stored switches; every assignment writes its key.
    explicit FindOptionsPreference(UserDefaults &defaults, QObject *parent = nullptr);
    // Switches kept in memory only (previews, tests).
    explicit FindOptionsPreference(QObject *parent = nullptr);
    ~FindOptionsPreference() override;

    bool caseSensitive() const { return m_caseSensitive; }
    bool wholeWord() const { return m_wholeWord; }
    bool useRegex() const { return m_useRegex; }
    void setCaseSensitive(bool value);
    void setWholeWord(bool value);
    void setUseRegex(bool value);

signals:
    void changed(); // after any of the three switches changed

private:
    void assign(bool &field, bool value, const SettingKey<bool> &key);

    std::unique_ptr<UserDefaults> m_ownDefaults;
    UserDefaults *m_defaults;
    bool m_caseSensitive = false;
    bool m_wholeWord = false;
    bool m_useRegex = false;
};

} // namespace tandro
