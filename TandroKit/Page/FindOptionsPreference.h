#pragma once

#include <QObject>

namespace tandro {

// The find bar's switches, shared by every window. The page reports changes
// ("findOptionsChanged") and starts each find bar from these values.
class FindOptionsPreference : public QObject {
    Q_OBJECT
public:
    explicit FindOptionsPreference(QObject *parent = nullptr);

    bool caseSensitive() const { return m_caseSensitive; }
    bool wholeWord() const { return m_wholeWord; }
    bool useRegex() const { return m_useRegex; }
    void setCaseSensitive(bool value);
    void setWholeWord(bool value);
    void setUseRegex(bool value);

signals:
    void changed(); // after any of the three switches changed

private:
    bool m_caseSensitive = false;
    bool m_wholeWord = false;
    bool m_useRegex = false;
};

} // namespace tandro
