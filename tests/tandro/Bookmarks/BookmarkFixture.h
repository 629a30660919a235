/*
 * Gives the bookmark tests a temporary folder, an in-memory store and a host that records what it
 * is asked to open. Tests create files with touch(), put them into the store, and compare the
 * entries or folders they read back as lists of plain names.
 */
#pragma once

#include "TandroKit/Bookmarks/BookmarkStore.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Bookmarks/BookmarkManagerModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// gtest finds PrintTo through the namespace of its argument, so these overloads must stand where
// QString does, also when Qt is built with a namespace of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << "[\"" << list.join("\", \"").toStdString() << "\"]";
}
QT_END_NAMESPACE

namespace tandro::test {

class RecordingManagerHost final : public BookmarkManagerHost {
public:
    void openBookmark(const QString &path) override { opened.append(path); }
    QStringList opened;
};

// A bookmark store in memory over files in a temporary folder.
class BookmarkFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name; }
    QString touch(const QString &name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path(name);
    }
    static QStringList names(const QList<BookmarkEntry> &entries)
    {
        QStringList out;
        for (const BookmarkEntry &e : entries)
            out.append(QFileInfo(e.path).fileName());
        return out;
    }
    static QStringList folderNames(const QList<BookmarkFolder> &folders)
    {
        QStringList out;
        for (const BookmarkFolder &f : folders)
            out.append(f.name());
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    // Holds a reference to *defaults, so it must be declared after it.
    BookmarkStore store{*defaults};
    RecordingManagerHost host;
};

} // namespace tandro::test
