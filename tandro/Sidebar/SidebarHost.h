#pragma once

#include "TandroKit/Page/OpenDisposition.h"
#include "tandro/Git/GitComparisonTarget.h"
#include "tandro/Sidebar/FileListEntry.h"
#include "tandro/Sidebar/SidebarDisplaySettings.h"
#include "tandro/Viewer/PresentationIntent.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tandro {

// A weak reference to an interface implemented by a QObject: empty once the
// object is destroyed.
template <typename Interface> class WeakInterface {
public:
    WeakInterface() = default;
    template <typename T> WeakInterface(T *object) : m_object(object), m_interface(object) {}
    WeakInterface(QObject *object, Interface *interface) : m_object(object), m_interface(interface) {}

    Interface *get() const { return m_object ? m_interface : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<QObject> m_object;
    Interface *m_interface = nullptr;
};

enum class FileSwitchOutcome { switched = 0, notSwitched = 1 };

// What a window does for its sidebar list. Held weakly by the sidebar; the
// implementer is a QObject so the sidebar can tell when it is gone.
class FileListViewHost {
public:
    virtual ~FileListViewHost() = default;
    virtual void fileListDidSelectFile(const QString &path) = 0;
    virtual void fileListDidSelectFolder(const QString &path) = 0;
    virtual void fileListDidRequestNavigation(const QString &folder) = 0;
    virtual void fileListDidRequestOpenElsewhere(const QString &path, OpenDisposition disposition) = 0;
    virtual void fileListDidRequestExpand(const FileListEntry &entry) = 0;
    virtual void fileListDidRequestCollapse(const FileListEntry &entry) = 0;
    virtual void fileListDidRequestDisplayChange(const SidebarDisplayChange &change) = 0;
    virtual GitComparisonTarget comparisonTarget() const = 0;
    virtual void fileListDidRequestComparisonTarget(GitComparisonTarget target) = 0;
};

// What a window offers its sidebar navigator and coordinators.
class SidebarNavigatorHost {
public:
    virtual ~SidebarNavigatorHost() = default;
    virtual std::optional<QString> currentFileURL() const = 0;
    virtual std::optional<PreviewTarget> presentedTarget() const = 0;
    // Shows `path` in the window once it is known to be there (asked off the
    // main thread); `done` is told whether it was.
    virtual void performFileSwitch(const QString &path, std::function<void(FileSwitchOutcome)> done) = 0;
    virtual void historyStateDidChange() = 0;
    virtual void gitContextDidChange() = 0;
    virtual GitComparisonTarget comparisonTarget() const = 0;
};

} // namespace tandro
