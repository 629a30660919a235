#pragma once

#include "TandroKit/Page/ViewerDiffBridge.h"

#include <QObject>

namespace tandro {

class UserDefaults;

// The application's diff layout (inline or side by side), kept under
// "SourceDiffLayout". Every assignment writes the key; observers hear only
// real changes.
class DiffDisplayPreference : public QObject {
    Q_OBJECT

public:
    explicit DiffDisplayPreference(UserDefaults &defaults, QObject *parent = nullptr);

    ViewerDiffBridge::Layout layout() const { return m_layout; }
    void setLayout(ViewerDiffBridge::Layout layout);

signals:
    void layoutChanged();

private:
    UserDefaults &m_defaults;
    ViewerDiffBridge::Layout m_layout;
};

} // namespace tandro
