#include "tests/tandro/Sidebar/SidebarFakes.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Sidebar/SidebarNavigator.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace tandro;
using namespace tandro::test;

namespace {

// Busy-waits about `micros` microseconds: sleeping is far too coarse to meet
// the other thread in the middle of its work.
void spin(int micros)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < qint64(micros) * 1000) {
    }
}

// A repository lookup that takes as long as the test tells it, so that it
// ends at about the moment the main thread destroys its requester.
class TimedRootIndex final : public GitFileIndexing {
public:
    std::shared_ptr<const SuffixPathIndex> trackedFileIndex(const QString &) override { return nullptr; }
    std::optional<QString> repositoryRoot(const QString &) override { return std::nullopt; }
    GitRootLookup repositoryRootLookup(const QString &) override
    {
        spin(lookupMicros.load());
        ++finished;
        return GitRootLookup::noRepository();
    }
    void warm(const QString &) override {}

    std::atomic<int> lookupMicros{0};
    std::atomic<int> finished{0};
};

// Lets every lookup and listing still on the pools end, then whatever they
// posted back run.
void settle()
{
    ASSERT_TRUE(finishBlockingWork(5000));
    drainMainLoop();
}

} // namespace

// Closing a window right after it was made (a new tab closed at once, a blank
// tab replaced at once) destroys the sidebar while its lookup is on the pool.
// The lookup ending at that moment must neither touch the freed requester nor
// apply its answer. The timings sweep across the moment of destruction.
TEST(SidebarBaseDirectoryResolver, DestroyedWhileItsLookupEndsOnThePool)
{
    SampleTree tree;
    const QString p = tree.path("p");
    auto index = std::make_shared<TimedRootIndex>();
    auto git = std::make_shared<SidebarGitReader>(index, nullptr);
    FileListModel model(p, {}, std::nullopt, SidebarDisplaySettings{});
    FakeHost host;
    constexpr int rounds = 400;
    for (int round = 0; round < rounds; ++round) {
        index->lookupMicros = round % 40;
        auto resolver = std::make_unique<SidebarBaseDirectoryResolver>(&model, git);
        resolver->setHost(WeakInterface<SidebarNavigatorHost>(&host));
        resolver->refresh();
        spin((round * 7) % 45);
        resolver.reset();
    }
    // A lookup that ended before `then` was reached was applied at once, by
    // a living resolver; nothing may arrive once they are all gone.
    const int changesWhileAlive = host.gitContextChanges;
    const std::optional<BaseDirectoryDescriptor> baseWhileAlive = model.baseDirectory();
    settle();
    EXPECT_EQ(index->finished.load(), rounds);
    EXPECT_EQ(model.baseDirectory(), baseWhileAlive);
    EXPECT_EQ(host.gitContextChanges, changesWhileAlive);
}

// The whole sidebar as a window makes it, with the real background listers,
// destroyed at once, as when a window is closed during start-up.
TEST(SidebarNavigator, DestroyedWhileItsBackgroundWorkRuns)
{
    SampleTree tree;
    const QString p = tree.path("p");
    auto defaults = UserDefaults::makeInMemory();
    SidebarDisplayDefaults displayDefaults(*defaults);
    auto index = std::make_shared<TimedRootIndex>();
    auto git = std::make_shared<SidebarGitReader>(index, nullptr);
    FakeWatchers watchers;
    FakeHost host;
    for (int round = 0; round < 150; ++round) {
        index->lookupMicros = round % 60;
        auto navigator = std::make_unique<SidebarNavigator>(
            p, std::vector<FileListEntry>{}, std::nullopt, tree.path(""), displayDefaults, SidebarDisplayOverrides{},
            SidebarNavigator::Dependencies{nullptr, nullptr, git, watchers.factory()});
        navigator->attach(WeakInterface<SidebarNavigatorHost>(&host), std::nullopt, {});
        navigator->listing().refreshFileList();
        spin((round * 11) % 70);
        if (round % 2)
            navigator->cancelPendingWork(); // the window's close path, when it ran
        navigator.reset();
    }
    const int changesWhileAlive = host.gitContextChanges;
    const QStringList switchesWhileAlive = host.switches;
    settle();
    EXPECT_EQ(host.gitContextChanges, changesWhileAlive);
    EXPECT_EQ(host.switches, switchesWhileAlive);
}

// A sidebar made without a git reader lists its folder as a plain one.
TEST(SidebarNavigator, WithoutAGitReaderShowsAPlainFolder)
{
    SampleTree tree;
    const QString p = tree.path("p");
    auto defaults = UserDefaults::makeInMemory();
    SidebarDisplayDefaults displayDefaults(*defaults);
    FakeWatchers watchers;
    FakeHost host;
    SidebarNavigator navigator(p, {}, std::nullopt, tree.path(""), displayDefaults, SidebarDisplayOverrides{},
                               SidebarNavigator::Dependencies{nullptr, nullptr, nullptr, watchers.factory()});
    navigator.attach(WeakInterface<SidebarNavigatorHost>(&host), std::nullopt, {});
    navigator.listing().refreshFileList();
    navigator.gitStatus().refresh(GitStatusRefreshPolicy::always);
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.fileListModel().baseDirectory().has_value(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigator.fileListModel().entries().empty(); }, 5000));
    EXPECT_EQ(navigator.fileListModel().baseDirectory(),
              (BaseDirectoryDescriptor{BaseDirectoryDescriptor::Kind::plainFolder, p}));
    EXPECT_TRUE(names(navigator.fileListModel().entries()).contains("x.md"));
    const std::optional<SidebarGitStatus> status = navigator.fileListModel().gitStatus();
    EXPECT_TRUE(!status || status->files.isEmpty());
}
