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
// in order.
struct LoggedWindow {
    LoggedWindow()
    {
        web->sharedLog = &log;
        pdf->sharedLog = &log;
        commands = std::make_unique<DocumentCommandController>(
            surfaces, zoomStore, CurrentDocumentRef(*doc.store, QStringLiteral("/docs/a.md")), host);
        doc.show("/docs/a.md");
    }

    QStringList log;
    std::shared_ptr<FakeDocumentSurface> web = std::make_shared<FakeDocumentSurface>("web");
    std::shared_ptr<FakeDocumentSurface> pdf = std::make_shared<FakeDocumentSurface>("pdf");
    DocumentSurfaces surfaces{nullptr, web, pdf};
    FakeDocumentStore doc;
    const std::unique_ptr<UserDefaults> zoomDefaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*zoomDefaults};
    const ViewerCapabilities nothingAllowed{};
    FakeDocumentCommandHost host{nothingAllowed};
    std::unique_ptr<DocumentCommandController> commands;
};

TEST(GlobalDisplayBroadcasterTest, EveryWindowGetsThePreferencesReadAtTheCall)
{
    LoggedWindow first;
    LoggedWindow second;
    GlobalDisplayBroadcaster::CodeFont font{QStringLiteral("Mono"), 13};
    QStringList bookmarked;
    int toolbarRefreshes = 0;
    GlobalDisplayBroadcaster broadcaster(
        [&] { return font; },
        [] {
            return GlobalDisplayBroadcaster::CsvNumberFormat{false, CsvNegativeStyle::plain};
        },
        [&](const QString &path) { bookmarked << path; },
        [&] {
            return QList<DisplayBroadcastTarget>{{first.commands.get(), [&] { ++toolbarRefreshes; }},
                                                 {second.commands.get(), {}}};
        });
    broadcaster.applyCodeFontToAllWindows();
    font.points = 15;
    broadcaster.applyCodeFontToAllWindows();
    EXPECT_EQ(first.log, (QStringList{"web font Mono 13", "pdf font Mono 13", "web font Mono 15", "pdf font Mono 15"}));
    broadcaster.applyCsvNumberFormatToAllWindows();
    EXPECT_EQ(second.log.last(), "pdf csv 0");
    broadcaster.addBookmarks({"/docs/a.md", "/docs/b.md"});
    EXPECT_EQ(bookmarked, (QStringList{"/docs/a.md", "/docs/b.md"}));
    EXPECT_EQ(toolbarRefreshes, 1);
    EXPECT_EQ(second.log.last(), "pdf jumps []");
}

} // namespace
