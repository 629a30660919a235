// The desktop's recent-files list: our entries go in with our name and the
// file's type, other applications' entries stay (also those written while
// ours is made), a file that cannot be read or is no regular file is never
// written over, and our own entries come back newest first.
#include "tandro/Desktop/DesktopRecentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandro;

namespace {

// What another program wrote: two entries of its own, one with metadata of
// several applications.
const char *foreignList = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/someone/photo.png" added="2024-01-02T10:00:00Z" modified="2024-01-02T10:00:00Z" visited="2024-01-02T10:00:00Z">
    <title>Holiday</title>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="image/png"/>
        <bookmark:groups><bookmark:group>Graphics</bookmark:group></bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="Image Viewer" exec="&apos;viewer&apos; %u" modified="2024-01-02T10:00:00Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
  <bookmark href="file:///home/someone/notes%20today.txt" added="2024-01-03T10:00:00Z" modified="2024-01-03T10:00:00Z" visited="2024-01-03T10:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:applications>
          <bookmark:application name="Text Editor" exec="&apos;editor&apos; %u" modified="2024-01-03T10:00:00Z" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

struct Entry {
    QString href;
    QString mimeType;
    QStringList applications;
    QString title;
};

QList<Entry> entries(const QString &file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&in);
    QList<Entry> result;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("bookmark"))
            result.append({xml.attributes().value("href").toString(), {}, {}, {}});
        else if (xml.name() == QLatin1String("mime-type") && !result.isEmpty())
            result.last().mimeType = xml.attributes().value("type").toString();
        else if (xml.name() == QLatin1String("application") && !result.isEmpty())
            result.last().applications.append(xml.attributes().value("name").toString());
        else if (xml.name() == QLatin1String("title") && !result.isEmpty())
            result.last().title = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return result;
}

void writeForeignList(const QString &file)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(foreignList);
}

const Entry *find(const QList<Entry> &list, const QString &href)
{
    for (const Entry &entry : list) {
        if (entry.href == href)
            return &entry;
    }
    return nullptr;
}

QString uri(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

const DesktopRecentFiles::Application us{QStringLiteral("tandro"), QStringLiteral("'/opt/tandro' %u")};

// The check that our entries stayed waits on the event loop.
bool waitUntilWritten(const DesktopRecentFiles &recents)
{
    const QFuture<void> written = recents.written();
    return QTest::qWaitFor([&] { return written.isFinished(); }, 60000);
}

} // namespace

TEST(DesktopRecentFilesTest, OurEntriesJoinAListAnotherProgramWroteAndItsEntriesStay)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    writeForeignList(list);
    const QString markdown = dir.filePath("read me.md");
    QFile(markdown).open(QIODevice::WriteOnly);

    DesktopRecentFiles recent(list, us);
    recent.noteOpened(markdown);
    recent.noteOpened("/home/someone/notes today.txt");
    ASSERT_TRUE(waitUntilWritten(recent));

    const QList<Entry> after = entries(list);
    ASSERT_EQ(after.size(), 3);
    const Entry *photo = find(after, "file:///home/someone/photo.png");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->applications, QStringList{"Image Viewer"});
    EXPECT_EQ(photo->title, "Holiday");
    EXPECT_EQ(photo->mimeType, "image/png");
    const Entry *notes = find(after, "file:///home/someone/notes%20today.txt");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->applications, (QStringList{"Text Editor", "tandro"})) << "our mark beside the other's";
    const Entry *ours = find(after, uri(markdown));
    ASSERT_TRUE(ours) << "the path is encoded as a file URI";
    EXPECT_EQ(ours->applications, QStringList{"tandro"});
    EXPECT_EQ(ours->mimeType, "text/markdown");
    EXPECT_EQ(QFileInfo(list).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions{})
        << "readable by the user only";

    // Clearing takes only our marks out: an entry only we noted goes.
    recent.clearOurs();
    ASSERT_TRUE(waitUntilWritten(recent));
    const QList<Entry> cleared = entries(list);
    ASSERT_EQ(cleared.size(), 2);
    EXPECT_EQ(find(cleared, "file:///home/someone/notes%20today.txt")->applications, QStringList{"Text Editor"});
    EXPECT_TRUE(find(cleared, "file:///home/someone/photo.png"));
}

TEST(DesktopRecentFilesTest, AListThatCannotBeReadIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    const QByteArray broken = QByteArray(foreignList).left(900);
    {
        QFile out(list);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(broken);
    }
    EXPECT_EQ(DesktopRecentFiles::add(list, {dir.filePath("a.md")}, us), DesktopRecentFiles::WriteResult::unreadable);
    EXPECT_EQ(DesktopRecentFiles::removeOurs(list, us.name), DesktopRecentFiles::WriteResult::unreadable);
    QFile in(list);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), broken);
    EXPECT_EQ(DesktopRecentFiles::entriesOf(list, us.name, 25), QStringList{});

    // Missing or empty: a list of our own is started, in a folder made for it.
    const QString fresh = dir.filePath("share/recently-used.xbel");
    EXPECT_EQ(DesktopRecentFiles::add(fresh, {dir.filePath("a.md")}, us), DesktopRecentFiles::WriteResult::written);
    QFile(list).resize(0);
    EXPECT_EQ(DesktopRecentFiles::add(list, {dir.filePath("a.md")}, us), DesktopRecentFiles::WriteResult::written);
    EXPECT_EQ(entries(list).size(), 1);
}

TEST(DesktopRecentFilesTest, OurEntriesComeBackNewestFirstAndOthersAreLeftOut)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    writeForeignList(list);
    const QString a = dir.filePath("a.md");
    const QString b = dir.filePath("b.md");
    ASSERT_EQ(DesktopRecentFiles::add(list, {a}, us), DesktopRecentFiles::WriteResult::written);
    QThread::msleep(20);
    ASSERT_EQ(DesktopRecentFiles::add(list, {b}, us), DesktopRecentFiles::WriteResult::written);
    EXPECT_EQ(DesktopRecentFiles::entriesOf(list, us.name, 25), (QStringList{b, a}));
    EXPECT_EQ(DesktopRecentFiles::entriesOf(list, us.name, 1), QStringList{b});
    EXPECT_EQ(DesktopRecentFiles::entriesOf(dir.filePath("missing.xbel"), us.name, 25), QStringList{});
}

namespace {

// What a GLib program does to note a file: read the list, add, write it
// anew (a new file renamed into place), with no lock.
void noteAsAnotherProgram(const QString &list, const char *uri)
{
    GBookmarkFile *file = g_bookmark_file_new();
    g_bookmark_file_load_from_file(file, QFile::encodeName(list).constData(), nullptr);
    g_bookmark_file_set_mime_type(file, uri, "text/plain");
    g_bookmark_file_add_application(file, uri, "Text Editor", "'editor' %u");
    EXPECT_TRUE(g_bookmark_file_to_file(file, QFile::encodeName(list).constData(), nullptr));
    g_bookmark_file_free(file);
}

// What a link holds, as written; empty when `path` is no link.
QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, length));
}

} // namespace

// A list linked to /dev/null is how a user turns it off; one linked to
// /dev/zero never ends. Neither is read nor written, nor is any other list
// that is not a regular file.
TEST(DesktopRecentFilesTest, AListThatIsNoRegularFileIsLeftAlone)
{
    QTemporaryDir dir;
    const QString note = dir.filePath("a.md");
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        std::function<bool(const QString &)> unchanged;
    } cases[] = {
        {"a link to /dev/null", [](const QString &list) { QFile::link("/dev/null", list); },
         [](const QString &list) { return linkTarget(list) == "/dev/null"; }},
        {"a link to /dev/zero", [](const QString &list) { QFile::link("/dev/zero", list); },
         [](const QString &list) { return linkTarget(list) == "/dev/zero"; }},
        {"a FIFO", [](const QString &list) { ::mkfifo(QFile::encodeName(list).constData(), 0600); },
         [](const QString &list) {
             struct stat info {};
             return ::lstat(QFile::encodeName(list).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
         }},
        {"a folder", [](const QString &list) { QDir().mkpath(list); },
         [](const QString &list) { return QFileInfo(list).isDir() && QDir(list).isEmpty(); }},
    };
    int number = 0;
    for (const auto &c : cases) {
        const QString list = dir.filePath(QStringLiteral("recently-used-%1.xbel").arg(++number));
        c.make(list);
        ASSERT_TRUE(c.unchanged(list)) << c.name;
        EXPECT_EQ(DesktopRecentFiles::add(list, {note}, us), DesktopRecentFiles::WriteResult::unreadable) << c.name;
        EXPECT_EQ(DesktopRecentFiles::removeOurs(list, us.name), DesktopRecentFiles::WriteResult::unreadable) << c.name;
        EXPECT_EQ(DesktopRecentFiles::entriesOf(list, us.name, 25), QStringList{}) << c.name;
        EXPECT_TRUE(c.unchanged(list)) << c.name << " is still what it was";
    }
    // Nothing was left beside them either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              4);
}

// A list behind a link to a regular file is read through the link and
// replaced in its own folder by the new list, as GLib programs replace it;
// nothing is written where the link leads.
TEST(DesktopRecentFilesTest, AListBehindALinkIsReadThroughItAndReplacedBesideIt)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("dotfiles/recently-used.xbel");
    QDir().mkpath(dir.filePath("dotfiles"));
    writeForeignList(kept);
    const QString list = dir.filePath("recently-used.xbel");
    ASSERT_TRUE(QFile::link(kept, list));
    ASSERT_EQ(DesktopRecentFiles::add(list, {dir.filePath("a.md")}, us), DesktopRecentFiles::WriteResult::written);
    EXPECT_TRUE(linkTarget(list).isEmpty()) << "a file of its own now";
    EXPECT_EQ(entries(list).size(), 3) << "the other program's entries read through the link";
    EXPECT_EQ(entries(kept).size(), 2) << "the linked file is as it was";
    EXPECT_EQ(QDir(dir.filePath("dotfiles")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Programs that write the list through GLib take no lock: what one wrote
// after our read and before our rename is not written over. The change is
// made again on what is there now, and both entries stay.
TEST(DesktopRecentFilesTest, AnEntryAnotherProgramWritesWhileOursIsMadeStays)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    writeForeignList(list);
    const QString ours = dir.filePath("ours.md");
    int rounds = 0;
    const auto theirs = [&] {
        if (++rounds == 1)
            noteAsAnotherProgram(list, "file:///home/someone/theirs.txt");
    };
    ASSERT_EQ(DesktopRecentFiles::add(list, {ours}, us, theirs), DesktopRecentFiles::WriteResult::written);
    EXPECT_EQ(rounds, 2) << "made again after the other program's write";
    const QList<Entry> after = entries(list);
    EXPECT_EQ(after.size(), 4);
    EXPECT_TRUE(find(after, "file:///home/someone/theirs.txt")) << "theirs is kept";
    EXPECT_TRUE(find(after, uri(ours))) << "and ours is written";
    EXPECT_TRUE(find(after, "file:///home/someone/photo.png"));

    // A list that keeps changing under every attempt is not written over.
    int storm = 0;
    const auto always = [&] {
        noteAsAnotherProgram(list, QByteArray("file:///home/someone/storm-" + QByteArray::number(++storm)).constData());
    };
    EXPECT_EQ(DesktopRecentFiles::add(list, {dir.filePath("late.md")}, us, always),
              DesktopRecentFiles::WriteResult::busy);
    const QList<Entry> stormed = entries(list);
    EXPECT_EQ(stormed.size(), 4 + storm) << "every one of theirs stays";
    EXPECT_FALSE(find(stormed, uri(dir.filePath("late.md"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no new file is left behind";
}

// A program that reads the list, takes its time and writes it back, as GLib
// programs do without a lock, drops an entry of ours written in between
// without a trace. Ours are looked for again after each write and noted anew
// until they stay: none is lost once the other program pauses.
TEST(DesktopRecentFilesTest, OurEntriesDroppedByAnotherProgramsWritesAreNotedAgainUntilTheyStay)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    writeForeignList(list);
    DesktopRecentFiles recents(list, us);
    const QByteArray listName = QFile::encodeName(list);
    std::thread theirs([&] {
        for (int i = 0; i < 30; ++i) {
            GBookmarkFile *file = g_bookmark_file_new();
            g_bookmark_file_load_from_file(file, listName.constData(), nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // slow: ours may land meanwhile
            const QByteArray uri = "file:///home/someone/theirs-" + QByteArray::number(i) + ".txt";
            g_bookmark_file_set_mime_type(file, uri.constData(), "text/plain");
            g_bookmark_file_add_application(file, uri.constData(), "Text Editor", "'editor' %u");
            g_bookmark_file_to_file(file, listName.constData(), nullptr);
            g_bookmark_file_free(file);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QStringList ours;
    for (int i = 0; i < 12; ++i) {
        ours.append(dir.filePath(QString("ours-%1.md").arg(i)));
        recents.noteOpened(ours.last());
        QTest::qWait(100);
    }
    theirs.join();
    ASSERT_TRUE(waitUntilWritten(recents));
    const QList<Entry> after = entries(list);
    for (const QString &path : ours)
        EXPECT_TRUE(find(after, uri(path))) << path.toStdString();
}
