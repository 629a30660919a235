/*
 * Holds what a viewer window displays and moves it from one load result to the next. A load's
 * outcome becomes a DisplayState in make and is applied as a whole by applyDisplayState; later
 * parts of a streamed text arrive through appendChunk. Most fields change through assign, which
 * emits only when the value differs. For a new path, finishLoading has to run before
 * applyDisplayState: it clears the old content hash, which applyDisplayState uses to skip
 * unchanged content, and in the reverse order it would discard the hash just stored.
 */
#include "tandro/Viewer/ViewerContentState.h"

#include "TandroKit/Loading/DisplayedLineCount.h"

namespace tandro {

namespace {

// Line feeds are the bytes equal to 10 of the UTF-8 form; U+000A is the only
// character that encodes to that byte.
qint64 lineFeeds(const QString &text)
{
    return text.count(QLatin1Char('\n'));
}

// Merges several lambdas into one object with overloaded call operators, so std::visit picks the
// branch by the type of the outcome. An outcome type that no branch accepts fails to compile.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

std::optional<ViewerContentState::DisplayState>
ViewerContentState::DisplayState::make(const ViewerLoadPipeline::Outcome &outcome, const FileType &fileType)
{
    using P = ViewerLoadPipeline;
    return std::visit(Overloaded{
                          [&](const P::StreamedText &streamed) -> std::optional<DisplayState> {
                              DisplayState state;
                              state.fileType = fileType;
                              state.content = streamed.text;
                              state.chunkSession = streamed.reader;
                              state.contentHash = streamed.contentHash;
                              // Truncated means here that the reader still has text to give;
                              // appendChunk clears the flag when it is told the end was reached.
                              state.isTruncated = !streamed.isComplete;
                              state.tracksLineCount = true;
                              return state;
                          },
                          [&](const P::WholeText &whole) -> std::optional<DisplayState> {
                              DisplayState state;
                              state.fileType = fileType;
                              state.content = whole.text;
                              // The cache's hash wins when there is a cache that holds one;
                              // otherwise the hash from the load itself is used.
                              state.contentHash = whole.cache && whole.cache->contentHash ? whole.cache->contentHash
                                                                                          : whole.contentHash;
                              state.rejectReason = whole.rejectReason;
                              state.rejectDetail = whole.rejectDetail;
                              state.hasDeclaredHTMLCharset = whole.hasDeclaredHTMLCharset;
                              return state;
                          },
                          [&](const P::BinaryData &binary) -> std::optional<DisplayState> {
                              DisplayState state;
                              state.fileType = fileType;
                              state.data = binary.data;
                              state.contentHash = binary.contentHash;
                              state.rejectReason = binary.rejectReason;
                              state.rejectDetail = binary.rejectDetail;
                              return state;
                          },
                          [](const P::MissingFile &) -> std::optional<DisplayState> { return std::nullopt; },
                      },
                      outcome);
}

ViewerContentState::ViewerContentState(QObject *parent) : QObject(parent) {}

bool ViewerContentState::showsLoadingIndicator() const
{
    return m_isLoading && m_content.isEmpty() && m_fileType.kind() != FileType::Kind::pdf;
}

template <typename T, typename Signal> void ViewerContentState::assign(T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    // The field is stored before the signal goes out, so a directly connected slot already reads
    // the new value.
    field = value;
    emit(this->*changed)();
}

// `before` must be taken before the loading flag, the content or the file kind changes, since the
// indicator is derived from these three. Taken later, it would equal the new value and no signal
// would go out.
void ViewerContentState::noteIndicatorInputs(bool before)
{
    if (showsLoadingIndicator() != before)
        emit showsLoadingIndicatorChanged();
}

void ViewerContentState::setChunkSession(std::shared_ptr<ChunkedTextReading> session)
{
    m_chunkSession = std::move(session);
}

void ViewerContentState::setLoading(bool loading)
{
    const bool indicator = showsLoadingIndicator();
    assign(m_isLoading, loading, &ViewerContentState::isLoadingChanged);
    noteIndicatorInputs(indicator);
}

void ViewerContentState::finishLoading(const QString &path)
{
    setLoading(false);
    // Compared while m_filePath still holds the previous path; after the assignment below the two
    // would always be equal.
    if (m_filePath != path)
        m_contentHash.reset();
    assign(m_filePath, std::optional<QString>(path), &ViewerContentState::filePathChanged);
}

bool ViewerContentState::applyDisplayState(const DisplayState &state, bool forceRefresh)
{
    // Skipping needs a hash on both sides, so a result without one is always applied. After a
    // failed chunk read even the same bytes are applied again, which installs the new reader and
    // clears the failure.
    if (!forceRefresh && state.contentHash && m_contentHash && *state.contentHash == *m_contentHash &&
        state.fileType == m_fileType && !m_loadFailed)
        return false;

    const bool indicator = showsLoadingIndicator();
    assign(m_fileType, state.fileType, &ViewerContentState::fileTypeChanged);
    m_contentHash = state.contentHash;
    setChunkSession(state.chunkSession);
    // The detail has no signal of its own. If it alone differs, rejectReasonChanged is emitted
    // here; if the reason differs too, the assignment below emits it, so the signal goes out once
    // either way.
    const bool detailChanged = m_rejectDetail != state.rejectDetail;
    m_rejectDetail = state.rejectDetail;
    if (detailChanged && m_rejectReason == state.rejectReason)
        emit rejectReasonChanged();
    assign(m_rejectReason, state.rejectReason, &ViewerContentState::rejectReasonChanged);
    assign(m_isTruncated, state.isTruncated, &ViewerContentState::isTruncatedChanged);
    assign(m_loadFailed, false, &ViewerContentState::loadFailedChanged);
    assign(m_content, state.content, &ViewerContentState::contentChanged);
    assign(m_data, state.data, &ViewerContentState::dataChanged);
    assign(m_hasDeclaredHTMLCharset, state.hasDeclaredHTMLCharset, &ViewerContentState::hasDeclaredHTMLCharsetChanged);
    // The revision rises even if the text is equal to the old one, as on a forced refresh. It
    // comes after the text, bytes, kind and reject fields are set, so a slot on its signal reads
    // them all from this load; the line count follows later.
    ++m_contentRevision;
    emit contentRevisionChanged();
    if (state.tracksLineCount) {
        // The whole text is counted once here, and appendChunk then adds only the feeds of each
        // new part: "a\nb" gives 1, and appending "\nc\n" makes it 3.
        m_newlineCount = lineFeeds(m_content);
        updateDisplayedLineCount();
    } else {
        // Results that do not track lines reset both counts, so none remain from a streamed text
        // shown before.
        m_newlineCount = 0;
        assign(m_displayedLineCount, qint64(0), &ViewerContentState::displayedLineCountChanged);
    }
    noteIndicatorInputs(indicator);
    return true;
}

void ViewerContentState::appendChunk(const QString &chunk, bool isAtEnd)
{
    const bool indicator = showsLoadingIndicator();
    m_content += chunk;
    emit contentChanged();
    ++m_contentRevision;
    emit contentRevisionChanged();
    assign(m_isTruncated, !isAtEnd, &ViewerContentState::isTruncatedChanged);
    m_newlineCount += lineFeeds(chunk);
    updateDisplayedLineCount();
    noteIndicatorInputs(indicator);
}

void ViewerContentState::markChunkLoadFailed()
{
    setChunkSession(nullptr);
    assign(m_loadFailed, true, &ViewerContentState::loadFailedChanged);
}

void ViewerContentState::cancelLoading()
{
    // Only the loading flag and the reader are reset; the text and its revision stay as they were.
    setLoading(false);
    setChunkSession(nullptr);
}

void ViewerContentState::updateDisplayedLineCount()
{
    assign(m_displayedLineCount, DisplayedLineCount::count(m_newlineCount, m_content),
           &ViewerContentState::displayedLineCountChanged);
}

} // namespace tandro
