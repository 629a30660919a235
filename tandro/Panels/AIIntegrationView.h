#pragma once

#include <QScrollArea>
#include <QTimer>

class QLabel;
class QToolButton;

namespace tandro {

// A guide for coding agents on asking their user to look at files with the
// command-line tool, with a button that copies it. The button confirms each
// copy for two seconds after the last one. Without the guide the panel says
// so and nothing can be copied.
class AIIntegrationView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int confirmationMs = 2000;

    // `skillPath` empty: the guide could not be found.
    explicit AIIntegrationView(const QString &skillPath = defaultSkillPath(), QWidget *parent = nullptr);

    static QString defaultSkillPath();

    QString exampleSkill() const { return m_skill; }
    bool isSkillAvailable() const { return m_available; }
    bool didCopy() const { return m_didCopy; }
    QToolButton *copyButton() const { return m_copyButton; }

    void copySkillToClipboard();

private:
    void setDidCopy(bool didCopy);

    QString m_skill;
    bool m_available = false;
    bool m_didCopy = false;
    QToolButton *m_copyButton = nullptr;
    QTimer m_reset;
};

} // namespace tandro
