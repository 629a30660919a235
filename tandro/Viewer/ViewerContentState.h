#pragma once

#include "TandroKit/Loading/ChunkedTextReading.h"
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Loading/RejectReason.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tandro {

// What one viewer window shows: the last completed load's text or bytes, a
// revision that tells the renderer the content changed, the kind, why the
// file is not shown, truncation and line counts of a streamed text and the
// reader of its remaining lines. The window's store is the only writer; the
// views observe it. Main thread only. Setters notify only on a real change;
// `content` and `contentRevision` notify on every append and increment;
// `chunkSession` is read by whoever loads more lines and does not notify.
class ViewerContentState : public QObject {
    Q_OBJECT

public:
    // What one load outcome puts into the state.
    struct DisplayState {
        FileType fileType;
        std::optional<quint64> contentHash;
        std::shared_ptr<ChunkedTextReading> chunkSession;
        std::optional<RejectReason> rejectReason;
        std::optional<RejectDetail> rejectDetail;
        bool isTruncated = false;
        QString content;
        std::optional<QByteArray> data;
        bool tracksLineCount = false;
        std::optional<bool> hasDeclaredHTMLCharset;

        // None for a missing file: nothing is shown in its place.
        static std::optional<DisplayState> make(const ViewerLoadPipeline::Outcome &outcome, const FileType &fileType);
    };

    explicit ViewerContentState(QObject *parent = nullptr);

    const QString &content() const { return m_content; }
    const std::optional<QByteArray> &data() const { return m_data; }
    qint64 contentRevision() const { return m_contentRevision; }
    const FileType &fileType() const { return m_fileType; }
    std::optional<RejectReason> rejectReason() const { return m_rejectReason; }
    // What the message says instead of the reason's words, when known;
    // changes with the reason (rejectReasonChanged).
    std::optional<RejectDetail> rejectDetail() const { return m_rejectDetail; }
    bool isTruncated() const { return m_isTruncated; }
    bool loadFailed() const { return m_loadFailed; }
    qint64 displayedLineCount() const { return m_displayedLineCount; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &filePath() const { return m_filePath; }
    std::optional<bool> hasDeclaredHTMLCharset() const { return m_hasDeclaredHTMLCharset; }
    const std::shared_ptr<ChunkedTextReading> &chunkSession() const { return m_chunkSession; }
    std::optional<quint64> contentHash() const { return m_contentHash; }
    qint64 newlineCount() const { return m_newlineCount; }

    // A load is running, nothing is shown yet, and the kind is not PDF (the
    // PDF surface shows its own progress).
    bool showsLoadingIndicator() const;

    // Set by the store when a load starts.
    void setLoading(bool loading);

    // A load of `path` (symlinks resolved) completed. The content hash is
    // forgotten when the path changed, so another file with the same bytes is
    // never taken for unchanged content.
    void finishLoading(const QString &path);
    // Applies a load's result; false (and nothing changed) when the content
    // and kind are unchanged, unless forced or the last chunk read failed.
    bool applyDisplayState(const DisplayState &state, bool forceRefresh);
    // Adds the next part of a streamed text.
    void appendChunk(const QString &chunk, bool isAtEnd);
    // Reading further lines failed: the text stays, the reader is dropped.
    void markChunkLoadFailed();
    // The window closes.
    void cancelLoading();

signals:
    void contentChanged();
    void dataChanged();
    void contentRevisionChanged();
    void fileTypeChanged();
    void rejectReasonChanged();
    void isTruncatedChanged();
    void loadFailedChanged();
    void displayedLineCountChanged();
    void isLoadingChanged();
    void filePathChanged();
    void hasDeclaredHTMLCharsetChanged();
    void showsLoadingIndicatorChanged();

private:
    template <typename T, typename Signal> void assign(T &field, const T &value, Signal changed);
    void setChunkSession(std::shared_ptr<ChunkedTextReading> session);
    void updateDisplayedLineCount();
    // Emits showsLoadingIndicatorChanged when the derived value moved.
    void noteIndicatorInputs(bool before);

    QString m_content;
    std::optional<QByteArray> m_data;
    qint64 m_contentRevision = 0;
    FileType m_fileType;
    std::optional<RejectReason> m_rejectReason;
    std::optional<RejectDetail> m_rejectDetail;
    bool m_isTruncated = false;
    bool m_loadFailed = false;
    qint64 m_displayedLineCount = 0;
    bool m_isLoading = false;
    std::optional<QString> m_filePath;
    std::optional<bool> m_hasDeclaredHTMLCharset;
    std::shared_ptr<ChunkedTextReading> m_chunkSession;
    std::optional<quint64> m_contentHash;
    qint64 m_newlineCount = 0;
};

} // namespace tandro
