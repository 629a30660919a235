/*
 * Checks that one call on the broadcaster reaches the document commands of both open windows and,
 * through them, the web and pdf surfaces. A LoggedWindow puts a real DocumentCommandController
 * over two fakes that append to one log, so the order of calls across surfaces can be compared.
 * The fake host supplies settings and windows, and the test changes a setting between two calls to
 * tell a fresh read from a kept copy.
 */
#include "tandro/Document/GlobalDisplayBroadcaster.h"

#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Viewer/ZoomStore.h"

#include "tests/tandro/Document/DocumentFakes.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// One window's document commands over fake surfaces whose calls are logged
// in order, as a display change reaches it.
struct LoggedWindow final : DisplayBroadcastTarget {
    LoggedWindow()
    {
        web->sharedLog = &log;
        pdf->sharedLog = &log;
        commands = std::make_unique<DocumentCommandController>(
            surfaces, zoomStore, CurrentDocumentRef(*doc.store, QStringLiteral("/docs/a.md")), host);
        doc.show("/docs/a.md");
    }

    DocumentCommandController &documentCommands() override { return *commands; }
    void refreshToolbar() override { ++toolbarRefreshes; }

    QStringList log;
    int toolbarRefreshes = 0;
    std::shared_ptr<FakeDocumentSurface> web = std::make_shared<FakeDocumentSurface>("web");
    std::shared_ptr<FakeDocumentSurface> pdf = std::make_shared<FakeDocumentSurface>("pdf");
    DocumentSurfaces surfaces{nullptr, web, pdf};
    FakeDocumentStore doc;
    // Must stay above zoomStore, whose initializer dereferences it: members are initialized in the
    // order of declaration.
    const std::unique_ptr<UserDefaults> zoomDefaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*zoomDefaults};
    const ViewerCapabilities nothingAllowed{};
    FakeDocumentCommandHost host{nothingAllowed};
    // Declared last and so destroyed first, while the surfaces, the zoom store and the host it was
    // built on still exist.
    std::unique_ptr<DocumentCommandController> commands;
};

// The window manager as the broadcaster reaches it.
struct FakeBroadcasterHost final : GlobalDisplayBroadcasterHost {
    DocumentDisplaySettings settings;
    QStringList bookmarked;
    QList<DisplayBroadcastTarget *> windows;

    DocumentDisplaySettings displaySettings() const override { return settings; }
    void addBookmark(const QString &path) override { bookmarked << path; }
    QList<DisplayBroadcastTarget *> displayTargets() const override { return windows; }
};

TEST(GlobalDisplayBroadcasterTest, EveryWindowGetsThePreferencesReadAtTheCall)
{
    LoggedWindow first;
    LoggedWindow second;
    FakeBroadcasterHost host;
    host.settings.codeFontFamily = QStringLiteral("Mono");
    host.settings.codeFontSizePoints = 13;
    host.settings.csvGrouping = false;
    host.windows = {&first, &second};
    GlobalDisplayBroadcaster broadcaster(host);
    broadcaster.applyCodeFontToAllWindows();
    host.settings.codeFontSizePoints = 15;
    broadcaster.applyCodeFontToAllWindows();
    // The whole log is compared, so building a window must log nothing, and the second size must
    // be 15, not 13 again.
    EXPECT_EQ(first.log, (QStringList{"web font Mono 13", "pdf font Mono 13", "web font Mono 15", "pdf font Mono 15"}));
    broadcaster.applyCsvNumberFormatToAllWindows();
    EXPECT_EQ(second.log.last(), "pdf csv 0");
    broadcaster.addBookmarks({"/docs/a.md", "/docs/b.md"});
    EXPECT_EQ(host.bookmarked, (QStringList{"/docs/a.md", "/docs/b.md"}));
    // Two bookmarks were added in one call, yet the toolbar is refreshed once. The count covers
    // the whole test, so the font and CSV calls must not have refreshed it.
    EXPECT_EQ(first.toolbarRefreshes, 1);
    EXPECT_EQ(second.log.last(), "pdf jumps []");
}

} // namespace
