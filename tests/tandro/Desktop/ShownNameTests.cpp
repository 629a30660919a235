// Names in menus, lists and tool tips: escaped as file names are, cut to a
// width, "&" not a mnemonic, and never read as markup in a tool tip.
#include "tandro/Desktop/ShownName.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tandro;

TEST(ShownName, AMenuTextIsEscapedCutAndHasNoMnemonic)
{
    // Widths depend on the font, so the text is cut and measured with the one menus use.
    const QFont font = QApplication::font("QMenu");
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {"notes.md", "notes.md"},
        {"R&D.md", "R&&D.md"},
        {"\u202Egnp.md", "<U+202E>gnp.md"},
        {"tab\tname.md", "tab<U+0009>name.md"},
        {"line\nbreak", "line<U+000A>break"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownName::menuText(c.name, font), c.shown) << c.shown.toStdString();

    // 2007 characters, far wider than a menu may be. The seven at the end have to survive the cut.
    const QString longName = QString(2000, 'x') + "-end.md";
    const QString cut = ShownName::menuText(longName, font);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(cut), ShownName::menuWidth);
    EXPECT_TRUE(cut.contains(QChar(0x2026)));
    EXPECT_TRUE(cut.endsWith("-end.md")) << "the middle goes, the ends stay";
}

TEST(ShownName, AToolTipShowsMarkupAsItIs)
{
    const QString texts[] = {
        "/home/someone/notes.md",
        "/tmp/<h1>Heading</h1><a href=\"https://example.com\">link</a>.md",
        "Base folder\n/tmp/<b>bold</b> &amp; more.md",
    };
    for (const QString &text : texts) {
        const QString tip = ShownName::toolTip(text);
        // Qt decides by this same test whether a tool tip is markup. A text it takes for plain
        // must come back untouched, as escapes in it would be shown literally.
        if (!Qt::mightBeRichText(tip)) {
            EXPECT_EQ(tip, text) << "plain text is left as it is";
            continue;
        }
        QTextDocument shown;
        shown.setHtml(tip);
        // Rendering the tip has to give back the exact input: the line break stays a line break,
        // and "&amp;" stays five characters instead of becoming "&".
        EXPECT_EQ(shown.toPlainText(), text) << text.toStdString();
        EXPECT_FALSE(tip.contains("<a href")) << "no link to click";
    }
}
