#pragma once

#include <QPointer>
#include <QString>

#include <optional>

namespace tandro {

class ViewerDocumentWindow;

// What the tab grouping and the open road need to know of the controller of
// a document window: viewer and slide windows, and blank tabs.
class ViewerWindowControlling {
public:
    enum class Role { viewer, slide, blankTab };

    virtual ~ViewerWindowControlling() = default;
    virtual Role windowRole() const = 0;
    virtual ViewerDocumentWindow *documentWindow() const = 0;
    // The file a viewer window shows now (its store's pending file, else the
    // one it was opened with); none for blank tabs.
    virtual std::optional<QString> currentFilePath() const = 0;
    // The folder the window lists in place of a document (a folder tab, or a
    // viewer window listing one over its document); none otherwise.
    virtual std::optional<QString> presentedFolder() const { return std::nullopt; }

    // The window last opened as a tab right after this one; it anchors the
    // next such tab while it stays in the group.
    QPointer<ViewerDocumentWindow> lastSpawnedTab;
};

} // namespace tandro
