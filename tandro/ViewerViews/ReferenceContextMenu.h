#pragma once

#include "TandroKit/Page/OpenDisposition.h"

#include <QList>
#include <QMenu>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tandro {

class ReferenceMenuPresenter;

// The menu of a link in a document: open here, in a new tab or window, show
// in the file manager, copy its name or relative path.
namespace ReferenceContextMenu {

struct Action {
    enum class Kind { open, revealInFileManager, copyName, copyRelativePath };
    Kind kind = Kind::open;
    OpenDisposition disposition = OpenDisposition::currentTab; // of `open`

    static Action open(OpenDisposition disposition) { return {Kind::open, disposition}; }
    static Action of(Kind kind) { return {kind, OpenDisposition::currentTab}; }
    friend bool operator==(const Action &, const Action &) = default;
};

struct Item {
    QString titleKey;
    Action action;
    bool isEnabled = true;
    bool isSeparatorAfter = false;
    friend bool operator==(const Item &, const Item &) = default;
};

// Six items; the two that need a file on disk are disabled for a web link.
QList<Item> items(bool isExternal);

// The menu for a link (a web address, or a local file as a file URL); each
// item carries a ReferenceMenuInvocation and runs the presenter's action.
QMenu *makeMenu(const QUrl &url, bool isExternal, ReferenceMenuPresenter *target, QWidget *parent = nullptr);

} // namespace ReferenceContextMenu

// What one item of a link menu does, attached to the item.
struct ReferenceMenuInvocation {
    QUrl url;
    ReferenceContextMenu::Action action;
    bool isExternal = false;
};

// The target of a window's link menus. Main thread only.
class ReferenceMenuPresenter : public QObject {
    Q_OBJECT
public:
    using RelativePathForCopy = std::function<std::optional<QString>(const QString &path)>;
    using OpenReference = std::function<void(const QString &path, OpenDisposition)>;
    using ExternalOpener = std::function<void(const QUrl &)>;
    using Revealer = std::function<void(const QString &path)>;

    ReferenceMenuPresenter(RelativePathForCopy relativePathForCopy, OpenReference openReference,
                           ExternalOpener externalOpener, QObject *parent = nullptr);

    // The action of every item: reads the item's invocation; an item without
    // one does nothing.
    void performMenuAction(QAction *item);

    // Where "show in file manager" goes (the desktop's file manager by default).
    void setRevealer(Revealer revealer) { m_reveal = std::move(revealer); }

private:
    RelativePathForCopy m_relativePathForCopy;
    OpenReference m_openReference;
    ExternalOpener m_externalOpener;
    Revealer m_reveal;
};

} // namespace tandro

Q_DECLARE_METATYPE(tandro::ReferenceMenuInvocation)
