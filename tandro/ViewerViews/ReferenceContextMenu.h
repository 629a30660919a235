#pragma once

#include "TandroKit/Page/OpenDisposition.h"

#include <QList>
#include <QMenu>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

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

// What a window's link menus ask of the window.
class ReferenceMenuHost {
public:
    virtual ~ReferenceMenuHost() = default;
    // The path that copying a link's path puts on the clipboard; none: nothing.
    virtual std::optional<QString> relativePathForCopy(const QString &path) const = 0;
    // `fragment`: the link's, as written (the file URL's, fully decoded).
    virtual void openReference(const QString &path, const QString &fragment, OpenDisposition disposition) = 0;
    // A web link, whichever open item was chosen.
    virtual void openWebAddress(const QUrl &url) = 0;
    virtual void revealInFileManager(const QString &path) = 0;
};

// The target of a window's link menus. Main thread only.
class ReferenceMenuPresenter : public QObject {
    Q_OBJECT
public:
    // `host` outlives the presenter.
    explicit ReferenceMenuPresenter(ReferenceMenuHost &host, QObject *parent = nullptr);

    // The action of every item: reads the item's invocation; an item without
    // one does nothing.
    void performMenuAction(QAction *item);

private:
    ReferenceMenuHost &m_host;
};

} // namespace tandro

Q_DECLARE_METATYPE(tandro::ReferenceMenuInvocation)
