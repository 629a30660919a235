#pragma once

#include <QString>

namespace tandro::test {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// Runs a shell-free command (program + arguments) and fails the current test
// when it exits non-zero. Returns its standard output.
QString runCommand(const QString &program, const QStringList &arguments, const QString &workingDirectory = {});

} // namespace tandro::test
