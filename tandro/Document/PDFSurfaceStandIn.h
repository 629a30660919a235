#pragma once

#include "tandro/Viewer/DocumentSurface.h"

#include <QByteArray>
#include <QPointer>
#include <QScrollArea>

#include <optional>

class QVBoxLayout;

namespace tandro {

// Stands in for the PDF view until it exists: draws the document's pages
// one under the other and answers the surface commands as a view without
// zoom, find or rotation would. Main thread only.
class PDFSurfaceStandIn final : public DocumentSurfaceOperating, public DocumentSurfaceSyncing {
public:
    PDFSurfaceStandIn() = default;
    ~PDFSurfaceStandIn() override;

    // The layer's view, made on first use.
    QWidget *view();
    // Shows the document (none: nothing) for this revision.
    void show(const std::optional<QByteArray> &data, qint64 revision);

    bool isDirectHTMLMode() const override { return false; }
    std::optional<double> changeZoom(ZoomChange) override { return std::nullopt; }
    void focusSurface() override;
    void toggleFind() override {}
    void findNext() override {}
    void findPrevious() override {}
    void toggleJump(DocumentJumpKind) override {}
    void printDocument(QWidget *, const QString &) override {}
    void currentScrollPosition(std::function<void(double)> completion) override;
    void rotate(int) override {}
    int currentRotation() const override { return 0; }

    void applyCodeFont(const std::optional<QString> &, std::optional<double>) override {}
    void applyCsvNumberFormat(bool, CsvNegativeStyle) override {}
    void applyJumpAvailability(const DocumentJumpKinds &) override {}
    void noteRename(const QString &, const QString &) override {}

private:
    QPointer<QScrollArea> m_view;
    QPointer<QWidget> m_pages;
    std::optional<qint64> m_shownRevision;
};

} // namespace tandro
