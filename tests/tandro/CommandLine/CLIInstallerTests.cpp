// The command-line link: where a bundle may link from, the atomic write,
// the privileged route through a fake pkexec, the classifier, the helper's
// refusals, and what the user is told. Every test links into a temporary
// folder; nothing here writes /usr/local/bin.
#include "tandro/CommandLine/CLIInstaller.h"
#include "tandro/CommandLine/CLILinkWriter.h"
#include "tandro/CommandLine/CLIShimCoordinator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tandro;

namespace {

// No test creates this folder. Links into it are compared as text, so they may dangle.
const QString bundle = QStringLiteral("/opt/tandro");

// Reads the text held in the link without following it, so a dangling link can be checked too.
// readlink adds no terminating zero, so the returned length has to bound the string. A missing
// path or one that is no link gives -1 and therefore a null string, which matches no expected
// target.
QString storedDestination(const QString &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QString::fromUtf8(buffer, static_cast<int>(length));
}

// Hidden and System both matter here: a leftover temporary link could have a name starting with a
// dot, and Qt lists links whose destination does not exist only when System is set.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// An ASSERT leaves just this function: if the file cannot be opened, the failure is recorded but
// the calling test goes on. The destructor of QFile closes the file, so the bytes are written on
// return.
void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A stand-in for pkexec: records its arguments one a line, then links as
// the helper would, or fails as a cancelled password prompt does.
struct FakePkexec {
    // Must stay the first member: the two paths below are built from it, in declaration order. The
    // folder is removed with this object, so an installer made from it is of use only while the
    // object lives.
    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("pkexec"));
    QString log = dir.filePath(QStringLiteral("calls.log"));

    explicit FakePkexec(bool succeeds)
    {
        QFile script(program);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Quoting "$@" keeps an argument with blanks on one line, and appending keeps earlier
        // calls. One call with helper, target and link thus leaves three lines, and a second call
        // would leave six.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.toUtf8() + "'\n");
        // $1 is the helper's path, $2 the link's destination and $3 the link itself. The mkdir
        // supplies the folder that a direct write does not make.
        script.write(succeeds ? "mkdir -p \"$(dirname \"$3\")\" && ln -s \"$2\" \"$3\"\n" : "exit 126\n");
        // Closed before it is run: the text has to be flushed, and Linux does not execute a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // No log file means the script never ran, so an empty list stands for no call. The newline
    // after the last argument would give an empty part, which is skipped.
    QStringList calls() const
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The helper path is merely passed on as the first argument; the fake script logs it and does
    // not run it.
    CLIInstaller installer() const { return CLIInstaller({program, QStringLiteral("/opt/tandro/tandro-link-helper")}); }
};

} // namespace

TEST(CLIInstallerTest, BundlesInTemporaryFoldersAreRefused)
{
    const struct {
        const char *path;
        bool temporary;
    } cases[] = {
        {"/tmp/.mount_tandroAbC", true},
        {"/tmp", true},
        {"/var/tmp/unpacked/tandro", true},
        {"/dev/shm/tandro", true},
        {"/tmpfiles/tandro", false}, // a name that only starts like /tmp
        {"/opt/tandro", false},
        {"/usr/lib/tandro", false},
        {"/home/someone/Apps/tandro", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CLIInstaller::isTranslocated(QString::fromUtf8(c.path)), c.temporary) << c.path;
    // The tool in the bundle is called tandro-cli, while the link that users type is called
    // tandro.
    EXPECT_EQ(CLIInstaller::targetExecutablePath(QStringLiteral("/opt/tandro")),
              QStringLiteral("/opt/tandro/tandro-cli"));
    EXPECT_EQ(CLIInstaller::defaultInstallPath(), QStringLiteral("/usr/local/bin/tandro"));
}

TEST(CLIInstallerTest, DirectWriteReplacesWhateverIsThereAndLeavesNoTemporaryLink)
{
    const QString target = QStringLiteral("/opt/tandro/tandro-cli");
    // Each state gets a folder of its own, so the listing at the end of the round can be compared
    // with a single name.
    for (const char *existing : {"nothing", "file", "link", "dangling link"}) {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("tandro"));
        const QByteArray kind(existing);
        if (kind == "file") {
            writeFile(link);
        } else if (kind == "link") {
            ASSERT_TRUE(QFile::link(QStringLiteral("/opt/old/tandro-cli"), link));
        } else if (kind == "dangling link") {
            // The relative name leads nowhere, so an existence check that follows links would
            // report the path as free although the name is taken. The write has to replace it all
            // the same.
            ASSERT_EQ(::symlink("missing", QFile::encodeName(link).constData()), 0);
        }
        EXPECT_TRUE(CLIInstaller::writeDirectly(target, link)) << existing;
        EXPECT_EQ(storedDestination(link), target) << existing;
        // Exactly one entry: the link took the old entry's place, and no helper name used during
        // the write stayed beside it.
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("tandro")}) << existing;
    }
    // A missing folder is not made here: that is the privileged route's.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("bin/tandro"));
    EXPECT_FALSE(CLIInstaller::writeDirectly(target, link));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bin"))));
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(CLIInstallerTest, InstallWritesDirectlyWhenItCanWithoutAskingForPrivileges)
{
    QTemporaryDir dir;
    FakePkexec pkexec(true);
    const QString link = dir.filePath(QStringLiteral("tandro"));
    // The name is already taken by a regular file, so this also covers replacing something through
    // install() and not just through writeDirectly().
    writeFile(link);
    EXPECT_EQ(pkexec.installer().install(bundle, link), std::nullopt);
    EXPECT_EQ(storedDestination(link), QStringLiteral("/opt/tandro/tandro-cli"));
    // This fake would have succeeded, so a correct link alone would not show which route made it;
    // the empty log does.
    EXPECT_TRUE(pkexec.calls().isEmpty());
}

TEST(CLIInstallerTest, InstallFallsBackToTheHelperOnceWithThePathsAsArguments)
{
    // Quotes, blanks and a dollar sign reach the helper as they are: no shell.
    const QString oddBundle = QStringLiteral("/opt/it's a \"tandro\" $HOME");
    QTemporaryDir dir;
    // The bin folder does not exist, which makes the direct write fail and forces the route
    // through pkexec. The fake then makes the folder.
    const QString link = dir.filePath(QStringLiteral("bin/tandro"));
    FakePkexec pkexec(true);
    EXPECT_EQ(pkexec.installer().install(oddBundle, link), std::nullopt);
    // Comparing the whole list checks the order, the exact text and the number of calls at once.
    // Had a shell read the arguments, $HOME would have been expanded and the quotes removed.
    EXPECT_EQ(pkexec.calls(), (QStringList{QStringLiteral("/opt/tandro/tandro-link-helper"),
                                           oddBundle + QStringLiteral("/tandro-cli"), link}));
    EXPECT_EQ(storedDestination(link), oddBundle + QStringLiteral("/tandro-cli"));
}

TEST(CLIInstallerTest, InstallFailsWithTheLinkPathWhenTheHelperFailsAndWritesNothingFromATemporaryMount)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("bin/tandro"));
    FakePkexec refused(false);
    EXPECT_EQ(refused.installer().install(bundle, link), (CLIInstallError{CLIInstallError::Kind::writeFailed, link}));
    // Three logged lines are one call: after a refusal the installer does not ask a second time.
    EXPECT_EQ(refused.calls().size(), 3);

    // A new fake with its own log, since the first one already holds three lines. The folder is
    // writable and this fake would succeed, so nothing but the bundle's path can stop the install.
    FakePkexec pkexec(true);
    const QString writable = dir.filePath(QStringLiteral("tandro"));
    EXPECT_EQ(pkexec.installer().install(QStringLiteral("/tmp/.mount_x/tandro"), writable),
              (CLIInstallError{CLIInstallError::Kind::translocatedBundle, {}}));
    EXPECT_FALSE(QFileInfo::exists(writable));
    EXPECT_TRUE(pkexec.calls().isEmpty());

    // No pkexec on the system at all.
    CLIInstaller missing({dir.filePath(QStringLiteral("no-pkexec")), {}});
    // value_or keeps the test from reading an empty optional should install() report success.
    EXPECT_EQ(missing.install(bundle, link).value_or(CLIInstallError{}).kind, CLIInstallError::Kind::writeFailed);
}

TEST(CLIInstallerTest, TheLinkIsClassifiedByWhatIsThereAndItsDestinationAsText)
{
    QTemporaryDir dir;
    const QString ours = QStringLiteral("/opt/tandro/tandro-cli");
    // The destination is compared character by character: a trailing slash or a doubled slash
    // names the same place, yet counts as otherTarget.
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        CLIShimStatus status;
    } cases[] = {
        {"nothing", [](const QString &) {}, CLIShimStatus::missing},
        {"ours", [&](const QString &p) { QFile::link(ours, p); }, CLIShimStatus::current},
        {"another copy", [](const QString &p) { QFile::link(QStringLiteral("/opt/old/tandro-cli"), p); },
         CLIShimStatus::otherTarget},
        {"ours with a trailing slash", [&](const QString &p) { QFile::link(ours + QLatin1Char('/'), p); },
         CLIShimStatus::otherTarget},
        {"ours through another spelling",
         [](const QString &p) { QFile::link(QStringLiteral("/opt//tandro/tandro-cli"), p); },
         CLIShimStatus::otherTarget},
        {"a regular file", [](const QString &p) { writeFile(p); }, CLIShimStatus::notSymbolicLink},
        {"a folder", [](const QString &p) { QDir().mkpath(p); }, CLIShimStatus::notSymbolicLink},
    };
    for (const auto &c : cases) {
        // The case's name is also the file name in the shared folder, so names must differ between
        // cases.
        const QString link = dir.filePath(QString::fromUtf8(c.name));
        c.make(link);
        EXPECT_EQ(CLIShimInspector::status(QStringLiteral("/opt/tandro"), link), c.status) << c.name;
    }
}

TEST(CLIInstallerTest, TheHelperRefusesAnyOtherLinkOrTargetAndWritesNothing)
{
    QTemporaryDir dir;
    const QString ownTool = dir.filePath(QStringLiteral("tandro-cli"));
    writeFile(ownTool);
    // The tool beside the helper, as the helper finds it: any regular file
    // outside the temporary folders will do.
    const std::string own = "/etc/passwd";
    const std::string system = CLILinkWriter::systemLinkPath;
    // Both arguments must match exactly, and there must be two of them.
    // "/usr/local/bin/../bin/tandro" resolves to the permitted link but is refused for its
    // spelling, as is the tool's path with a slash added.
    const struct {
        std::vector<std::string> arguments;
        bool accepted;
    } cases[] = {
        {{own, system}, true},
        {{own, "/usr/local/bin/other"}, false},
        {{own, "/usr/local/bin/../bin/tandro"}, false},
        {{own, "/etc/cron.d/tandro"}, false},
        {{"/bin/sh", system}, false},
        {{own + "/", system}, false},
        {{own}, false},
        {{own, system, "extra"}, false},
        {{}, false},
    };
    for (const auto &c : cases) {
        // The refusal is returned as text, and an empty one means accepted. This lets the one
        // accepted row be checked without making the system link.
        const std::string refusal = CLILinkWriter::helperRefusal(c.arguments, own);
        EXPECT_EQ(refusal.empty(), c.accepted) << c.arguments.size() << ' ' << refusal;
    }
    // A tool in a temporary folder is refused even when it is the helper's
    // own: the application refuses to link to it, and so does the helper.
    for (const char *folder : {"/tmp", "/var/tmp", "/dev/shm"}) {
        // The folder is named outright because the default place of QTemporaryDir depends on the
        // environment.
        QTemporaryDir temporary(QString::fromUtf8(folder) + QStringLiteral("/tandro-helper-XXXXXX"));
        if (!temporary.isValid())
            continue; // a system without that folder
        const QString tool = temporary.filePath(QStringLiteral("tandro-cli"));
        writeFile(tool);
        const std::string refusal = CLILinkWriter::helperRefusal({tool.toStdString(), system}, tool.toStdString());
        // The reason is compared, not just the refusal: the tool exists, is the helper's own and
        // goes with the permitted link, so the folder is the one thing left to object to.
        EXPECT_EQ(refusal, "the tool lies in a temporary folder") << folder;
    }
    // A tool that is not there is refused even when named rightly.
    EXPECT_FALSE(CLILinkWriter::helperRefusal({dir.filePath(QStringLiteral("gone")).toStdString(), system},
                                              dir.filePath(QStringLiteral("gone")).toStdString())
                     .empty());

    // The built helper itself, run with refused arguments only.
    const QString helper = QStringLiteral(TANDRO_BUNDLE_DIR "/tandro-link-helper");
    const QString elsewhere = dir.filePath(QStringLiteral("tandro"));
    const QString besideHelper = QStringLiteral(TANDRO_BUNDLE_DIR "/tandro-cli");
    // In turn: the right tool with a wrong link, the right link with a tool that is not beside the
    // helper, and no arguments.
    for (const QStringList &arguments :
         {QStringList{besideHelper, elsewhere}, QStringList{ownTool, QString::fromUtf8(system)}, QStringList{}}) {
        QProcess process;
        process.start(helper, arguments);
        // Also false when the helper could not be started, so the exit code below is read from a
        // real run.
        ASSERT_TRUE(process.waitForFinished(60000)) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(process.readAllStandardError().startsWith("tandro-link-helper: "));
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

namespace {

// Records one word for each alert, so comparing the list checks both which alert was shown and how
// many there were.
struct RecordingUI final : CLIInstallPresenting {
    QStringList shown;
    void presentInstallSucceeded() override { shown.append(QStringLiteral("success")); }
    void presentInstallFailed() override { shown.append(QStringLiteral("failed")); }
    void presentInstallBlockedByTranslocation() override { shown.append(QStringLiteral("translocated")); }
    void presentReinstallRecommended() override { shown.append(QStringLiteral("reinstall")); }
};

} // namespace

TEST(CLIShimCoordinatorTest, AnInstallShowsExactlyOneAlertForItsOutcome)
{
    QTemporaryDir dir;
    FakePkexec refused(false);
    // The first case writes directly and never needs the refusing pkexec. The second has no parent
    // folder, so it falls back to pkexec and fails there. The third is stopped by its bundle path.
    const struct {
        const char *name;
        QString bundlePath;
        QString installPath;
        const char *alert;
    } cases[] = {
        {"written", bundle, dir.filePath(QStringLiteral("tandro")), "success"},
        {"refused", bundle, dir.filePath(QStringLiteral("missing/tandro")), "failed"},
        {"temporary", QStringLiteral("/tmp/.mount_x"), dir.filePath(QStringLiteral("other")), "translocated"},
    };
    for (const auto &c : cases) {
        RecordingUI ui;
        CLIShimCoordinator coordinator(ui, {c.bundlePath, c.installPath}, refused.installer());
        // Set up before install() so that the signal cannot be missed, however soon it comes.
        QSignalSpy finished(&coordinator, &CLIShimCoordinator::installFinished);
        coordinator.install();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 60000)) << c.name;
        EXPECT_EQ(ui.shown, QStringList{QString::fromUtf8(c.alert)}) << c.name;
    }
}

TEST(CLIShimCoordinatorTest, TheLaunchCheckNotifiesOnlyOfALinkThatIsNotOurs)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        bool notified;
    } cases[] = {
        {"missing", [](const QString &) {}, false},
        {"current", [](const QString &p) { QFile::link(QStringLiteral("/opt/tandro/tandro-cli"), p); }, false},
        {"another copy", [](const QString &p) { QFile::link(QStringLiteral("/opt/old/tandro-cli"), p); }, true},
        {"a file", [](const QString &p) { writeFile(p); }, true},
    };
    for (const auto &c : cases) {
        const QString link = dir.filePath(QString::fromUtf8(c.name));
        c.make(link);
        RecordingUI ui;
        CLIShimCoordinator coordinator(ui, {bundle, link});
        QSignalSpy finished(&coordinator, &CLIShimCoordinator::staleCheckFinished);
        // The finished signal comes even when there is nothing to tell, so the silent cases can be
        // waited for as well.
        coordinator.notifyIfStale();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 60000)) << c.name;
        EXPECT_EQ(ui.shown, c.notified ? QStringList{QStringLiteral("reinstall")} : QStringList()) << c.name;
    }

    // From a temporary mount nothing is checked, even a link that is not ours.
    const QString stale = dir.filePath(QStringLiteral("a file"));
    RecordingUI ui;
    CLIShimCoordinator coordinator(ui, {QStringLiteral("/tmp/.mount_x"), stale});
    QSignalSpy finished(&coordinator, &CLIShimCoordinator::staleCheckFinished);
    coordinator.notifyIfStale();
    // No finished signal is expected, so there is none to wait for; this delivers what is already
    // queued before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(ui.shown.isEmpty());
}
