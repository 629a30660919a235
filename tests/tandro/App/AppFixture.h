#pragma once

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/App/AppDelegate.h"
#include "tandro/App/DocumentOpener.h"
#include "tandro/Windows/TabGroupWindow.h"
#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"
#include "tandro/Windows/ViewerWindowManager.h"
#include "tests/support/InMemoryServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tandro::test {

// Closes every missing-file alert (or other message box) as it comes up, the
// way a person dismisses it, and keeps what each one said.
class AlertDismisser {
public:
    AlertDismisser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(top);
                if (box && box->isVisible()) {
                    alerts.append(box->informativeText());
                    box->reject();
                }
            }
        });
        m_timer.start();
    }
    QStringList alerts;

private:
    QTimer m_timer;
};

// The application's delegate over stores in memory, without the desktop's
// recent list.
class AppFixture : public ::testing::Test, protected InMemoryServices {
protected:
    ~AppFixture() override { endDelegate(); }

    // The tab windows and alerts gone without a quit, then the delegate.
    void endDelegate()
    {
        // Gathered first: a tab window takes its menus (top-level popups) along.
        QList<QPointer<QWidget>> windows;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<TabGroupWindow *>(top) || qobject_cast<QMessageBox *>(top))
                windows.append(top);
        }
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A file in the test's folder (symlinks resolved), with some text.
    QString write(const QString &name, const QByteArray &text = "# Text\n")
    {
        const QString path = QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    ViewerWindowManager &windows() { return delegate->windowManager(); }
    DocumentOpener &opener() { return delegate->documentOpener(); }

    // Waits for the opener to finish what it was asked.
    bool opened(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return opener().isIdle(); }, timeoutMs);
    }

    // The tab windows shown, each as the titles of its tabs.
    QList<QStringList> tabWindows() const
    {
        QList<QStringList> result;
        for (TabGroupWindow *group : TabGroupWindow::orderedWindows()) {
            if (!group->isVisible())
                continue;
            QStringList titles;
            for (ViewerDocumentWindow *window : group->windows())
                titles.append(window->windowTitle());
            result.append(titles);
        }
        return result;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(*defaults, nullptr, git);
};

} // namespace tandro::test
