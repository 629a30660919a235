// The desktop's recent-files list: our entries go in with our name and the
// file's type, other applications' entries stay, a file that cannot be read
// is never written over, and our own entries come back newest first.
#include "tandro/Desktop/DesktopRecentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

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

} // namespace

TEST(DesktopRecentFilesTest, OurEntriesJoinAListAnotherProgramWroteAndItsEntriesStay)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    {
        QFile out(list);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(foreignList);
    }
    const QString markdown = dir.filePath("read me.md");
    QFile(markdown).open(QIODevice::WriteOnly);

    DesktopRecentFiles recent(list, us);
    recent.noteOpened(markdown);
    recent.noteOpened("/home/someone/notes today.txt");
    recent.written().waitForFinished();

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
    recent.written().waitForFinished();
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
    {
        QFile out(list);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(foreignList);
    }
    const QString a = dir.filePath("a.md");
    const QString b = dir.filePath("b.md");
    ASSERT_EQ(DesktopRecentFiles::add(list, {a}, us), DesktopRecentFiles::WriteResult::written);
    QThread::msleep(20);
    ASSERT_EQ(DesktopRecentFiles::add(list, {b}, us), DesktopRecentFiles::WriteResult::written);
    EXPECT_EQ(DesktopRecentFiles::entriesOf(list, us.name, 25), (QStringList{b, a}));
    EXPECT_EQ(DesktopRecentFiles::entriesOf(list, us.name, 1), QStringList{b});
    EXPECT_EQ(DesktopRecentFiles::entriesOf(dir.filePath("missing.xbel"), us.name, 25), QStringList{});
}
