#pragma once

#include "tandro/Windows/ViewerWindowControlling.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tandro {

class ViewerDocumentWindow;

// An empty tab offering to open a file; the file picked replaces it (the
// open road closes it and puts the file's window in its place).
class BlankTabWindowController final : public QObject, public ViewerWindowControlling {
    Q_OBJECT

public:
    // `openFile` opens the picked file as a current-tab request from this
    // tab's window.
    explicit BlankTabWindowController(std::function<void(const QString &, ViewerDocumentWindow *)> openFile);
    ~BlankTabWindowController() override;

    Role windowRole() const override { return Role::blankTab; }
    ViewerDocumentWindow *documentWindow() const override;
    std::optional<QString> currentFilePath() const override { return std::nullopt; }

    // Asks for a file with the file dialog and opens it.
    void showOpenPanel();

private:
    std::function<void(const QString &, ViewerDocumentWindow *)> m_openFile;
    std::unique_ptr<ViewerDocumentWindow> m_window;
};

} // namespace tandro
