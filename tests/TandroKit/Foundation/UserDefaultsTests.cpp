/*
 * Exercises the settings store over a JSON file and in memory: typed reads and writes, damaged or
 * unwritable files, change notices, and several writers on one file. Tests often open a second
 * object on the same path, so that they see what is on disk and not what the first object
 * remembers. Where a hang, memory use or a process limit is at stake, the work runs in a bounded
 * child that answers with one bool, and the parent then inspects the file. The binary also serves
 * as a writer program for the concurrency test.
 */
#include "TandroKit/Foundation/AppBundle.h"
#include "TandroKit/Foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using tandro::UserDefaults;

namespace {

// Writer mode: the concurrency test starts this very binary again with
// TANDRO_DEFAULTS_WRITER="<file>|<name>|<count>"; it writes and exits before
// the test main runs.
const bool writerModeHandled = [] {
    // Runs while statics are initialised, before there is a QCoreApplication. In an ordinary test
    // run the variable is empty and start-up simply goes on.
    const QByteArray spec = qgetenv("TANDRO_DEFAULTS_WRITER");
    if (spec.isEmpty())
        return false;
    // The separator is not escaped, so neither the path nor the name may contain "|". A malformed
    // spec exits with 2, a failed write with 1.
    const QList<QByteArray> parts = spec.split('|');
    if (parts.size() != 3)
        std::exit(2);
    auto defaults = UserDefaults::makeWithFile(QString::fromLocal8Bit(parts[0]));
    const QString name = QString::fromLocal8Bit(parts[1]);
    const int count = parts[2].toInt();
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        // The &= keeps writing after a failure, where && would skip the remaining calls. Keys come
        // out as "left.0", "left.1" and so on, which is how the parent looks them up.
        ok &= defaults->setInteger(name + QLatin1Char('.') + QString::number(i), i);
        // A value built from the stored one: the case that loses entries
        // without the cross-process lock.
        ok &= defaults->modify(QStringLiteral("shared"), [&](const QVariant &current) {
            // The first writer finds no stored value; toList() then gives an empty list and the
            // append starts it.
            QVariantList list = current.toList();
            list.append(name + QString::number(i));
            return QVariant(list);
        });
    }
    // std::exit doesn't destroy local objects, so the destructor of defaults never runs here: each
    // write must have reached the file by the time its call returned.
    std::exit(ok ? 0 : 1);
}();

QByteArray readAll(const QString &path)
{
    // A file that is missing or can't be opened gives empty bytes, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders, then replaces the file as a whole: QSaveFile writes beside it and
// renames on commit. A failed assertion leaves only this helper, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

QStringList backupsBeside(const QString &path)
{
    // The file's name becomes part of a wildcard pattern, here "domain.json.corrupt-*", so it must
    // hold no wildcard characters itself.
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
}

// Gives each test its own folder, removed afterwards. The file isn't there until the test writes
// it, so a store starts out empty.
class UserDefaultsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("domain.json")); }
};

} // namespace

TEST_F(UserDefaultsFile, TypedValuesRoundTripThroughTheFileAndMemory)
{
    // The length is passed because the first byte is zero: measured as a C string, this would be
    // empty. 0xFF also keeps the bytes from being stored as plain UTF-8 text.
    const QByteArray binary("\x00\x01\xff text", 8);
    const QVariantMap nested{{QStringLiteral("name"), QStringLiteral("a")},
                             {QStringLiteral("count"), qint64(3)},
                             {QStringLiteral("on"), true},
                             {QStringLiteral("blob"), binary},
                             {QStringLiteral("list"), QVariantList{qint64(1), QStringLiteral("two")}}};

    auto writer = UserDefaults::makeWithFile(path());
    auto memory = UserDefaults::makeInMemory();
    for (UserDefaults *defaults : {writer.get(), memory.get()}) {
        EXPECT_TRUE(defaults->setBool(QStringLiteral("Bool"), true));
        // This is 2^53 + 1. Passed through a double, it would come back as 9007199254740992.
        EXPECT_TRUE(defaults->setInteger(QStringLiteral("Integer"), 9007199254740993LL)); // beyond a double's digits
        EXPECT_TRUE(defaults->setInteger(QStringLiteral("Negative"), -42));
        EXPECT_TRUE(defaults->setDouble(QStringLiteral("Double"), 12.5));
        EXPECT_TRUE(defaults->setString(QStringLiteral("String"), QStringLiteral("tändro \"quoted\"")));
        EXPECT_TRUE(defaults->setString(QStringLiteral("Empty"), QString()));
        EXPECT_TRUE(defaults->setStringList(QStringLiteral("List"), {QStringLiteral("/a"), QStringLiteral("/b")}));
        EXPECT_TRUE(defaults->setDictionary(QStringLiteral("Dictionary"), nested));
        EXPECT_TRUE(defaults->setData(QStringLiteral("Data"), binary));
    }

    // A second object over the same file reads only what is on disk.
    auto reader = UserDefaults::makeWithFile(path());
    // The memory store has no second view, so the same object is read again; for the file, reader
    // takes the place of writer.
    for (UserDefaults *defaults : {reader.get(), memory.get()}) {
        SCOPED_TRACE(defaults->filePath().toStdString());
        EXPECT_TRUE(defaults->boolValue(QStringLiteral("Bool")));
        EXPECT_EQ(defaults->integer(QStringLiteral("Integer")), 9007199254740993LL);
        EXPECT_EQ(defaults->integer(QStringLiteral("Negative")), -42);
        EXPECT_DOUBLE_EQ(defaults->doubleValue(QStringLiteral("Double")), 12.5);
        EXPECT_EQ(defaults->string(QStringLiteral("String")), QStringLiteral("tändro \"quoted\""));
        // The result is optional: an absent key gives no value, which is not equal to QString().
        // The entry must therefore exist and be empty.
        EXPECT_EQ(defaults->string(QStringLiteral("Empty")), QString());
        EXPECT_TRUE(defaults->hasValue(QStringLiteral("Empty")));
        EXPECT_EQ(defaults->stringList(QStringLiteral("List")), QStringList({"/a", "/b"}));
        EXPECT_EQ(defaults->dictionary(QStringLiteral("Dictionary")), nested);
        EXPECT_EQ(defaults->data(QStringLiteral("Data")), binary);
        EXPECT_EQ(defaults->object(QStringLiteral("Data")), QVariant(binary));
        // One key for each of the nine writes above; counted before the removals below change it.
        EXPECT_EQ(defaults->keys().size(), 9);

        EXPECT_TRUE(defaults->remove(QStringLiteral("Bool")));
        EXPECT_FALSE(defaults->hasValue(QStringLiteral("Bool")));
        EXPECT_FALSE(defaults->object(QStringLiteral("Bool")).isValid());
        EXPECT_TRUE(defaults->remove(QStringLiteral("Bool"))); // absent: nothing to do
    }

    // The file stays a readable, indented JSON object.
    const QByteArray text = readAll(path());
    EXPECT_TRUE(QJsonDocument::fromJson(text).isObject());
    // A line break and four spaces put the key at the top level of the indented object. The text
    // is read after the reader's removal, so it is the output of a rewrite and not only of the
    // first writes.
    EXPECT_TRUE(text.contains("\n    \"Negative\": -42")) << text.constData();
}

TEST(UserDefaults, ReadsOfAbsentOrOtherTypedValuesGiveTheDefaults)
{
    auto defaults = UserDefaults::makeInMemory();
    defaults->setString(QStringLiteral("text"), QStringLiteral("1"));
    defaults->setDouble(QStringLiteral("fraction"), 2.75);
    defaults->setBool(QStringLiteral("yes"), true);
    defaults->setInteger(QStringLiteral("zero"), 0);
    defaults->setArray(QStringLiteral("mixed"), {QStringLiteral("a"), qint64(1)});
    defaults->setData(QStringLiteral("bytes"), QByteArray("xyz"));
    defaults->setDictionary(QStringLiteral("map"), {{QStringLiteral("k"), QStringLiteral("v")}});

    // A row states what each typed read gives for one stored value. Where the type doesn't fit,
    // plain reads fall back to false, 0 or an empty collection, while optional ones give no value,
    // which tells "absent" from "stored as zero".
    struct Case {
        const char *key;
        bool isNumber; // the optional number reads give a value
        bool boolValue;
        qint64 integer;
        double doubleValue;
        bool hasString;
        int listSize;
        bool hasMap;
        bool hasData;
    };
    const Case cases[] = {
        // key  number  bool  int  double  string  list  map  data
        {"absent", false, false, 0, 0.0, false, 0, false, false},
        {"text", false, false, 0, 0.0, true, 0, false, false},
        {"fraction", true, true, 2, 2.75, false, 0, false, false}, // integers truncate
        {"yes", true, true, 1, 1.0, false, 0, false, false},       // one number type, as the platform has
        {"zero", true, false, 0, 0.0, false, 0, false, false},
        {"mixed", false, false, 0, 0.0, false, 0, false, false}, // not every element is a string
        {"bytes", false, false, 0, 0.0, false, 0, false, true},
        {"map", false, false, 0, 0.0, false, 0, true, false},
    };
    // For "fraction", 2.75 answers all three optional number reads: true as a bool, 2 as an
    // integer, 2.75 as a double. "text" holds the string "1" and answers none of them, as strings
    // are not parsed into numbers.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(defaults->optionalBool(key).has_value(), c.isNumber);
        EXPECT_EQ(defaults->optionalInteger(key).has_value(), c.isNumber);
        EXPECT_EQ(defaults->optionalDouble(key).has_value(), c.isNumber);
        EXPECT_EQ(defaults->boolValue(key), c.boolValue);
        EXPECT_EQ(defaults->integer(key), c.integer);
        EXPECT_DOUBLE_EQ(defaults->doubleValue(key), c.doubleValue);
        EXPECT_EQ(defaults->string(key).has_value(), c.hasString);
        EXPECT_EQ(defaults->stringList(key).size(), c.listSize);
        EXPECT_EQ(!defaults->dictionary(key).isEmpty(), c.hasMap);
        EXPECT_EQ(!defaults->data(key).isEmpty(), c.hasData);
    }
    // A single element that is no string makes stringList() come back empty, yet the array itself
    // is stored whole and can be read as such.
    EXPECT_EQ(defaults->array(QStringLiteral("mixed")), QVariantList({QStringLiteral("a"), qint64(1)}));
    // Values JSON cannot hold are refused, and nothing is stored.
    EXPECT_FALSE(defaults->setObject(QStringLiteral("nan"), QVariant(std::nan(""))));
    EXPECT_FALSE(defaults->setObject(QStringLiteral("point"), QVariant(QPoint(1, 2))));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("nan")));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("point")));
}

TEST_F(UserDefaultsFile, HandWrittenValuesOfTheWrongTypeAreReadForgivingly)
{
    // The JSON is valid throughout; only the values don't fit their readers. "Blob" is tagged as
    // data, but its text doesn't decode.
    writeFile(path(), R"({"ShowHiddenFiles": "yes", "Size": "12", "Paths": [1, 2], "Blob": {"$type": "data",
                          "base64": "not base64!"}, "Kept": true, "Nothing": null})");
    auto defaults = UserDefaults::makeWithFile(path());
    EXPECT_FALSE(defaults->boolValue(QStringLiteral("ShowHiddenFiles")));
    EXPECT_EQ(defaults->integer(QStringLiteral("Size")), 0);
    EXPECT_TRUE(defaults->stringList(QStringLiteral("Paths")).isEmpty());
    EXPECT_TRUE(defaults->data(QStringLiteral("Blob")).isEmpty());
    // One misfitting value must not cost the user the others in the same file.
    EXPECT_TRUE(defaults->boolValue(QStringLiteral("Kept")));
    // A JSON null counts as no value at all.
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("Nothing")));
    EXPECT_TRUE(backupsBeside(path()).isEmpty()); // a valid file is never moved aside
}

TEST_F(UserDefaultsFile, UnreadableFileIsKeptAsBackupAndTheDomainStartsEmpty)
{
    // The first text is cut off and doesn't parse; the other two hold something other than the
    // object a domain needs at its top level.
    const QByteArray cases[] = {"{\"Truncated\": tr", "[\"an array\"]", "\"just a string\""};
    for (const QByteArray &garbage : cases) {
        SCOPED_TRACE(garbage.constData());
        // A fresh folder for each round, since the backups beside the file are counted.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("domain.json"));
        writeFile(file, garbage);

        tandro::test::LogCapture log("com.quorvi.tandro.defaults");
        auto defaults = UserDefaults::makeWithFile(file);
        QSignalSpy movedAside(defaults.get(), &UserDefaults::fileMovedAside);
        EXPECT_TRUE(defaults->keys().isEmpty());
        EXPECT_FALSE(defaults->hasValue(QStringLiteral("Truncated")));
        const QStringList backups = backupsBeside(file);
        ASSERT_EQ(backups.size(), 1);
        // The copy must hold the original bytes exactly, so that the user can still rescue
        // settings from it by hand.
        EXPECT_EQ(readAll(folder.filePath(backups.first())), garbage);
        // Told, for the user, where the copy is; after the read, not in it.
        EXPECT_EQ(movedAside.size(), 0);
        // wait() runs the event loop until the notice arrives, for at most 5000 ms. The check for
        // zero has to stand before it, as nothing is delivered until the loop runs.
        ASSERT_TRUE(movedAside.wait(5000));
        EXPECT_EQ(movedAside.first().at(0).toString(), file);
        EXPECT_EQ(movedAside.first().at(1).toString(), folder.filePath(backups.first()));

        // The store goes on working, and a second reader makes no second backup.
        EXPECT_TRUE(defaults->setBool(QStringLiteral("After"), true));
        // The file was rewritten as a valid object by the write above, so this reader has nothing
        // to move aside.
        auto other = UserDefaults::makeWithFile(file);
        EXPECT_TRUE(other->boolValue(QStringLiteral("After")));
        EXPECT_EQ(backupsBeside(file).size(), 1);
        // Lets a second, queued notice arrive if there is one; without this the count below would
        // prove nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(movedAside.size(), 1) << "told once";
        EXPECT_EQ(log.messages().size(), 1) << log.messages().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(UserDefaults, ASettingsFileThatIsNoRegularFileGivesDefaultsAndIsLeftAlone)
{
    // A FIFO hung the application and the tool at start; a device or a
    // huge file cost its size. Each case in a child with a time limit and a
    // memory cap: it must start with the defaults, say why once, refuse to
    // write, and leave the file as it is.
    struct Case {
        const char *name;
        // Puts the special file at the path and says whether that worked, so a failed set-up isn't
        // taken for a result.
        std::function<bool(const QByteArray &path)> make;
        // The type expected at the path afterwards: for the link this is the link itself, not the
        // device it points to.
        mode_t type;
    };
    const Case cases[] = {
        {"FIFO", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }, S_IFIFO},
        {"link to /dev/zero", [](const QByteArray &path) { return ::symlink("/dev/zero", path.constData()) == 0; },
         S_IFLNK},
        {"folder", [](const QByteArray &path) { return ::mkdir(path.constData(), 0700) == 0; }, S_IFDIR},
        {"sparse 5 GB file",
         [](const QByteArray &path) {
             // Growing the file by resize leaves a hole, so it takes up hardly any disk space. 5LL
             // << 30 is 5 GiB, far past the 256 MiB cap; the LL is needed because the value
             // doesn't fit in 32 bits.
             QFile file(QString::fromLocal8Bit(path));
             return file.open(QIODevice::WriteOnly) && file.resize(5LL << 30);
         },
         S_IFREG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("domain.json"));
        ASSERT_TRUE(c.make(QFile::encodeName(file)));
        const tandro::test::BoundedRun run = tandro::test::runBounded(
            [&] {
                // The capture has to live inside the lambda, since the messages are logged in the
                // child. For the same reason results are gathered in a bool: a gtest failure
                // raised there would not reach the parent.
                tandro::test::LogCapture log("com.quorvi.tandro.defaults");
                auto defaults = UserDefaults::makeWithFile(file);
                bool ok = !defaults->hasValue(QStringLiteral("Zoom")) && defaults->keys().isEmpty();
                ok &= !defaults->setInteger(QStringLiteral("Zoom"), 2);
                ok &= defaults->lastWriteFailure().has_value();
                // A second attempt, to show that repeated use doesn't repeat the message counted
                // below.
                ok &= !defaults->setInteger(QStringLiteral("Zoom"), 3);
                // Filtered by its wording, so that messages about the refused writes don't enter
                // the count.
                const QStringList said = log.messages().filter(QStringLiteral("not reading"));
                return ok && said.size() == 1;
            },
            256LL << 20, 60);
        EXPECT_TRUE(run.passed()) << run.describe();
        struct stat info {};
        // lstat and not stat, which would follow the link and report the device behind it.
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type) << "left as it was";
    }
}

TEST(UserDefaults, AWriteThatDidNotReachTheFileSaysWhyOncePerRun)
{
    // The folder where the file should go is a file: every write fails for a
    // reason the system names.
    QTemporaryDir dir;
    // With a plain file where a folder is needed, the system fails every path below it with
    // ENOTDIR, whose text is "Not a directory".
    writeFile(dir.filePath(QStringLiteral("blocked")), "a file, not a folder");
    auto defaults = UserDefaults::makeWithFile(dir.filePath(QStringLiteral("blocked/domain.json")));
    QSignalSpy failed(defaults.get(), &UserDefaults::writeFailed);
    tandro::test::LogCapture log("com.quorvi.tandro.defaults");

    EXPECT_FALSE(defaults->setBool(QStringLiteral("A"), true));
    EXPECT_FALSE(defaults->setBool(QStringLiteral("B"), true));
    ASSERT_EQ(failed.size(), 1) << "a run of failing writes is told once";
    EXPECT_EQ(failed.first().at(0).toString(), defaults->filePath());
    EXPECT_EQ(failed.first().at(1).toString(), QStringLiteral("Not a directory"));
    EXPECT_EQ(defaults->lastWriteFailure(), QStringLiteral("Not a directory"));
    EXPECT_TRUE(log.messages().join('\n').contains(QStringLiteral("Not a directory")))
        << "the log names the real reason";

    // The way is free again: the next write reaches the file, and a later
    // failure is told again.
    QFile::remove(dir.filePath(QStringLiteral("blocked")));
    // With the obstacle gone, this write makes the folder "blocked" and the file in it. The
    // success also clears the last failure and ends the run, so the next failure counts as a new
    // one.
    EXPECT_TRUE(defaults->setBool(QStringLiteral("C"), true));
    EXPECT_EQ(defaults->lastWriteFailure(), std::nullopt);
    // The folder made by the last write has to go before a file can take its name.
    QDir(dir.filePath(QStringLiteral("blocked"))).removeRecursively();
    writeFile(dir.filePath(QStringLiteral("blocked")), "in the way again");
    EXPECT_FALSE(defaults->setBool(QStringLiteral("D"), true));
    // One notice for A and B together, and one for D.
    EXPECT_EQ(failed.size(), 2);
}

TEST(UserDefaults, AWriteThatDoesNotFitLeavesTheFileAsItWas)
{
    // A full disk, as a file-size limit in a child: a write that cannot
    // finish fails (EFBIG with SIGXFSZ ignored) where a full disk fails with
    // ENOSPC. The file keeps every earlier value and no copy is left behind.
    struct Case {
        const char *name;
        rlim_t limit; // bytes any file of the child may reach
    };
    // The value written below is 4096 bytes long before its key and the earlier entry are added,
    // so even the limit of 4000 can't hold the file. The three limits stop the write at its first
    // byte, early on, and near the end.
    const Case cases[] = {{"nothing fits", 0}, {"the first bytes fit", 64}, {"all but the end fits", 4000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("domain.json"));
        {
            // Stores a value to lose. The block ends this object before the limited child begins.
            auto defaults = UserDefaults::makeWithFile(file);
            ASSERT_TRUE(defaults->setString(QStringLiteral("Bookmarks"), QStringLiteral("every bookmark")));
        }
        const QByteArray before = readAll(file);
        const tandro::test::BoundedRun run = tandro::test::runBounded(
            [&] {
                ::signal(SIGXFSZ, SIG_IGN);
                // Set inside the child only: the limit holds for the whole process, and the parent
                // still has files to write. The store is made afterwards, so all its writes fall
                // under it.
                const rlimit limit{c.limit, c.limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                auto defaults = UserDefaults::makeWithFile(file);
                QSignalSpy failed(defaults.get(), &UserDefaults::writeFailed);
                const bool stored = defaults->setString(QStringLiteral("Large"), QString(4096, QLatin1Char('x')));
                return !stored && defaults->lastWriteFailure() == QStringLiteral("File too large") &&
                       failed.size() == 1;
            },
            256LL << 20, 60);
        EXPECT_TRUE(run.passed()) << run.describe();
        EXPECT_EQ(readAll(file), before);
        // Hidden files are listed too, because a temporary copy may have a name that starts with a
        // dot. The lock file is expected to stay.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("domain.json"), QStringLiteral("domain.json.lock")}))
            << "the unfinished copy is removed";
        auto after = UserDefaults::makeWithFile(file);
        EXPECT_EQ(after->string(QStringLiteral("Bookmarks")), QStringLiteral("every bookmark"));
    }
}

TEST(UserDefaults, ALockHeldByAnotherProcessFailsTheWriteInsteadOfWaitingForIt)
{
    // A process that took the lock and kept it froze every window that
    // wrote a setting for as long as it held it. The write gives up after a
    // short wait and says why; once the lock is free, writes go on.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("domain.json"));
    // This first write also makes the lock file: the open below doesn't create it and would fail
    // without it.
    ASSERT_TRUE(UserDefaults::makeWithFile(file)->setBool(QStringLiteral("Before"), true));
    const QByteArray before = readAll(file);
    const int holder = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // flock binds the lock to this open file description. Another open of the same lock file can't
    // take it until this one is closed.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const tandro::test::BoundedRun run = tandro::test::runBounded(
        [&] {
            auto defaults = UserDefaults::makeWithFile(file);
            QSignalSpy failed(defaults.get(), &UserDefaults::writeFailed);
            bool ok = !defaults->setBool(QStringLiteral("During"), true);
            // modify() needs the lock just as a plain write does, so it must fail as well. The two
            // failures form one run and give a single notice.
            ok &= !defaults->modify(QStringLiteral("List"), [](const QVariant &) { return QVariant(QVariantList{1}); });
            ok &=
                defaults->lastWriteFailure().value_or(QString()).contains(QStringLiteral("locked by another process"));
            return ok && failed.size() == 1;
        },
        256LL << 20, 20);
    EXPECT_TRUE(run.passed()) << run.describe();
    // Neither value may have slipped into the file without the lock.
    EXPECT_EQ(readAll(file), before);

    ::close(holder);
    // Closing the holder released the lock. The value from before must still be there next to the
    // new one.
    auto defaults = UserDefaults::makeWithFile(file);
    EXPECT_TRUE(defaults->setBool(QStringLiteral("After"), true));
    EXPECT_TRUE(defaults->boolValue(QStringLiteral("Before")));
}

TEST_F(UserDefaultsFile, ChangesByAnotherWriterAreSeen)
{
    auto ours = UserDefaults::makeWithFile(path());
    auto theirs = UserDefaults::makeWithFile(path());
    // Makes ours look while there is no file yet, so that the next read has to notice a file that
    // appeared since.
    EXPECT_FALSE(ours->hasValue(QStringLiteral("Key")));

    theirs->setString(QStringLiteral("Key"), QStringLiteral("first"));
    EXPECT_EQ(ours->string(QStringLiteral("Key")), QStringLiteral("first"));
    theirs->setString(QStringLiteral("Key"), QStringLiteral("second")); // same size: the replaced file tells
    EXPECT_EQ(ours->string(QStringLiteral("Key")), QStringLiteral("second"));

    // Our write keeps their keys.
    theirs->setBool(QStringLiteral("Theirs"), true);
    // This write must start from the file as it is now. Built on what ours had read earlier, it
    // would drop the key just stored by theirs.
    ours->setBool(QStringLiteral("Ours"), true);
    EXPECT_TRUE(theirs->boolValue(QStringLiteral("Ours")));
    EXPECT_TRUE(ours->boolValue(QStringLiteral("Theirs")));

    // An editor replacing the file by hand.
    writeFile(path(), R"({"Edited": 7})");
    // The replaced file holds neither of the old entries, so "Key" must vanish too: what is on
    // disk is taken as it is, not merged with what was read before.
    EXPECT_EQ(ours->integer(QStringLiteral("Edited")), 7);
    EXPECT_FALSE(ours->hasValue(QStringLiteral("Key")));
}

TEST_F(UserDefaultsFile, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int count = 40;
    QList<QProcess *> writers;
    for (const char *name : {"left", "right"}) {
        auto *process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Gives a spec such as "<path>|left|40", which the initialiser at the top of the file
        // takes apart.
        environment.insert(QStringLiteral("TANDRO_DEFAULTS_WRITER"),
                           path() + QLatin1Char('|') + QLatin1String(name) + QLatin1Char('|') + QString::number(count));
        process->setProcessEnvironment(environment);
        // Lets whatever a writer prints appear in the test's own output.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same test binary; with the variable set, it writes and exits without running
        // a test.
        process->start(QCoreApplication::applicationFilePath(), {});
        writers.append(process);
    }
    // This process writes too, meanwhile.
    auto ours = UserDefaults::makeWithFile(path());
    // These keys share the file but not the names, so they are lost if another process writes back
    // an older copy.
    for (int i = 0; i < count; ++i)
        ours->setInteger(QStringLiteral("main.") + QString::number(i), i);

    for (QProcess *process : writers) {
        // Waits up to two minutes for each writer. An exit code of 0 means that all its writes
        // reported success.
        EXPECT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        delete process;
    }

    // A new object, so that the result comes from the file and not from what ours has seen.
    auto result = UserDefaults::makeWithFile(path());
    for (const char *name : {"left", "right", "main"}) {
        for (int i = 0; i < count; ++i) {
            const QString key = QLatin1String(name) + QLatin1Char('.') + QString::number(i);
            EXPECT_EQ(result->integer(key), i) << key.toStdString();
        }
    }
    const QVariantList shared = result->array(QStringLiteral("shared"));
    // Only the two writers append to this list, 40 entries each, so 80 are expected. A lost update
    // would leave fewer.
    EXPECT_EQ(shared.size(), 2 * count);
    // A half-written file met by a reader would have been moved aside as corrupt; none was.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
}

TEST(UserDefaults, NotifiesEveryRealChangeWithItsKey)
{
    auto defaults = UserDefaults::makeInMemory();
    QSignalSpy spy(defaults.get(), &UserDefaults::valueChanged);
    defaults->setString(QStringLiteral("A"), QStringLiteral("x"));
    defaults->setString(QStringLiteral("A"), QStringLiteral("x")); // same value: no notice
    defaults->setInteger(QStringLiteral("B"), 1);
    // Raises the stored 1 to 2, and a change made through modify() is told like any other.
    defaults->modify(QStringLiteral("B"), [](const QVariant &current) { return QVariant(current.toLongLong() + 1); });
    defaults->remove(QStringLiteral("A"));
    defaults->remove(QStringLiteral("A")); // already gone: no notice

    QStringList keys;
    for (const QList<QVariant> &arguments : spy)
        keys.append(arguments.at(0).toString());
    // Six calls give four notices, in the order of the changes: A set, B set, B modified, A
    // removed.
    EXPECT_EQ(keys, QStringList({"A", "B", "B", "A"}));
    EXPECT_EQ(defaults->integer(QStringLiteral("B")), 2);
}

TEST(UserDefaults, StandardIsTheApplicationDomainUnderTheConfigFolder)
{
    UserDefaults &standard = UserDefaults::standard();
    // Both ways must lead to one object, not merely to the same file.
    EXPECT_EQ(&standard, UserDefaults::suite(QString::fromLatin1(tandro::AppBundle::identifier)));
    // Needs XDG_CONFIG_HOME set in the environment of the test run, as no fallback is applied
    // here.
    EXPECT_EQ(standard.filePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tandro/com.quorvi.tandro.json"));
    // A suite's name becomes a file name in the config folder. These are empty, name a folder or
    // contain a separator, so no store is given for them.
    for (const char *bad : {"", ".", "..", "a/b"})
        EXPECT_EQ(UserDefaults::suite(QString::fromLatin1(bad)), nullptr) << bad;

    // The folder is made on first write.
    EXPECT_TRUE(standard.setBool(QStringLiteral("UserDefaultsTests.Probe"), true));
    EXPECT_TRUE(QFileInfo::exists(standard.filePath()));
    // The standard store is shared by the whole process, so the probe is taken out again.
    EXPECT_TRUE(standard.remove(QStringLiteral("UserDefaultsTests.Probe")));
}
