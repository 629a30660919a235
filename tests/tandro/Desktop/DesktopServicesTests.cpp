#include "tandro/Desktop/DesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// Captures what would be handed to the desktop's handler.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Schemes that have to be refused are caught too, so a URL wrongly passed on ends up in the
    // list instead of starting a program.
    UrlSink()
    {
        // Keep this list the same as the destructor's, which has to undo each of these
        // registrations.
        for (const char *scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // QDesktopServices holds the receiver by scheme, so the handlers must go before the object
    // does.
    ~UrlSink() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    // Called by name through the meta-object: it has to stay a slot, and its name has to match the
    // string given to setUrlHandler.
    void open(const QUrl &url) { opened << url; }
};

// A file manager on the session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per call, holding all the URIs of that call.
    QList<QStringList> shown;

public slots:
    // Name and parameter types form the D-Bus method that callers look up, a string list and then
    // a string. Renaming the slot or changing a parameter would make the call fail.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

} // namespace

TEST(Desktop, OnlyWebAndMailAddressesGoToTheDesktop)
{
    UrlSink sink;
    struct Case {
        QString url;
        bool handedOn;
    };
    const Case cases[] = {
        {"https://example.com/a", true},
        {"http://example.com", true},
        {"mailto:someone@example.com", true},
        {"mailto:", false},
        {"http:///nohost", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Desktop::openWebAddress(QUrl(c.url)), c.handedOn) << c.url.toStdString();
    // Three of the nine addresses arrive, in the order they were tried. This catches an address
    // that was handed on although the call returned false.
    EXPECT_EQ(sink.opened, (QList<QUrl>{QUrl("https://example.com/a"), QUrl("http://example.com"),
                                        QUrl("mailto:someone@example.com")}));
}

TEST(Desktop, FileTypeIconsAreMadeOnceAndFollowTheStyle)
{
    // Every sidebar row paints one: a fresh icon read its image files again
    // for each row of every frame.
    const struct {
        const char *path;
        bool folder;
    } cases[] = {{"/tmp/folder", true}, {"/tmp/file.unknown-kind", false}, {"/tmp/notes.md", false}};
    for (const auto &c : cases) {
        const QIcon first = Desktop::fileTypeIcon(QString::fromLatin1(c.path), c.folder);
        const QIcon again = Desktop::fileTypeIcon(QString::fromLatin1(c.path), c.folder);
        ASSERT_FALSE(first.isNull()) << c.path;
        EXPECT_EQ(first.cacheKey(), again.cacheKey()) << c.path;
    }
    // A new style draws its own icons.
    const QIcon before = Desktop::fileTypeIcon(QStringLiteral("/tmp/folder"), true);
    // Setting a style deletes the one it replaces, so the name is read first and is what the
    // restore below relies on.
    QStyle *previous = QApplication::style();
    const QString previousName = previous->name();
    QApplication::setStyle(QStringLiteral("Windows"));
    const QIcon after = Desktop::fileTypeIcon(QStringLiteral("/tmp/folder"), true);
    // A folder icon from the icon theme does not depend on the style, so a changed key can be
    // expected only without one.
    if (QIcon::fromTheme(QStringLiteral("folder")).isNull()) {
        EXPECT_NE(before.cacheKey(), after.cacheKey());
    }
    QApplication::setStyle(previousName);
}

// One rule for a type's icon, whichever way the type was judged (by the name
// in lists, by the extension for bookmarks, by the content for the view that
// stands in for a file): the same icon for the same type, and never none.
TEST(Desktop, ATypeHasOneIconWhereverItWasJudged)
{
    const QMimeDatabase types;
    // The last name is unknown to the MIME database and gives an invalid type, which still has to
    // get an icon.
    for (const char *name : {"text/markdown", "image/png", "application/octet-stream", "application/x-no-such-type"}) {
        const QMimeType type = types.mimeTypeForName(QString::fromLatin1(name));
        const QIcon icon = Desktop::mimeTypeIcon(type);
        EXPECT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(Desktop::mimeTypeIcon(type).cacheKey(), icon.cacheKey()) << name;
    }
    // The path is judged by its name as Markdown, so both calls must end at the same cached icon.
    EXPECT_EQ(Desktop::fileTypeIcon(QStringLiteral("/tmp/notes.md"), false).cacheKey(),
              Desktop::mimeTypeIcon(types.mimeTypeForName(QStringLiteral("text/markdown"))).cacheKey());
}

TEST(Desktop, CopyTextReplacesTheClipboard)
{
    // Put there first, so that a copy that does nothing cannot pass on text left by something
    // else.
    QApplication::clipboard()->setText("before");
    Desktop::copyText("guide.md");
    EXPECT_EQ(QApplication::clipboard()->text(), "guide.md");
}

// Without a theme folder icon the style's stands in. It is made once per
// style (the style reads its image files anew for each), and a new style's
// takes its place.
TEST(Desktop, TheStylesStandInFolderIconIsMadeOncePerStyle)
{
    if (!QIcon::fromTheme(QStringLiteral("folder")).isNull())
        GTEST_SKIP() << "the icon theme has a folder icon";
    const QIcon first = Desktop::fileTypeIcon(QStringLiteral("/tmp"), true);
    ASSERT_FALSE(first.isNull());
    // Another folder, same key: the icon is kept per style and not per path.
    EXPECT_EQ(Desktop::fileTypeIcon(QStringLiteral("/usr"), true).cacheKey(), first.cacheKey());

    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    const QIcon restyled = Desktop::fileTypeIcon(QStringLiteral("/tmp"), true);
    QApplication::setStyle(QStyleFactory::create(styleName));
    EXPECT_FALSE(restyled.isNull());
    EXPECT_NE(restyled.cacheKey(), first.cacheKey()) << "the icon of the style gone";
}

TEST(FileManagerRevealer, AsksTheFileManagerOverTheSessionBus)
{
    // A connection of its own, apart from the sessionBus() one the revealer uses, so the call
    // travels between two bus clients.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    // A new name for each run keeps parallel runs from competing for it. Id128 gives plain hex
    // digits, without the braces a bus name may not contain.
    const QString service = "com.quorvi.tandro.test.fm" + QUuid::createUuid().toString(QUuid::Id128);
    FakeFileManager manager;
    // The object is there before the name is, so whoever finds the service also finds its object.
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    QList<QUrl> folders;
    FileManagerRevealer revealer(QDBusConnection::sessionBus(), service,
                                 [&](const QUrl &folder) { folders << folder; });
    revealer.reveal("/tmp/some folder/a b.md");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 5000));
    EXPECT_EQ(manager.shown, QList<QStringList>{{"file:///tmp/some%20folder/a%20b.md"}});
    // Time for the reply to come back: a fallback that opened the folder in spite of the answer
    // would show up here.
    QTest::qWait(50);
    EXPECT_TRUE(folders.isEmpty());
    bus.unregisterService(service);
    QDBusConnection::disconnectFromBus("fake-file-manager");
}

TEST(FileManagerRevealer, OpensTheContainingFolderWhenNoFileManagerAnswers)
{
    QList<QUrl> folders;
    const auto opener = [&](const QUrl &folder) { folders << folder; };
    // Two ways to get no answer: a service name nobody owns on the bus, and below a connection
    // that was never made.
    FileManagerRevealer absent(QDBusConnection::sessionBus(), "com.quorvi.tandro.test.nobody", opener);
    absent.reveal("/tmp/some folder/a.md");
    FileManagerRevealer disconnected(QDBusConnection(QStringLiteral("never-connected")), "x.y", opener);
    disconnected.reveal("/tmp/b.md");
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders.size() == 2; }, 5000));
    // Checked without regard to order, since the two fallbacks may finish in either one.
    EXPECT_TRUE(folders.contains(QUrl::fromLocalFile("/tmp/some folder")));
    EXPECT_TRUE(folders.contains(QUrl::fromLocalFile("/tmp")));
}

#include "DesktopServicesTests.moc"
