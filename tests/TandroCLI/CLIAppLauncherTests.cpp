/*
 * Drives the launcher through a harness that replaces its environment, so no process starts and no
 * real time passes. Tests set the harness fields (whether an instance runs, when one appears,
 * whether the request is acknowledged), call run once per harness, and then check the exit code
 * together with what was launched, forwarded, activated or written as an error. Sleeping only
 * moves the clock the launcher reads, which makes its waiting exact to check.
 */
#include "TandroCLI/CLIAppLauncher.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

class FakeLauncher final : public ProcessLaunching {
public:
    // Notes the path and gives back the result the test set beforehand; left at its defaults, the
    // result counts as a successful start.
    Result launchApp(const QString &appPath) override
    {
        launched.append(appPath);
        return result;
    }
    Result result;
    QStringList launched;
};

struct Harness {
    FakeLauncher launcher;
    bool running = false;
    int showsUpAfterLooks = -1; // -1: never
    int looks = 0;
    bool acknowledges = true;
    QList<QPair<QStringList, CLIOpenOptions>> forwarded;
    int activations = 0;
    QString errors;
    double now = 0;

    // The callbacks hold a pointer to this harness, so the environment must not outlive it.
    CLIAppLauncher::Environment environment()
    {
        CLIAppLauncher::Environment e;
        e.processLauncher = &launcher;
        e.isInstanceRunning = [this] {
            // Looks count only once something was launched and a number was set. The old value of
            // looks is compared, so with 30 the first 30 looks after the launch answer no and the
            // 31st yes; with 0 the first look already finds it.
            if (!launcher.launched.isEmpty() && showsUpAfterLooks >= 0 && looks++ >= showsUpAfterLooks)
                running = true;
            return running;
        };
        e.forward = [this](const QStringList &paths, const CLIOpenOptions &options) {
            forwarded.append({paths, options});
            return acknowledges;
        };
        e.activate = [this] { ++activations; };
        e.resolveAppPath = [] { return QStringLiteral("/opt/tandro/tandro"); };
        // No folder need exist on disk: a path ending in "dir" counts as one.
        e.isDirectory = [](const QString &path) { return path.endsWith(QLatin1String("dir")); };
        e.writeError = [this](const QString &text) { errors += text; };
        e.clock = [this] { return now; };
        e.sleep = [this](double seconds) { now += seconds; };
        return e;
    }
    int run(const QStringList &paths, const CLIOpenOptions &options = {})
    {
        return CLIAppLauncher::run(paths, options, environment());
    }
};

CLIOpenOptions source()
{
    CLIOpenOptions options;
    options.displayMode = CLIDisplayModeOption::source;
    return options;
}

const QString warning = QStringLiteral(
    "warning: --source/--preview/--diff, --line-numbers/--no-line-numbers and --line apply to files only; ignored for "
    "folders.\n");

} // namespace

TEST(CLIAppLauncher, RunningInstance)
{
    Harness idle;
    idle.running = true;
    EXPECT_EQ(idle.run({}), 0);
    EXPECT_EQ(idle.activations, 1);
    EXPECT_TRUE(idle.forwarded.isEmpty()) << "nothing to open: only brought forward";

    Harness withOptions;
    withOptions.running = true;
    CLIOpenOptions newWindow;
    newWindow.opensInNewWindow = true;
    EXPECT_EQ(withOptions.run({}, newWindow), 0);
    ASSERT_EQ(withOptions.forwarded.size(), 1) << "options other than the defaults travel without paths";
    EXPECT_TRUE(withOptions.forwarded.first().first.isEmpty());

    Harness relative;
    relative.running = true;
    // The current folder belongs to the whole process, so it is put back before the check. Both
    // arguments resolve to /tmp/a.md, and the duplicate is still passed on.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QStringLiteral("/tmp"));
    EXPECT_EQ(relative.run({"docs/../a.md", "a.md"}), 0);
    QDir::setCurrent(previous);
    EXPECT_EQ(relative.forwarded.first().first, (QStringList{"/tmp/a.md", "/tmp/a.md"})) << "absolute, repeats kept";

    Harness refused;
    refused.running = true;
    refused.acknowledges = false;
    EXPECT_EQ(refused.run({"/x.md"}), 1);
    EXPECT_EQ(refused.errors, QStringLiteral("Failed to forward to the running instance.\n"));
}

TEST(CLIAppLauncher, ARequestOverItsBoundsNamesTheBound)
{
    // The application refuses such a request; "Failed to forward" was the
    // wrong reason, and a launch for it was in vain.
    QStringList many;
    // The loop includes both ends: 0 to 1000 makes 1001 paths, one too many.
    for (int i = 0; i <= 1000; ++i)
        many.append(QStringLiteral("/docs/f%1.md").arg(i));
    QStringList wide; // under 1,000 paths, over the payload's bound
    // Each path is a little over 3000 bytes, within the bound for one path, but 400 of them come
    // to more than 1.2 million bytes against 1048576.
    for (int i = 0; i < 400; ++i)
        wide.append(QStringLiteral("/docs/") + QString(3000, QLatin1Char('w')) + QString::number(i));
    const struct {
        const char *name;
        QStringList paths;
        const char *named;
    } cases[] = {
        {"1,001 paths", many, "1001 paths given; one request carries at most 1000"},
        {"a path over 4,096 bytes",
         {QStringLiteral("/docs/") + QString(4100, QLatin1Char('x'))},
         "a path is longer than 4096 bytes"},
        {"paths over the payload's bound", wide, "one request carries at most 1048576"},
    };
    for (const auto &c : cases) {
        // Run both ways to show that the check comes before forwarding and before launching.
        for (const bool running : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (running ? ", running" : ", not running"));
            Harness h;
            h.running = running;
            EXPECT_EQ(h.run(c.paths), 1);
            EXPECT_TRUE(h.errors.startsWith(QStringLiteral("Cannot hand the paths to the application: ")))
                << h.errors.toStdString();
            EXPECT_TRUE(h.errors.contains(QLatin1String(c.named))) << h.errors.toStdString();
            EXPECT_TRUE(h.forwarded.isEmpty());
            EXPECT_TRUE(h.launcher.launched.isEmpty()) << "nothing started for a request that cannot go";
        }
    }
}

TEST(CLIAppLauncher, FolderWarning)
{
    // The warning needs folders only plus an option meant for files: one file among the paths, or
    // options that folders can use, silences it. Either way the exit code is 0 and the options are
    // sent whole.
    const struct {
        QStringList paths;
        CLIOpenOptions options;
        bool warns;
    } cases[] = {
        {{"/a/dir", "/b/dir"}, source(), true},
        {{"/a/dir", "/b/file.md"}, source(), false},
        {{"/a/dir"},
         [] {
             CLIOpenOptions o;
             o.comparisonTarget = CLIComparisonTargetOption::head;
             o.sortOrder = CLISortOrderOption::alphabetical;
             return o;
         }(),
         false},
    };
    for (const auto &c : cases) {
        Harness h;
        h.running = true;
        EXPECT_EQ(h.run(c.paths, c.options), 0);
        EXPECT_EQ(h.errors, c.warns ? warning : QString()) << c.paths.join(' ').toStdString();
        EXPECT_EQ(h.forwarded.first().second, c.options) << "options travel as they are";
    }
}

TEST(CLIAppLauncher, StartsTheApplicationAndWaitsForIt)
{
    Harness idle;
    EXPECT_EQ(idle.run({}), 0);
    EXPECT_EQ(idle.launcher.launched, QStringList{"/opt/tandro/tandro"});
    EXPECT_EQ(idle.now, 0) << "nothing to open: no waiting";

    Harness later;
    // The 31st look is the first to find the application, at about a tenth of a second per look,
    // hence 3.1.
    later.showsUpAfterLooks = 30; // about 3 s
    EXPECT_EQ(later.run({"/x.md"}), 0);
    EXPECT_EQ(later.forwarded.size(), 1);
    EXPECT_NEAR(later.now, 3.1, 0.01) << "found at the first look after it showed up";

    // Gives up at about 10 s on the harness clock. With showsUpAfterLooks at -1 the condition
    // stops before looks++, so the count stays 0.
    Harness never;
    EXPECT_EQ(never.run({"/x.md"}), 1);
    EXPECT_EQ(never.errors, QStringLiteral("Timed out waiting for app to launch.\n"));
    EXPECT_NEAR(never.now, 10, 0.2);
    EXPECT_EQ(never.looks, 0) << "never counted as running";

    Harness cannot;
    // An error text gives exit code 1; a status alone, as in the next case, becomes the tool's own
    // exit code.
    cannot.launcher.result.error = QStringLiteral("No such file or directory");
    EXPECT_EQ(cannot.run({"/x.md"}), 1);
    EXPECT_EQ(cannot.errors, QStringLiteral("Failed to launch app at /opt/tandro/tandro: No such file or directory\n"));

    Harness status;
    status.launcher.result.status = 3;
    EXPECT_EQ(status.run({"/x.md"}), 3);
    EXPECT_EQ(status.errors,
              QStringLiteral("Failed to launch app at /opt/tandro/tandro: open exited with status 3. The "
                             "app bundle may be missing or damaged.\n"));

    Harness unanswered;
    // Found at the first look after the launch, then refused: the message is the same as for an
    // instance that was already running.
    unanswered.showsUpAfterLooks = 0;
    unanswered.acknowledges = false;
    EXPECT_EQ(unanswered.run({"/x.md"}), 1);
    EXPECT_EQ(unanswered.errors, QStringLiteral("Failed to forward to the running instance.\n"));
}
