#include "tandro/Document/GlobalDisplayBroadcaster.h"
#include "tandro/Document/ViewerDisplayOptionsApplier.h"

#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Document/DocumentSurfaces.h"
#include "tandro/Document/ViewerDocumentPresenter.h"
#include "tandro/Viewer/ZoomStore.h"

#include "tests/tandro/Document/DocumentFakes.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

namespace {

// One window with fake surfaces whose sidebar and toolbar calls are logged
// in order, together with the surfaces' calls.
struct LoggedWindow {
    LoggedWindow()
    {
        web->sharedLog = &log;
        pdf->sharedLog = &log;
        commands = std::make_unique<DocumentCommandController>(
            surfaces, zoomStore, CurrentDocumentRef(*doc.store, QStringLiteral("/docs/a.md")),
            [] { return ViewerCapabilities{}; }, [](double) {}, [](double, const QString &, ViewerBridge::ViewMode) {});
        presenter = std::make_unique<ViewerDocumentPresenter>(*doc.store, zoomStore, *commands,
                                                              CurrentDocumentRef(*doc.store, "/docs/a.md"),
                                                              ViewerDocumentPresenter::Callbacks{});
        window.store = doc.store.get();
        window.presenter = presenter.get();
        window.documentCommands = commands.get();
        window.setSortOrderAndRelist = [this](CLISortOrderOption order) { log << "sort " + rawValue(order); };
        window.setShowHiddenFilesAndRelistIfChanged = [this](bool show) {
            log << QStringLiteral("hidden %1").arg(show);
        };
        window.setSidebarCollapsed = [this](bool collapsed) { log << QStringLiteral("collapsed %1").arg(collapsed); };
        window.refreshToolbar = [this] { log << "toolbar"; };
        doc.show("/docs/a.md");
    }

    QStringList log;
    std::shared_ptr<FakeDocumentSurface> web = std::make_shared<FakeDocumentSurface>("web");
    std::shared_ptr<FakeDocumentSurface> pdf = std::make_shared<FakeDocumentSurface>("pdf");
    DocumentSurfaces surfaces{nullptr, web, pdf};
    FakeDocumentStore doc;
    const std::unique_ptr<UserDefaults> zoomDefaults = UserDefaults::makeInMemory();
    ZoomStore zoomStore{*zoomDefaults};
    std::unique_ptr<DocumentCommandController> commands;
    std::unique_ptr<ViewerDocumentPresenter> presenter;
    DisplayOptionsTarget window;
};

TEST(ViewerDisplayOptionsApplierTest, OptionsReachTheWindowInOrder)
{
    struct Case {
        const char *name;
        CLIOpenOptions options;
        bool forceSidebarVisible;
        QStringList expected;
    };
    CLIOpenOptions sort;
    sort.sortOrder = CLISortOrderOption::alphabetical;
    CLIOpenOptions all;
    all.sortOrder = CLISortOrderOption::foldersFirst;
    all.showHiddenFiles = true;
    all.showSidebar = false;
    const Case cases[] = {
        {"nothing", {}, false, {"toolbar", "web jumps []", "pdf jumps []"}},
        {"forced sidebar", {}, true, {"collapsed 0", "toolbar", "web jumps []", "pdf jumps []"}},
        {"sort order", sort, false, {"sort alphabetical", "toolbar", "web jumps []", "pdf jumps []"}},
        {"the options' sidebar wins over forcing",
         all,
         true,
         {"sort folders-first", "hidden 1", "collapsed 1", "toolbar", "web jumps []", "pdf jumps []"}},
    };
    for (const Case &c : cases) {
        LoggedWindow w;
        ViewerDisplayOptionsApplier::apply(c.options, w.window, c.forceSidebarVisible);
        EXPECT_EQ(w.log, c.expected) << c.name;
    }
}

TEST(ViewerDisplayOptionsApplierTest, LineNumbersAndDisplayOverridesReachTheStore)
{
    LoggedWindow w;
    CLIOpenOptions options;
    options.showLineNumbers = true;
    options.displayMode = CLIDisplayModeOption::source;
    options.line = 7;
    ViewerDisplayOptionsApplier::apply(options, w.window, false);
    EXPECT_TRUE(w.doc.store->lineNumbersSetting().isEnabled());
    EXPECT_EQ(w.doc.store->displayMode(), ViewerDisplayMode::source);
    ASSERT_TRUE(w.doc.store->revealLineRequest());
    EXPECT_EQ(w.doc.store->revealLineRequest()->line, 7);
    EXPECT_FALSE(w.doc.defaults->optionalBool("ShowLineNumbers").has_value()) << "an override is not stored";
}

TEST(ViewerDisplayOptionsApplierTest, AFolderWindowTakesOrderChangedHiddenFilesSidebarAndANewComparisonTarget)
{
    struct Case {
        const char *name;
        CLIOpenOptions options;
        QStringList expected;
    };
    const auto options = [](auto set) {
        CLIOpenOptions o;
        set(o);
        return o;
    };
    const Case cases[] = {
        {"nothing, and what only documents have",
         options([](CLIOpenOptions &o) {
             o.showLineNumbers = true;
             o.displayMode = CLIDisplayModeOption::source;
             o.line = 3;
         }),
         {}},
        {"hidden files already as asked: no relist", options([](CLIOpenOptions &o) { o.showHiddenFiles = false; }), {}},
        {"hidden files changed", options([](CLIOpenOptions &o) { o.showHiddenFiles = true; }), {"listing - hidden 1"}},
        {"a sort order relists even when unchanged, with an equal hidden value dropped",
         options([](CLIOpenOptions &o) {
             o.sortOrder = CLISortOrderOption::foldersFirst;
             o.showHiddenFiles = false;
         }),
         {"listing folders-first hidden -"}},
        {"sidebar shown, never forced", options([](CLIOpenOptions &o) { o.showSidebar = true; }), {"collapsed 0"}},
        {"the same comparison target",
         options([](CLIOpenOptions &o) { o.comparisonTarget = CLIComparisonTargetOption::parentBranch; }),
         {}},
        {"another comparison target",
         options([](CLIOpenOptions &o) {
             o.comparisonTarget = CLIComparisonTargetOption::head;
             o.showSidebar = false;
         }),
         {"collapsed 1", "target 2"}},
    };
    for (const Case &c : cases) {
        QStringList log;
        FolderOptionsTarget window;
        window.showsHiddenFiles = [] { return false; };
        window.overrideListing = [&log](std::optional<CLISortOrderOption> order, std::optional<bool> hidden) {
            log << QStringLiteral("listing %1 hidden %2")
                       .arg(order ? rawValue(*order) : QStringLiteral("-"),
                            hidden ? QString::number(*hidden) : QStringLiteral("-"));
        };
        window.setSidebarCollapsed = [&log](bool collapsed) { log << QStringLiteral("collapsed %1").arg(collapsed); };
        window.comparisonTarget = [] { return GitComparisonTarget::parentBranch; };
        window.setComparisonTarget = [&log](GitComparisonTarget target) {
            log << QStringLiteral("target %1").arg(int(target));
        };
        ViewerDisplayOptionsApplier::applyToFolderWindow(c.options, window);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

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
