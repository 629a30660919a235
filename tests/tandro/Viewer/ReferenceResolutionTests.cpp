/*
 * Checks what becomes of a link in a viewed document, from its raw href to what the window is
 * asked to do. A fixture acts as host to the resolution coordinator over real temporary files and
 * records its callbacks; results arrive later, so tests wait for an expected number of them before
 * comparing. A second recording host stands behind the link menu, whose actions are triggered
 * directly. The last tests cover the missing-file alert, its text, its buttons and its remove
 * callback.
 */
#include "TandroKit/GitIndexing/DisabledGitFileIndex.h"
#include "tandro/Viewer/ReferenceResolutionCoordinator.h"
#include "tandro/ViewerViews/FileNotFoundUI.h"
#include "tandro/ViewerViews/ReferenceContextMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// What the coordinator has asked of its host. The opened and fragments lists grow together, so
// equal indexes describe the same request.
struct Recorded {
    QList<std::pair<QString, OpenDisposition>> opened;
    QStringList fragments; // of each opened
    QList<QUrl> external;
    QStringList notFound;
    QList<std::pair<QUrl, bool>> menus;
    // Fragments are left out because each belongs to an opened entry that is already counted:
    // opening one file adds 1, not 2.
    int count() const { return int(opened.size() + external.size() + notFound.size() + menus.size()); }
};

// Host and test data in one object. It hands itself to the coordinator by reference, so it must
// outlive the coordinator and stay at one address.
struct CoordinatorFixture : ReferenceResolutionHost {
    CoordinatorFixture()
    {
        // The temporary directory may itself sit behind a symbolic link. Expected paths are built
        // from the canonical root so that they match resolved ones.
        root = QDir(dir.path()).canonicalPath();
        QDir().mkpath(root + "/docs");
        QFile(root + "/docs/guide.md").open(QIODevice::WriteOnly);
        QFile(root + "/README.md").open(QIODevice::WriteOnly);
        auto index = std::make_shared<DisabledGitFileIndex>();
        coordinator = std::make_unique<ReferenceResolutionCoordinator>(
            index, TrackedPathResolver(std::make_shared<DefaultFileReader>(), index), *this);
        // Relative links are resolved from the directory of this document: docs/guide.md becomes
        // docs/guide.md under root.
        base = root + "/README.md";
    }

    // ReferenceResolutionHost
    std::optional<QString> referenceBase() const override { return base; }
    void openReference(const QString &path, const QString &fragment, OpenDisposition disposition) override
    {
        recorded.opened.append({path, disposition});
        recorded.fragments.append(fragment);
    }
    void openWebAddress(const QUrl &url) override { recorded.external << url; }
    void presentMissingReference(const QString &path) override { recorded.notFound << path; }
    void presentReferenceMenu(const QUrl &url, bool external) override { recorded.menus.append({url, external}); }

    // Runs the event loop until the count is reached or five seconds pass, then a little longer,
    // so that a surplus callback breaks the exact comparison. A timeout is recorded as a failure
    // but does not end the test.
    void waitFor(int count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorded.count() >= count; }, 5000));
        QTest::qWait(20); // nothing further arrives
        EXPECT_EQ(recorded.count(), count);
    }

    QTemporaryDir dir;
    QString root;
    // Empty stands for a window without a document; a test resets it to get that state.
    std::optional<QString> base;
    Recorded recorded;
    // Declared last and so destroyed first, while the recorder and the directory it may still use
    // are alive.
    std::unique_ptr<ReferenceResolutionCoordinator> coordinator;
};

} // namespace

TEST(ReferenceResolutionCoordinator, ClicksOpenFilesAndHandWebLinksOnAndReportMissingFiles)
{
    CoordinatorFixture f;
    f.coordinator->handleOpenReference("docs/guide.md", OpenDisposition::newTab);
    f.coordinator->handleOpenReference("https://example.com/page", OpenDisposition::newWindow);
    // The fragment must not end up in the reported path, which is expected to finish in
    // missing.md.
    f.coordinator->handleOpenReference("missing.md#part", OpenDisposition::currentTab);
    f.coordinator->handleOpenReference("javascript:alert(1)", OpenDisposition::currentTab);
    f.coordinator->handleOpenReference("#top", OpenDisposition::currentTab);
    // Five clicks give three callbacks: the script address and the bare #top link reach none of
    // them.
    f.waitFor(3);
    EXPECT_EQ(f.recorded.opened,
              (QList<std::pair<QString, OpenDisposition>>{{f.root + "/docs/guide.md", OpenDisposition::newTab}}));
    // A web link goes to the desktop whatever keys were held.
    EXPECT_EQ(f.recorded.external, QList<QUrl>{QUrl("https://example.com/page")});
    // "Not found" names the path the link pointed at.
    EXPECT_EQ(f.recorded.notFound, QStringList{f.root + "/missing.md"});
}

TEST(ReferenceResolutionCoordinator, AFileOpensWithTheFragmentItsLinkNamed)
{
    struct Case {
        QString href;
        QString fragment; // as written: the page decodes it by its own rule
    };
    // The percent text must stay encoded, a query belongs to neither the path nor the fragment,
    // and a lone # counts as no fragment.
    const QList<Case> cases{
        {"docs/guide.md#usage", "usage"},
        {"docs/guide.md#caf%C3%A9", "caf%C3%A9"},
        {"docs/guide.md?plain=1#l-10", "l-10"},
        {"docs/guide.md#", ""},
        {"docs/guide.md", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.href.toStdString());
        // A new fixture for each case keeps the recorded lists at one entry.
        CoordinatorFixture f;
        f.coordinator->handleOpenReference(c.href, OpenDisposition::currentTab);
        f.waitFor(1);
        // Using value(0) gives an empty pair when nothing was opened, so the check fails cleanly
        // instead of reading past the end.
        EXPECT_EQ(f.recorded.opened.value(0).first, f.root + "/docs/guide.md");
        EXPECT_EQ(f.recorded.fragments, QStringList{c.fragment});
    }
}

TEST(ReferenceResolutionCoordinator, ContextMenuOnlyForWebLinksAndExistingFiles)
{
    CoordinatorFixture f;
    f.coordinator->handleContextMenu("docs/guide.md");
    f.coordinator->handleContextMenu("mailto:someone@example.com");
    f.coordinator->handleContextMenu("missing.md");
    f.coordinator->handleContextMenu("ftp://example.com");
    f.coordinator->handleContextMenu("README.md#caf%C3%A9");
    // Five requests give three menus. The ftp link and the missing file get none, and unlike a
    // click, the missing file is not reported either.
    f.waitFor(3);
    ASSERT_EQ(f.recorded.menus.size(), 3);
    // Looked up with contains because results may arrive in a different order from the requests.
    EXPECT_TRUE(f.recorded.menus.contains(std::pair{QUrl::fromLocalFile(f.root + "/docs/guide.md"), false}));
    // The menu's open items take the link's fragment, as written, as a click does.
    QUrl withFragment = QUrl::fromLocalFile(f.root + "/README.md");
    // In decoded mode a percent sign is an ordinary character. Qt therefore keeps the text as
    // written, where another mode could read it as an encoded é.
    withFragment.setFragment("caf%C3%A9", QUrl::DecodedMode);
    EXPECT_TRUE(f.recorded.menus.contains(std::pair{withFragment, false}));
    EXPECT_TRUE(f.recorded.menus.contains(std::pair{QUrl("mailto:someone@example.com"), true}));
    EXPECT_TRUE(f.recorded.notFound.isEmpty());
}

TEST(ReferenceResolutionCoordinator, BatchesMapLocalFilesOnlyAndWindowsWithoutDocumentDoNothing)
{
    CoordinatorFixture f;
    // The optional tells a callback that has not run yet from one that delivered an empty map.
    std::optional<QMap<QString, QString>> answer;
    f.coordinator->resolveReferences({"https://example.com", "docs/guide.md", "missing.md"},
                                     [&](const QMap<QString, QString> &map) { answer = map; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    // Keys are the hrefs exactly as passed in and values are absolute paths. The web link and the
    // missing file are simply left out.
    EXPECT_EQ(*answer, (QMap<QString, QString>{{"docs/guide.md", f.root + "/docs/guide.md"}}));

    f.base.reset();
    answer.reset();
    // Without a base the callback has to run before this call returns, since nothing here waits
    // for it.
    f.coordinator->resolveReferences({"docs/guide.md"}, [&](const QMap<QString, QString> &map) { answer = map; });
    ASSERT_TRUE(answer.has_value()); // at once
    EXPECT_TRUE(answer->isEmpty());
    // An invalid future tells the caller that there is no pending work to wait for.
    EXPECT_FALSE(f.coordinator->handleOpenReference("docs/guide.md", OpenDisposition::currentTab).isValid());
    EXPECT_FALSE(f.coordinator->handleContextMenu("docs/guide.md").isValid());
    // Gives a stray late callback time to show up before the count of zero is checked.
    QTest::qWait(50);
    EXPECT_EQ(f.recorded.count(), 0);
}

TEST(ReferenceResolutionCoordinator, ResultsArrivingAfterTheCoordinatorIsGoneReachNobody)
{
    CoordinatorFixture f;
    const QFuture<void> opened = f.coordinator->handleOpenReference("docs/guide.md", OpenDisposition::currentTab);
    // Destroyed straight after the click with no wait in between. The future held by the test must
    // still finish, as cancelled, so that nobody waits on it forever.
    f.coordinator.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.isFinished(); }, 5000));
    EXPECT_TRUE(opened.isCanceled());
    EXPECT_EQ(f.recorded.count(), 0);
}

TEST(ReferenceContextMenu, ItemsForWebAndLocalLinks)
{
    using Kind = ReferenceContextMenu::Action::Kind;
    for (const bool external : {true, false}) {
        const QList<ReferenceContextMenu::Item> items = ReferenceContextMenu::items(external);
        // The third field is whether the item is enabled and the fourth whether a separator
        // follows it, as the built menu below shows. Reveal and copy path are switched off for web
        // links but not removed, so item positions are the same for both kinds.
        const QList<ReferenceContextMenu::Item> expected = {
            {"sidebar.context.open", ReferenceContextMenu::Action::open(OpenDisposition::currentTab), true, false},
            {"sidebar.context.openInNewTab", ReferenceContextMenu::Action::open(OpenDisposition::newTab), true, false},
            {"sidebar.context.openInNewWindow", ReferenceContextMenu::Action::open(OpenDisposition::newWindow), true,
             true},
            {"sidebar.context.revealInFileManager", ReferenceContextMenu::Action::of(Kind::revealInFileManager),
             !external, true},
            {"link.context.copyName", ReferenceContextMenu::Action::of(Kind::copyName), true, false},
            {"sidebar.context.copyPath", ReferenceContextMenu::Action::of(Kind::copyRelativePath), !external, false},
        };
        EXPECT_EQ(items, expected) << external;
    }
    // The caller owns the returned menu. No presenter is needed because this menu is read and
    // never triggered.
    std::unique_ptr<QMenu> menu(ReferenceContextMenu::makeMenu(QUrl("https://example.com"), true, nullptr));
    QStringList shown;
    for (QAction *action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("--")
                                        : action->text() + (action->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(shown, QStringList({"Open", "Open in New Tab", "Open in New Window", "--", "Show in File Manager (off)",
                                  "--", "Copy Name", "Copy Relative Path (off)"}));
}

// A window as its link menus reach it, recording what they ask.
struct RecordingMenuHost final : ReferenceMenuHost {
    QList<std::pair<QString, OpenDisposition>> opened;
    QStringList fragments; // of each opened
    QList<QUrl> external;
    QStringList revealed;
    // The answer for whatever path is asked about. The test clears it to act as a file that has no
    // relative path.
    std::optional<QString> relative = QStringLiteral("docs/guide.md");

    std::optional<QString> relativePathForCopy(const QString &) const override { return relative; }
    void openReference(const QString &path, const QString &fragment, OpenDisposition d) override
    {
        opened.append({path, d});
        fragments.append(fragment);
    }
    void openWebAddress(const QUrl &url) override { external << url; }
    void revealInFileManager(const QString &path) override { revealed << path; }
};

TEST(ReferenceMenuPresenter, PerformsEachAction)
{
    RecordingMenuHost host;
    ReferenceMenuPresenter presenter(host);

    // The menus are declared after the presenter, so they are destroyed before the object their
    // actions call.
    const auto itemsOf = [&](const QUrl &url, bool isExternal) {
        return std::unique_ptr<QMenu>(ReferenceContextMenu::makeMenu(url, isExternal, &presenter));
    };
    // With separators dropped, an index is an item's place in the list: 0 to 2 are the open items,
    // 3 reveals, 4 copies the name and 5 copies the relative path.
    const auto nonSeparators = [](QMenu &menu) {
        QList<QAction *> actions;
        for (QAction *action : menu.actions()) {
            if (!action->isSeparator())
                actions << action;
        }
        return actions;
    };

    // Web link: every open item goes to the desktop.
    auto web = itemsOf(QUrl("https://example.com/docs/page.html"), true);
    auto webItems = nonSeparators(*web);
    webItems[2]->trigger();
    EXPECT_EQ(host.external, QList<QUrl>{QUrl("https://example.com/docs/page.html")});
    EXPECT_TRUE(host.opened.isEmpty());
    // The name of a web link is the last segment of its path.
    webItems[4]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "page.html");

    // Local file.
    const QString file = "/repo/docs/guide.md";
    auto local = itemsOf(QUrl::fromLocalFile(file), false);
    auto localItems = nonSeparators(*local);
    localItems[1]->trigger();
    EXPECT_EQ(host.opened, (QList<std::pair<QString, OpenDisposition>>{{file, OpenDisposition::newTab}}));
    localItems[3]->trigger();
    EXPECT_EQ(host.revealed, QStringList{file});
    localItems[4]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "guide.md"); // the bare name, not the path
    localItems[5]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "docs/guide.md");
    // No relative path: the clipboard keeps what it had.
    host.relative.reset();
    localItems[5]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "docs/guide.md");

    // A link with a fragment: both open items carry it, as written, as a
    // click does; the name copied is the file's alone.
    QUrl section = QUrl::fromLocalFile(file);
    // The space and the percent text must both reach the host unchanged.
    section.setFragment("caf%C3%A9 2", QUrl::DecodedMode);
    auto sectionItems = itemsOf(section, false);
    const QList<QAction *> sectionActions = nonSeparators(*sectionItems);
    sectionActions[1]->trigger();
    sectionActions[2]->trigger();
    // The first entry is the new-tab open of the plain file above, so it is skipped here; the
    // empty string leading the fragments belongs to it.
    EXPECT_EQ(host.opened.mid(1), (QList<std::pair<QString, OpenDisposition>>{{file, OpenDisposition::newTab},
                                                                              {file, OpenDisposition::newWindow}}));
    EXPECT_EQ(host.fragments, (QStringList{"", "caf%C3%A9 2", "caf%C3%A9 2"}));
    sectionActions[4]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "guide.md");
    // Emptied so that the last check can speak for the stray action alone.
    host.opened.clear();

    // An item without its invocation does nothing.
    QAction stray("stray");
    presenter.performMenuAction(&stray);
    EXPECT_TRUE(host.opened.isEmpty());
}

TEST(FileNotFoundUI, AlertShowsTheResolvedPathAndOptionalRemoveButton)
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    QDir().mkpath(root + "/real");
    ASSERT_TRUE(QFile::link(root + "/real", root + "/link"));

    // The directory is reached through a link but the file itself does not exist, so resolving has
    // to cope with a missing last part: link/gone.md is shown as real/gone.md.
    std::unique_ptr<QMessageBox> plain(FileNotFoundUI::makeAlert(root + "/link/gone.md", false));
    EXPECT_EQ(plain->text(), "The file could not be found.");
    EXPECT_EQ(plain->informativeText(), root + "/real/gone.md");
    EXPECT_EQ(plain->icon(), QMessageBox::Warning);
    ASSERT_EQ(plain->buttons().size(), 1);
    EXPECT_EQ(plain->buttons()[0]->text(), "OK");

    std::unique_ptr<QMessageBox> withBookmark(FileNotFoundUI::makeAlert(root + "/gone.md", true));
    QStringList titles;
    for (QAbstractButton *button : withBookmark->buttons())
        titles << button->text();
    // Sorted so that the check does not depend on the order in which the box lists its buttons.
    titles.sort();
    EXPECT_EQ(titles, QStringList({"OK", "Remove Bookmark"}));
}

TEST(FileNotFoundUI, RemoveBookmarkCallbackRunsOnlyForItsButton)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int removed = 0;
    for (const bool chooseRemove : {false, true}) {
        // The call returns with the alert still open as a child of the window, which is how the
        // test finds it and clicks.
        FileNotFoundUI::present("/nonexistent/gone.md", &window, [&] { ++removed; });
        QMessageBox *alert = window.findChild<QMessageBox *>();
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton *button : alert->buttons()) {
            // On the first pass this picks the button that is not Remove Bookmark, on the second
            // the one that is.
            if ((button->text() == "Remove Bookmark") == chooseRemove) {
                button->click();
                break;
            }
        }
        // The old alert must be gone before the next pass, or findChild could return it again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<QMessageBox *>() == nullptr; }, 2000));
    }
    // Two alerts were answered and one removal counted, so dismissing the alert left the callback
    // alone.
    EXPECT_EQ(removed, 1);
}
