#include "tandro/ViewerViews/FileMenuTitleLayout.h"

#include "TandroRenderKit/Process/DesktopAppearance.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tandro;

namespace {

TEST(FileMenuTitleLayoutTest, AFolderIsShownWholeOrLosesLeadingComponentsUntilItFits)
{
    QFont font;
    const QFontMetricsF metrics(font);
    const QString home = QDir::homePath();
    struct Case {
        QString file;
        qreal maxWidth;
        QString expected;
    };
    const QString longFolder = "/srv/" + QString(30, 'a') + "/" + QString(20, 'b') + "/c";
    const Case cases[] = {
        {"/etc/hosts", 320, "/etc"},
        {"/a.md", 320, "/"},
        {home + "/notes/a.md", 320, "~/notes"},
        {home + "/a.md", 320, "~"},
        {"/usr/share/doc/x.md", 320, "/usr/share/doc"},
        // Too wide: the first components go, one at a time.
        {longFolder + "/x.md", metrics.horizontalAdvance(QString(20, 'b') + "/c") + 40,
         QString(QChar(0x2026)) + "/" + QString(20, 'b') + "/c"},
        // Control and bidirectional characters show as escapes.
        {"/srv/\u202Egnp/x.md", 320, "/srv/<U+202E>gnp"},
        {"/srv/tab\there/x.md", 320, "/srv/tab<U+0009>here"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileMenuTitleLayout::displayPath(c.file, font, c.maxWidth), c.expected) << c.file.toStdString();

    // Not even the last component fits: its middle goes.
    const QString wide = FileMenuTitleLayout::displayPath("/srv/" + QString(200, 'z') + "/x.md", font, 120);
    EXPECT_TRUE(wide.startsWith(QString(QChar(0x2026)) + "/z")) << wide.toStdString();
    EXPECT_TRUE(wide.endsWith("zz")) << wide.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(wide), 120);
}

// Names are anyone's text: a name cannot pass for another ("\u202Egnp.md"
// reading "dm.png"), reach the shortcut column (a tab), break the line or
// widen the menu past the screen.
TEST(FileMenuTitleLayoutTest, NamesAndFoldersAreEscapedAndCutToAWidth)
{
    QString deep;
    while (deep.size() < 4000)
        deep += "/" + QString(250, 'd');
    const QString longName = QString(250, 'n') + ".md";
    const FileMenuTitleLayout layout(
        {"\u202Egnp.md", "tab\tname.md", "line\nbreak.md", longName},
        {"/x/\u202Egnp.md", "/x/tab\tname.md", "/x/line\nbreak.md", deep + "/" + longName});
    EXPECT_EQ(layout.names().mid(0, 3), QStringList({"<U+202E>gnp.md", "tab<U+0009>name.md", "line<U+000A>break.md"}));
    const QFontMetricsF name(layout.nameFont());
    const QFontMetricsF folder(layout.pathFont());
    EXPECT_LE(name.horizontalAdvance(layout.names()[3]), 420);
    EXPECT_TRUE(layout.names()[3].contains(QChar(0x2026)));
    EXPECT_TRUE(layout.names()[3].endsWith(".md")) << "the end of a name stays";
    EXPECT_LE(folder.horizontalAdvance(layout.paths()[3]), 320);

    QMenu menu;
    FileMenuTitleLayout::install(&menu);
    for (qsizetype i = 0; i < 4; ++i)
        layout.apply(menu.addAction(QString()), i);
    EXPECT_EQ(menu.actions()[1]->text(), "tab<U+0009>name.md") << "no tab starts a shortcut column";
    EXPECT_LT(menu.sizeHint().width(), 1000);
}

TEST(FileMenuTitleLayoutTest, TheTabStopIsTheWidestNameAndFolderPlusAGap)
{
    const FileMenuTitleLayout empty({}, {});
    EXPECT_EQ(empty.tabLocation(), 24);

    const FileMenuTitleLayout layout({"a.md", "a much longer name.md"}, {"/srv/one/a.md", "/x.md"});
    const QFontMetricsF name(layout.nameFont());
    const QFontMetricsF folder(layout.pathFont());
    const qreal widest = std::max(name.horizontalAdvance("a.md") + folder.horizontalAdvance("/srv/one"),
                                  name.horizontalAdvance("a much longer name.md") + folder.horizontalAdvance("/"));
    EXPECT_DOUBLE_EQ(layout.tabLocation(), widest + 24);
    EXPECT_EQ(layout.paths(), QStringList({"/srv/one", "/"}));

    QAction item;
    layout.apply(&item, 0);
    EXPECT_EQ(item.text(), "a.md");
    EXPECT_EQ(FileMenuTitleLayout::folderColumn(&item), "/srv/one");
}

TEST(FileMenuTitleLayoutTest, AnAmpersandInANameIsNotAMnemonic)
{
    const FileMenuTitleLayout layout({"R&D.md"}, {"/x/R&D.md"});
    QAction item;
    layout.apply(&item, 0);
    EXPECT_EQ(item.text(), "R&&D.md");
    EXPECT_EQ(item.iconText(), "R&D.md");
}

// A menu the desktop shows (a global menu bar) reads only the items' text:
// there the folder follows the name, so equal names stay apart.
TEST(FileMenuTitleLayoutTest, WhereTheDesktopShowsTheMenuTheFolderIsInTheText)
{
    const FileMenuTitleLayout layout({"notes.md", "notes.md", "R&D.md"},
                                     {"/srv/a/notes.md", "/srv/b/notes.md", "/x/R&D.md"});
    QStringList texts;
    for (qsizetype i = 0; i < 3; ++i) {
        QAction item;
        layout.apply(&item, i, FileMenuTitleLayout::Form::plainText);
        texts << item.text();
        EXPECT_TRUE(FileMenuTitleLayout::folderColumn(&item).isEmpty()) << "nothing of ours draws there";
    }
    EXPECT_EQ(texts, QStringList({"notes.md — /srv/a", "notes.md — /srv/b", "R&&D.md — /x"}));

    // A menu of our own draws the columns.
    QMenu menu;
    EXPECT_EQ(FileMenuTitleLayout::formFor(&menu), FileMenuTitleLayout::Form::columns);
}

// A file menu draws in the application's kind of style, also once the dark
// palette's proxy (which has no name of its own) wraps that style.
TEST(FileMenuTitleLayoutTest, AFileMenuKeepsTheApplicationsStyleUnderAProxy)
{
    const QString before = QApplication::style()->name();
    for (const QString &kind : {QStringLiteral("windows"), QStringLiteral("fusion")}) {
        QApplication::setStyle(DesktopAppearance::withVisibleIndicators(QStyleFactory::create(kind)));
        QMenu menu;
        FileMenuTitleLayout::install(&menu);
        const auto *style = qobject_cast<const QProxyStyle *>(menu.style());
        ASSERT_TRUE(style);
        EXPECT_EQ(style->baseStyle()->name().toLower(), kind);
    }
    QApplication::setStyle(QStyleFactory::create(before));
}

} // namespace
