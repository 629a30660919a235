/*
 * Runs page scripts outside a browser by handing them to a node process and reading back what they
 * called. recordPageCalls writes the scripts to a temporary JSON file, and runNode saves the
 * recorder program to a second one and starts node on both. The recorder's JSON output then
 * becomes the returned array, with one entry for each script.
 */
#include "tests/support/NodeScriptRunner.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tandro::test {

namespace {

// Each script runs in a fresh context so one cannot see another's leftovers.
// Calls are captured with a Proxy; values travel back as JSON.
constexpr const char *recorder = R"JS(
const vm = require('vm');
const fs = require('fs');
const scripts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const ready = process.argv[3] === 'ready';
const results = [];
for (const source of scripts) {
  const calls = [];
  const api = new Proxy({ isReady: ready }, {
    get(target, name) {
      if (name in target) return target[name];
      return (...args) => { calls.push({ fn: String(name), args }); return 0; };
    },
  });
  const window = ready ? { tandroViewer: api } : {};
  const context = vm.createContext({ window });
  try {
    vm.runInContext(source, context, { timeout: 5000 });
    for (const entry of window.tandroViewerStartup || []) calls.push({ fn: entry[0], args: entry[1], queued: true });
    results.push({ calls });
  } catch (error) {
    results.push({ error: String(error && error.message || error) });
  }
}
process.stdout.write(JSON.stringify(results));
)JS";

// Gives nothing when node is not found, a file cannot be opened, the run exceeds 60 seconds, or
// node crashes or exits non-zero.
std::optional<QByteArray> runNode(const QStringList &arguments, const QByteArray &program)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return std::nullopt;
    QTemporaryFile programFile;
    if (!programFile.open())
        return std::nullopt;
    programFile.write(program);
    // Node opens the file by its name, so the buffered bytes must be on disk before it starts.
    programFile.flush();
    QProcess process;
    // In node's process.argv the program file is entry 1, so the first of the arguments becomes
    // argv[2] and the second argv[3], where the recorder looks for them.
    process.start(node, QStringList{programFile.fileName()} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace

std::optional<QJsonArray> recordPageCalls(const QStringList &scripts, bool pageReady)
{
    // Must live until runNode returns, because the file is removed with the object.
    QTemporaryFile input;
    if (!input.open())
        return std::nullopt;
    input.write(QJsonDocument(QJsonArray::fromStringList(scripts)).toJson(QJsonDocument::Compact));
    input.flush();
    const auto output = runNode({input.fileName(), pageReady ? QStringLiteral("ready") : QStringLiteral("startup")},
                                QByteArray(recorder));
    if (!output)
        return std::nullopt;
    // Output that does not parse as a JSON array gives an empty array, not nullopt.
    return QJsonDocument::fromJson(*output).array();
}

} // namespace tandro::test
