// The recent documents: most recent first, capped, renamed in place, seeded
// only once, and what reaches the desktop's list.
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Desktop/DesktopRecentFiles.h"
#include "tandro/Session/RecentDocumentsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Keeps one text per call in order, such as "open /d/a.md", so tests can count the calls and see
// which came last.
class DesktopListRecorder final : public DesktopRecentNoting {
public:
    void noteOpened(const QString &path) override { events.append("open " + path); }
    void clearOurs() override { events.append("clear"); }
    QStringList events;
};

} // namespace

TEST(RecentDocumentsStoreTest, OpenedFilesComeFirstWithinTheCapAndRenamesKeepTheirPlace)
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    DesktopListRecorder desktop;
    // The store refers to the defaults and the recorder, so both are declared first and outlive
    // it.
    RecentDocumentsStore store(*defaults, 3, &desktop);
    for (const char *path : {"/d/a.md", "/d/b.md", "/d/c.md", "/d/a.md", "/d/e.md"})
        store.noteOpened(path);
    // With a cap of 3, the second opening of a.md moves it to the front, giving a, c, b; e.md then
    // pushes out b.md. The desktop still hears of all five openings, the repeated one included.
    EXPECT_EQ(store.recentPaths(), (QStringList{"/d/e.md", "/d/a.md", "/d/c.md"}));
    EXPECT_EQ(desktop.events.size(), 5) << "every open reaches the desktop's list";

    // Several at once: as if opened one after another.
    store.noteOpened(QStringList{"/d/c.md", "/d/f.md"});
    // c.md moves up and f.md lands before it, so the last of the batch is first and a.md falls off
    // the end.
    EXPECT_EQ(store.recentPaths(), (QStringList{"/d/f.md", "/d/c.md", "/d/e.md"}));
    EXPECT_EQ(desktop.events.size(), 7);
    store.noteOpened("/d/a.md");

    store.noteRenamed("/d/a.md", "/d/z.md");
    EXPECT_EQ(store.recentPaths(), (QStringList{"/d/z.md", "/d/f.md", "/d/c.md"}));
    EXPECT_EQ(desktop.events.size(), 8) << "a rename alone is not an open";

    store.clear();
    EXPECT_EQ(store.recentPaths(), QStringList{});
    EXPECT_EQ(desktop.events.last(), "clear");
}

TEST(RecentDocumentsStoreTest, TheDesktopsListJoinsBehindWhatWasOpenedMeanwhile)
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    RecentDocumentsStore store(*defaults, 4, nullptr);
    EXPECT_FALSE(store.hasStoredValue());
    store.noteOpened("/d/opened.md");
    // The file opened before seeding keeps the front and its repeat is skipped. That leaves room
    // for three more under the cap of 4, so "/d/d.md" is left out.
    store.seed({"/d/a.md", "/d/opened.md", "/d/b.md", "/d/c.md", "/d/d.md"});
    EXPECT_EQ(store.recentPaths(), (QStringList{"/d/opened.md", "/d/a.md", "/d/b.md", "/d/c.md"}))
        << "no repeats, capped";

    // A list the user emptied stays stored, empty.
    store.clear();
    // An emptied list must differ from one never stored, or a caller checking this would seed it
    // again.
    EXPECT_TRUE(store.hasStoredValue());
    EXPECT_EQ(store.recentPaths(), QStringList{});
}
