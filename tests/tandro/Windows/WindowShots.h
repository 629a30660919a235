/*
 * Saves PNG pictures of a widget into the folder named by an environment variable, and does
 * nothing when that variable is unset or empty. The light-and-dark helper runs the single-shot one
 * twice, swapping the application-wide palette in between and putting it back afterwards.
 */
#pragma once

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QPalette>
#include <QString>
#include <QTest>
#include <QWidget>

// Pictures of windows for looking at, taken only when TANDRO_WINDOWS_SHOTS
// names a folder.
namespace tandro::test {

inline void shootWindow(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TANDRO_WINDOWS_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Keeps the event loop running for 1.5 seconds, so pending layout, painting and palette
    // changes can land before the grab.
    QTest::qWait(1500);
    // The name goes into the path as given, so a repeated name replaces the earlier picture.
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A whole dark palette, as a dark desktop theme gives one.
inline QPalette darkWindowPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(40, 40, 40));
    dark.setColor(QPalette::AlternateBase, QColor(47, 47, 51));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    dark.setColor(QPalette::Light, QColor(80, 80, 80));
    dark.setColor(QPalette::Midlight, QColor(62, 62, 62));
    dark.setColor(QPalette::Mid, QColor(70, 70, 70));
    dark.setColor(QPalette::Dark, QColor(20, 20, 20));
    dark.setColor(QPalette::Shadow, QColor(0, 0, 0));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
    dark.setColor(QPalette::PlaceholderText, QColor(154, 154, 160));
    dark.setColor(QPalette::ToolTipBase, QColor(53, 53, 57));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    // These must follow the calls without a group, which set a role for every group and would
    // overwrite the disabled greys.
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    return dark;
}

// Light, then under the dark palette.
inline void shootWindowLightAndDark(QWidget &widget, const QString &name)
{
    // Checked here too, so an ordinary run never touches the palette.
    if (qEnvironmentVariable("TANDRO_WINDOWS_SHOTS").isEmpty())
        return;
    // A name of "main" gives main-light.png, then main-dark.png.
    shootWindow(widget, name + QStringLiteral("-light"));
    // Kept as a copy, since the palette is shared by every widget in the process and must be
    // restored for later tests.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkWindowPalette());
    shootWindow(widget, name + QStringLiteral("-dark"));
    QApplication::setPalette(light);
}

} // namespace tandro::test
