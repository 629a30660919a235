#pragma once

#include "tandro/Viewer/ShortcutKey.h"

#include <QScrollArea>

namespace tandro {

// The keyboard-shortcuts panel's content: each section's title, then its
// rows, the title on the left and the keys on the right in a fixed-width
// face; everything can be selected and copied. Shows the sections it was
// given and does not follow changes.
class KeyboardShortcutsView final : public QScrollArea {
    Q_OBJECT

public:
    explicit KeyboardShortcutsView(QList<ShortcutSection> groups, QWidget *parent = nullptr);

    const QList<ShortcutSection> &groups() const { return m_groups; }

    // The sections in the panel's order: the menu's, the viewer's, the
    // sidebar's, then `more` (quick open's, when there is quick open).
    static QList<ShortcutSection> allSections(const QList<ShortcutSection> &more = {});

private:
    QList<ShortcutSection> m_groups;
};

} // namespace tandro
