#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace tandro {

// Two-column titles for menu items that stand for files: the name on the
// left and the file's folder, smaller and dimmer, right-aligned at one tab
// stop shared by every item of the menu, so the folders of equal names tell
// them apart. Names and folders are shown as ShownName shows them: escaped,
// and cut to a width. Built afresh each time a file menu is rebuilt.
//
// A Qt menu item has no attributed title: the item keeps the plain name as
// its text, and the menu draws the folder column from what apply() stores
// on the item, once install() has given the menu its column-drawing style.
class FileMenuTitleLayout {
public:
    // `names` and `paths` are of equal length, item i having names[i] and
    // the file paths[i].
    FileMenuTitleLayout(const QStringList &names, const QStringList &paths);

    const QFont &nameFont() const { return m_nameFont; }
    const QFont &pathFont() const { return m_pathFont; }
    // The names as shown (escaped and cut).
    const QStringList &names() const { return m_names; }
    // The shortened folder shown for each item.
    const QStringList &paths() const { return m_paths; }
    // Where the folder column ends, from the item text's start (pixels).
    qreal tabLocation() const { return m_tabLocation; }

    // The folder of `path` with the home folder written "~", escaped as a
    // file name is, shortened from its start ("…/rest") until it is at most
    // `maxWidth` wide in `font` (a last folder too wide alone loses its middle).
    static QString displayPath(const QString &path, const QFont &font, qreal maxWidth = 320);

    // How a menu can show the folder: in our drawn column, or, where the
    // desktop shows the menu itself (a global menu bar, which reads only an
    // item's text and icon), in the text after the name.
    enum class Form { columns, plainText };
    static Form formFor(const QMenu *menu);

    // Gives item i its name and folder, in the given form.
    void apply(QAction *item, qsizetype i, Form form = Form::columns) const;
    // Lets `menu` (and the submenus made under it afterwards take theirs
    // from install() too) draw the folder column of its file items.
    static void install(QMenu *menu);

    // What apply() stores on an item, for the menu's style and for tests.
    static QString folderColumn(const QAction *item);

private:
    QFont m_nameFont;
    QFont m_pathFont;
    QStringList m_names;
    QStringList m_paths;
    qreal m_tabLocation = 24;
};

} // namespace tandro
