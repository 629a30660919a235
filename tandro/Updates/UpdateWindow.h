#pragma once

#include "tandro/Updates/UpdateChecker.h"

#include <QWidget>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace tandro {

// The window of "Check for Updates…": what the check found, the release
// notes of a newer version, and the automatic-checks switch. It never
// offers to install: the user updates the way they installed.
class UpdateWindow final : public QWidget {
    Q_OBJECT

public:
    explicit UpdateWindow(bool automaticChecks, QWidget *parent = nullptr);

    void showChecking();
    void showResult(const UpdateCheckResult &result, const QString &currentVersion);

    QString headline() const;
    QString detail() const;

signals:
    void automaticChecksChanged(bool on);

private:
    // The buttons the present state offers. A button the state does not
    // offer is taken out of the box, not hidden in it: the box lays out and
    // shows its buttons again on a change of style (light to dark).
    void rebuildButtons();

    QLabel *m_headline = nullptr;
    QLabel *m_detail = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_releaseNotes = nullptr;
    QCheckBox *m_automatic = nullptr;
    QUrl m_notesURL;
};

} // namespace tandro
