/*
 * Checks how a load outcome becomes a DisplayState and how ViewerContentState takes that state in.
 * State::make turns an outcome into a value, or into nothing for a missing file, and
 * applyDisplayState then decides by path, kind and hash whether the value is new content. An
 * applied value raises the content revision by one; a skipped one changes nothing and emits
 * nothing. Chunks appended later, failed reads and the loading flag act on the same object, and a
 * SignalRecorder shows which changes were announced.
 */
#include "tandro/Viewer/ViewerContentState.h"

#include "TandroKit/Loading/DisplayedLineCount.h"

#include "tests/tandro/Viewer/ViewerFakes.h"

#include <gtest/gtest.h>

using namespace tandro;
using P = ViewerLoadPipeline;
using State = ViewerContentState::DisplayState;

namespace {

const FileType kMarkdown = FileType::plain(FileType::Kind::markdown);
const FileType kPDF = FileType::plain(FileType::Kind::pdf);

// Stands in wherever a reader is needed only for its identity; the tests compare the pointer and
// do not read from it.
class NoReader final : public ChunkedTextReading {
public:
    std::optional<TextChunk> nextChunk() override { return std::nullopt; }
};

// Dereferencing the result without a check is fine here, because make comes back empty for
// MissingFile, not for whole text.
State textState(const QString &text, std::optional<quint64> hash, const FileType &type = kMarkdown)
{
    return *State::make(test::wholeText(text, hash), type);
}

TEST(DisplayStateTest, EachOutcomeMapsToItsDisplayState)
{
    const auto reader = std::make_shared<NoReader>();

    const auto streamed = State::make(P::StreamedText{reader, 7, "first\n", false}, kMarkdown);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->content, "first\n");
    EXPECT_EQ(streamed->chunkSession, reader);
    EXPECT_EQ(streamed->contentHash, 7u);
    // The outcome was built with false as its last value, and that comes out as isTruncated true:
    // more text can still be read.
    EXPECT_TRUE(streamed->isTruncated);
    EXPECT_TRUE(streamed->tracksLineCount);
    EXPECT_FALSE(streamed->data);

    P::WholeText whole;
    whole.rejectReason = RejectReason::containsNulBytes;
    whole.text = "html";
    whole.contentHash = 1;
    whole.hasDeclaredHTMLCharset = true;
    auto cache = std::make_shared<NormalizedTextCache>();
    cache->contentHash = 2;
    whole.cache = cache;
    const auto text = State::make(whole, kMarkdown);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contentHash, 2u) << "the cache's hash wins";
    EXPECT_EQ(text->rejectReason, RejectReason::containsNulBytes);
    EXPECT_EQ(text->hasDeclaredHTMLCharset, true);
    EXPECT_FALSE(text->isTruncated);
    EXPECT_FALSE(text->tracksLineCount);
    EXPECT_EQ(text->chunkSession, nullptr);
    // The outcome and the test share one cache object, so clearing the hash here changes what the
    // next make sees: 2 is gone and the outcome's own 1 counts again.
    cache->contentHash.reset();
    EXPECT_EQ(State::make(whole, kMarkdown)->contentHash, 1u) << "a cache without a hash falls back";

    const auto binary = State::make(P::BinaryData{std::nullopt, QByteArray("%PDF"), 9}, kPDF);
    ASSERT_TRUE(binary);
    EXPECT_TRUE(binary->content.isEmpty());
    EXPECT_EQ(binary->data, QByteArray("%PDF"));
    EXPECT_EQ(binary->contentHash, 9u);
    EXPECT_EQ(binary->fileType, kPDF);

    EXPECT_FALSE(State::make(P::MissingFile{}, kMarkdown));
}

TEST(ViewerContentStateTest, UnchangedContentIsSkippedUnlessForcedOrAfterAFailedRead)
{
    ViewerContentState state;
    state.finishLoading("/docs/a.md");
    ASSERT_TRUE(state.applyDisplayState(textState("text", 42), false));
    const qint64 revision = state.contentRevision();

    // The recorder is made after the first apply, so the signals of that apply are not in its
    // list.
    test::SignalRecorder recorder(&state);
    EXPECT_FALSE(state.applyDisplayState(textState("text", 42), false));
    EXPECT_EQ(state.contentRevision(), revision);
    EXPECT_EQ(recorder.emitted(), QStringList());

    // A reject reason or truncation alone does not count as a change.
    State rejected = textState("text", 42);
    rejected.rejectReason = RejectReason::tooLarge;
    EXPECT_FALSE(state.applyDisplayState(rejected, false));

    struct Case {
        const char *name;
        State next;
        bool force;
    };
    const Case applied[] = {
        {"forced", textState("text", 42), true},
        {"other kind", textState("text", 42, FileType::sourceCode("python")), false},
        {"no hash", textState("text", std::nullopt), false},
        {"other hash", textState("text", 43), false},
    };
    for (const Case &each : applied) {
        SCOPED_TRACE(each.name);
        // Forces the starting point back to Markdown with hash 42 before each row. Without it a
        // row would be compared with the row before: "other hash" would meet a state that has no
        // hash and would pass for the wrong reason.
        state.applyDisplayState(textState("text", 42), true);
        const qint64 before = state.contentRevision();
        EXPECT_TRUE(state.applyDisplayState(each.next, each.force));
        EXPECT_EQ(state.contentRevision(), before + 1);
    }

    state.applyDisplayState(textState("text", 42), true);
    state.markChunkLoadFailed();
    // The same text with the same hash, unforced, is taken this time because a failed read came
    // before it. Applying it also clears the failure, so a plain reload is enough to recover.
    EXPECT_TRUE(state.applyDisplayState(textState("text", 42), false));
    EXPECT_FALSE(state.loadFailed());
}

// A hash counts only for the path it was loaded from. Finishing a load for a.md again keeps 5,
// while finishing one for b.md clears it, so equal content in another file is not mistaken for an
// unchanged reload.
TEST(ViewerContentStateTest, AnotherPathWithTheSameHashIsApplied)
{
    ViewerContentState state;
    state.finishLoading("/docs/a.md");
    state.applyDisplayState(textState("same", 5), false);
    state.finishLoading("/docs/a.md");
    EXPECT_EQ(state.contentHash(), 5u) << "the same path keeps its hash";
    state.finishLoading("/docs/b.md");
    EXPECT_FALSE(state.contentHash());
    EXPECT_TRUE(state.applyDisplayState(textState("same", 5), false));
    EXPECT_EQ(state.filePath(), "/docs/b.md");
}

TEST(ViewerContentStateTest, OnlyStreamedTextTracksLines)
{
    ViewerContentState state;
    const auto reader = std::make_shared<NoReader>();
    state.applyDisplayState(*State::make(P::StreamedText{reader, 1, "a\nb\nc", false}, kMarkdown), false);
    EXPECT_EQ(state.newlineCount(), 2);
    EXPECT_EQ(state.displayedLineCount(), DisplayedLineCount::count(2, "a\nb\nc"));
    EXPECT_TRUE(state.isTruncated());

    test::SignalRecorder recorder(&state);
    const qint64 revision = state.contentRevision();
    // The count grows by the newlines of the chunk alone: 2 from the first text plus 3 from the
    // chunk gives 5. The chunk also starts with the newline that ends the line "c", so lines may
    // be split across chunks.
    state.appendChunk("\nd\ne\n", /*isAtEnd=*/true);
    EXPECT_EQ(state.content(), "a\nb\nc\nd\ne\n");
    EXPECT_EQ(state.contentRevision(), revision + 1);
    EXPECT_FALSE(state.isTruncated());
    EXPECT_EQ(state.newlineCount(), 5);
    EXPECT_EQ(state.displayedLineCount(), DisplayedLineCount::count(5, state.content()));
    EXPECT_EQ(recorder.count("contentChanged"), 1);
    EXPECT_EQ(recorder.count("isTruncatedChanged"), 1);

    // "x\ny\n" has two newlines and still reports 0, so both counts are reset when content that is
    // not streamed replaces streamed text.
    for (const auto &outcome : {test::wholeText("x\ny\n", 3), P::Outcome(P::BinaryData{std::nullopt, "b", 4})}) {
        state.applyDisplayState(*State::make(outcome, kMarkdown), false);
        EXPECT_EQ(state.newlineCount(), 0);
        EXPECT_EQ(state.displayedLineCount(), 0);
    }
}

// A failed read loses only the reader. The text stays, and isTruncated stays true because the end
// was not reached, so loadFailedChanged is the one signal.
TEST(ViewerContentStateTest, FailedChunkKeepsTheTextAndDropsTheReader)
{
    ViewerContentState state;
    const auto reader = std::make_shared<NoReader>();
    state.applyDisplayState(*State::make(P::StreamedText{reader, 1, "a\n", false}, kMarkdown), false);
    test::SignalRecorder recorder(&state);
    state.markChunkLoadFailed();
    EXPECT_EQ(state.chunkSession(), nullptr);
    EXPECT_TRUE(state.loadFailed());
    EXPECT_TRUE(state.isTruncated());
    EXPECT_EQ(state.content(), "a\n");
    EXPECT_EQ(recorder.emitted(), QStringList{"loadFailedChanged"});
}

// The indicator needs three things at once: loading, empty content and a kind other than PDF. The
// last three rows each break one of them.
TEST(ViewerContentStateTest, LoadingIndicatorShowsForEmptyNonPDFContent)
{
    struct Case {
        bool loading;
        QString content;
        FileType type;
        bool expected;
    };
    const Case cases[] = {
        {true, "", kMarkdown, true},
        {true, "", kPDF, false},
        {true, "text", kMarkdown, false},
        {false, "", kMarkdown, false},
    };
    for (const Case &each : cases) {
        ViewerContentState state;
        state.applyDisplayState(textState(each.content, std::nullopt, each.type), false);
        state.setLoading(each.loading);
        EXPECT_EQ(state.showsLoadingIndicator(), each.expected) << each.content.toStdString() << each.loading;
    }
}

TEST(ViewerContentStateTest, SettersNotifyOnlyOnRealChange)
{
    ViewerContentState state;
    test::SignalRecorder recorder(&state);
    state.setLoading(false);
    state.cancelLoading(); // isLoading unchanged
    EXPECT_TRUE(recorder.emitted().isEmpty());
    recorder.clear();
    state.setLoading(true);
    state.setLoading(true);
    EXPECT_EQ(recorder.count("isLoadingChanged"), 1);
    state.finishLoading("/a");
    recorder.clear();
    // Finishing the same path a second time, when nothing is loading, has nothing left to
    // announce.
    state.finishLoading("/a");
    EXPECT_EQ(recorder.emitted(), QStringList());
}

} // namespace
