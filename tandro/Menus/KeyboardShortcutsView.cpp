/*
 * Builds a scrolling, read-only list of keyboard shortcuts. The constructor lays out all sections
 * once from the list it is given, one label for each title and each key text, and a static
 * function gathers that list from the menu, viewer and sidebar catalogs. To show other shortcuts,
 * a new view has to be made.
 */
#include "tandro/Menus/KeyboardShortcutsView.h"

#include "tandro/Menus/MenuShortcutCatalog.h"
#include "tandro/SidebarViews/SidebarKeyAction.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tandro {

namespace {

QLabel *selectableLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A label guesses the format by default; plain text keeps a title or key that looks like
    // markup as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

KeyboardShortcutsView::KeyboardShortcutsView(QList<ShortcutSection> groups, QWidget *parent)
    : QScrollArea(parent), m_groups(std::move(groups))
{
    setMinimumSize(400, 320);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A bar that came and went would change the width left for the rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Has no parent yet; setWidget at the end hands it to the scroll area, which then owns it and
    // the labels in it.
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(20);

    QFont headline = content->font();
    headline.setBold(true);
    QFont keys = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    keys.setPointSizeF(content->font().pointSizeF());

    for (const ShortcutSection &section : m_groups) {
        auto *lines = new QVBoxLayout;
        lines->setSpacing(6);
        QLabel *title = selectableLabel(section.title, content);
        title->setFont(headline);
        title->setAccessibleName(section.title);
        lines->addWidget(title);
        for (const ShortcutEntry &entry : section.entries) {
            auto *row = new QHBoxLayout;
            row->addWidget(selectableLabel(entry.title, content));
            // Takes the spare width, which pushes the keys to the right edge.
            row->addStretch(1);
            QLabel *key = selectableLabel(entry.key, content);
            key->setFont(keys);
            key->setForegroundRole(QPalette::PlaceholderText);
            row->addWidget(key);
            lines->addLayout(row);
        }
        sections->addLayout(lines);
    }
    // The content is stretched to fill a taller view; this takes the extra height, so the sections
    // stay together at the top.
    sections->addStretch(1);
    setWidget(content);
}

QList<ShortcutSection> KeyboardShortcutsView::allSections(const QList<ShortcutSection> &more)
{
    QList<ShortcutSection> sections = MenuShortcutCatalog::snapshot();
    sections.append(ViewerShortcutCatalog::section());
    sections.append(SidebarShortcutCatalog::section());
    sections.append(more);
    return sections;
}

} // namespace tandro
