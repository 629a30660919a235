/*
 * Test doubles that surround document code with things a test can script and read back. Surfaces
 * write down each call and give prepared answers, the host passes reports to functions the test
 * supplies, and the store is a real ViewerStore whose loads finish only when the test says so. A
 * typical test shows a path through the store, sends a command and compares the recorded lines.
 * The doubles hold references and raw pointers to the test's own objects, so those must outlive
 * them.
 */
#pragma once

#include "TandroKit/Foundation/UserDefaults.h"
#include "tandro/Document/DocumentCommandController.h"
#include "tandro/Viewer/DocumentSurface.h"
#include "tandro/Viewer/ViewerStore.h"

#include "tests/tandro/Viewer/ViewerFakes.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tandro::test {

// A document surface that records every call as one line ("zoom in",
// "jump heading", "rename /a -> /b") and answers as the test sets it up.
class FakeDocumentSurface final : public DocumentSurfaceOperating, public DocumentSurfaceSyncing {
public:
    explicit FakeDocumentSurface(QString name) : m_name(std::move(name)) {}

    bool isDirectHTMLMode() const override { return directHTML; }
    std::optional<double> changeZoom(ZoomChange change) override
    {
        note(QStringLiteral("zoom %1").arg(change == ZoomChange::zoomIn    ? "in"
                                           : change == ZoomChange::zoomOut ? "out"
                                                                           : "reset"));
        return zoomAnswer;
    }
    void focusSurface() override { note(QStringLiteral("focus")); }
    void toggleFind() override { note(QStringLiteral("find")); }
    void findNext() override { note(QStringLiteral("find next")); }
    void findPrevious() override { note(QStringLiteral("find previous")); }
    void toggleJump(DocumentJumpKind kind) override { note(QStringLiteral("jump ") + rawValue(kind)); }
    void printDocument(QWidget *, const QString &jobTitle) override { note(QStringLiteral("print ") + jobTitle); }
    void currentScrollPosition(std::function<void(double)> completion) override
    {
        // The question is logged in both modes. With `scrollAnswer` set the completion runs before
        // this call returns; otherwise it is kept in pendingScrollAnswers, and the test calls it
        // later to play a page that answers late.
        note(QStringLiteral("scroll?"));
        if (scrollAnswer)
            completion(*scrollAnswer);
        else
            pendingScrollAnswers.push_back(std::move(completion));
    }
    void rotate(int degrees) override
    {
        note(QStringLiteral("rotate %1").arg(degrees));
        // Turns are added up without wrapping at 360, and nothing but this call or the test itself
        // changes the sum.
        rotation += degrees;
    }
    int currentRotation() const override { return rotation; }

    void applyCodeFont(const std::optional<QString> &family, std::optional<double> points) override
    {
        // An absent family is logged as "-" and an absent size as 0, so clearing both reads "font
        // - 0".
        note(QStringLiteral("font %1 %2").arg(family.value_or("-")).arg(points.value_or(0)));
    }
    void applyCsvNumberFormat(bool grouping, CsvNegativeStyle) override
    {
        // Only the grouping is logged, as 1 or 0; the negative style leaves no trace in the log.
        note(QStringLiteral("csv %1").arg(grouping));
    }
    void applyJumpAvailability(const DocumentJumpKinds &kinds) override
    {
        // Walks the full list of kinds and not the given set, so the logged order is the same
        // however the set was filled.
        QStringList names;
        for (DocumentJumpKind kind : allDocumentJumpKinds)
            if (kinds.contains(kind))
                names << rawValue(kind);
        note(QStringLiteral("jumps [%1]").arg(names.join(',')));
    }
    void noteRename(const QString &from, const QString &to) override
    {
        note(QStringLiteral("rename %1 -> %2").arg(from, to));
    }

    // Calls, each prefixed with the surface's name when a shared log is set.
    QStringList calls;
    // Not owned. Surfaces that share one list show the order of calls between them, which their
    // separate `calls` cannot.
    QStringList *sharedLog = nullptr;
    bool directHTML = false;
    // Empty plays a surface that computes no zoom itself, as a page that reports it later.
    std::optional<double> zoomAnswer;
    std::optional<double> scrollAnswer;
    std::vector<std::function<void(double)>> pendingScrollAnswers;
    int rotation = 0;

private:
    void note(const QString &call)
    {
        // `calls` gets the bare line, such as "find"; the shared log gets "web find", so that the
        // surfaces can be told apart.
        calls << call;
        if (sharedLog)
            *sharedLog << m_name + QLatin1Char(' ') + call;
    }
    QString m_name;
};

// The window behind a document's commands: it allows what `allowed` says
// when asked, and hands the reports on to the functions set (none: dropped).
class FakeDocumentCommandHost final : public DocumentCommandHost {
public:
    explicit FakeDocumentCommandHost(const ViewerCapabilities &allowed) : m_allowed(allowed) {}

    std::function<void(double zoom)> zoomChanged;
    std::function<void(double position, const QString &path, ViewerBridge::ViewMode mode)> scrollSaved;

    ViewerCapabilities capabilities() const override { return m_allowed; }
    void documentZoomChanged(double zoom) override
    {
        // Calling an empty std::function would throw, so a report nobody asked for is dropped
        // here.
        if (zoomChanged)
            zoomChanged(zoom);
    }
    void scrollPositionSaved(double position, const QString &path, ViewerBridge::ViewMode mode) override
    {
        if (scrollSaved)
            scrollSaved(position, path, mode);
    }

private:
    // A reference, not a copy: changes to the caller's struct count at the next question. A
    // temporary passed to the constructor would leave it dangling.
    const ViewerCapabilities &m_allowed;
};

// A store driven by a hand-completed loader, for a window's document.
struct FakeDocumentStore {
    FakeDocumentStore()
    {
        // The starter and the factory come from `loader` and `watchers`, so both are declared
        // before `store`: they exist when it is built and are destroyed after it.
        ViewerStore::Environment environment;
        environment.loadStarter = loader.starter();
        environment.watcherFactory = watchers.factory();
        store = std::make_unique<ViewerStore>(*defaults, environment);
    }

    // Opens the file and completes its load with content of its kind.
    void show(const QString &path)
    {
        store->openFile(path);
        complete(path);
    }
    // Finishes a load that openFile has started. The path only picks the content: binary data for
    // a PDF or an image, text naming the path for the rest. The loader is not told which load is
    // meant, so call this for the file opened last.
    void complete(const QString &path)
    {
        const FileType type(path);
        if (type.kind() == FileType::Kind::pdf || type.kind() == FileType::Kind::image)
            loader.completeLast(ViewerLoadPipeline::BinaryData{std::nullopt, "bytes", ++hash});
        else
            loader.completeLast(wholeText(QStringLiteral("text of ") + path, ++hash));
    }

    const std::unique_ptr<UserDefaults> defaults = UserDefaults::makeInMemory();
    FakeLoader loader;
    FakeWatcherFactory watchers;
    std::unique_ptr<ViewerStore> store;
    // Raised before each load, so showing the same path twice gives contents with different
    // hashes, 1 and then 2.
    quint64 hash = 0;
};

} // namespace tandro::test
