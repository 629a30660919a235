#pragma once

#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Page/LineRevealRequest.h"
#include "TandroKit/Page/ViewerDiffBridge.h"

#include <QString>

#include <optional>
#include <variant>

namespace tandro {

// How much of a text document is shown.
struct TruncationState {
    bool isTruncated = false;
    qint64 lineCount = 0; // only kept while truncated
    bool failed = false;

    TruncationState() = default;
    TruncationState(bool truncated, qint64 lines, bool loadFailed)
        : isTruncated(truncated), lineCount(truncated ? lines : 0), failed(loadFailed)
    {}
    // The page script that shows this state.
    QString script() const;

    friend bool operator==(const TruncationState &, const TruncationState &) = default;
};

// The diff shown over the document.
struct DiffState {
    std::optional<QString> text;
    ViewerDiffBridge::Layout layout = ViewerDiffBridge::Layout::inlineLayout;
    bool isPending = false;
    // Why a diff that was asked for is not shown (no text), said over the document.
    std::optional<QString> notice;

    DiffState() = default;
    DiffState(std::optional<QString> diffText, ViewerDiffBridge::Layout diffLayout)
        : text(std::move(diffText)), layout(diffLayout)
    {}
    static DiffState none() { return {}; }
    static DiffState pending()
    {
        DiffState s;
        s.isPending = true;
        return s;
    }
    static DiffState withNotice(QString text)
    {
        DiffState s;
        s.notice = std::move(text);
        return s;
    }

    friend bool operator==(const DiffState &, const DiffState &) = default;
};

// One evaluation of a window's document for its page: what the document
// area fills after its models changed, and the renderer takes.
struct ContentUpdate {
    QString content;
    qint64 contentRevision = 0;
    FileType fileType;
    std::optional<QString> filePath;
    std::optional<bool> hasDeclaredHTMLCharset;
    // The loader refused the document (too large, not supported): nothing of
    // the file may reach the page, not even by loading it directly.
    bool isRejected = false;
    bool isSourceMode = false;
    bool showLineNumbers = false;
    TruncationState truncation;
    DiffState diffState;
    // Not visible (a folder listed over the document): the page keeps what
    // it shows until the document is shown again.
    bool isVisible = true;
    double pageZoom = 1.0;
    double scrollPositionToRestore = 0;
    std::optional<LineRevealRequest> revealLineRequest;
    // Numbered by the renderer as it takes the update.
    qint64 generation = 0;
};

struct RenderRequest {
    QString content;
    qint64 contentRevision = 0;
    FileType fileType;
    std::optional<QString> filePath;
    bool isSourceMode = false;
    bool showLineNumbers = false;
    TruncationState truncation;
    qint64 generation = 0;

    static RenderRequest from(const ContentUpdate &input);
    friend bool operator==(const RenderRequest &, const RenderRequest &) = default;
};

struct AppendRequest {
    QString chunk;
    qint64 contentRevision = 0;
    FileType fileType;
    std::optional<QString> filePath;
    bool isSourceMode = false;
    TruncationState truncation;
    qint64 generation = 0;

    friend bool operator==(const AppendRequest &, const AppendRequest &) = default;
};

// Lines fetched on the page's request, waiting for the update that includes
// them.
struct PendingAppend {
    QString chunk;
    qint64 revision = 0;

    friend bool operator==(const PendingAppend &, const PendingAppend &) = default;
};

// What the page shows; an absent field was not shown in the current page.
struct RenderedStateMirror {
    std::optional<qint64> contentRevision;
    std::optional<FileType> fileType;
    std::optional<QString> filePath;
    std::optional<bool> showLineNumbers;
    std::optional<bool> isSourceMode;
    std::optional<TruncationState> truncation;
    std::optional<DiffState> diffState;

    bool isEmpty() const { return *this == RenderedStateMirror{}; }
    friend bool operator==(const RenderedStateMirror &, const RenderedStateMirror &) = default;
};

// The planner's decision.
namespace UpdatePlans {
struct DirectHTMLLoad {
    QString filePath;
    friend bool operator==(const DirectHTMLLoad &, const DirectHTMLLoad &) = default;
};
struct ExitDirectThenRender {
    RenderRequest request;
    bool restoreFromPersistedPosition = false;
    friend bool operator==(const ExitDirectThenRender &, const ExitDirectThenRender &) = default;
};
struct Append {
    AppendRequest request;
    friend bool operator==(const Append &, const Append &) = default;
};
struct Render {
    RenderRequest request;
    bool restoreFromPersistedPosition = false;
    friend bool operator==(const Render &, const Render &) = default;
};
// Only the diff over the document changed: the page keeps its document.
struct Diff {
    friend bool operator==(const Diff &, const Diff &) = default;
};
struct Skip {
    friend bool operator==(const Skip &, const Skip &) = default;
};
} // namespace UpdatePlans

using UpdatePlan = std::variant<UpdatePlans::DirectHTMLLoad, UpdatePlans::ExitDirectThenRender, UpdatePlans::Append,
                                UpdatePlans::Render, UpdatePlans::Diff, UpdatePlans::Skip>;

} // namespace tandro
