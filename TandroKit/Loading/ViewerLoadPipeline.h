#pragma once

#include "TandroKit/Loading/ChunkedTextReading.h"
#include "TandroKit/Loading/ContentLoader.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Loading/MarkdownImageEmbedder.h"
#include "TandroKit/Loading/NormalizedTextCache.h"
#include "TandroKit/Loading/RejectReason.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tandro {

// Turns a file into what a viewer shows: text (whole or streamed in chunks),
// bytes (images, PDF), a reason why it is not shown, or "missing". Every
// read happens off the main thread; the rules and limits are in
// LoadingLimits.h.
class ViewerLoadPipeline {
public:
    using PDFCheck = std::function<bool(const QByteArray &)>;

    struct Inputs {
        // The symlink-resolved path of the file.
        QString url;
        FileType fileType;
        // Tells whether anything exists at the path (a missing file is an
        // outcome of its own).
        std::shared_ptr<const FileReading> fileReader;
        // Stats and reads, bounded; none means a DefaultContentLoader.
        std::shared_ptr<const ContentLoader> contentLoader;
        // Makes the reader of a streamed text; none means the default one.
        ChunkedReaderFactory chunkedReaderFactory;
        // Whether bytes are a readable PDF (PDFDataProbe::isReadable); none
        // refuses every PDF as damaged.
        PDFCheck isReadablePDF;
    };

    // Text that is not complete yet, or that was read for a one-shot view.
    // `reader` supplies the rest; it is null in one-shot mode (nothing will
    // ask for more) and when the first chunk is the whole text.
    struct StreamedText {
        std::shared_ptr<ChunkedTextReading> reader;
        quint64 contentHash = 0;
        QString text;
        bool isComplete = false;
    };
    // A text read whole, or a text kind that was refused (then with a reason
    // and usually an empty text).
    struct WholeText {
        std::optional<RejectReason> rejectReason;
        QString text;
        std::optional<quint64> contentHash;
        std::shared_ptr<const NormalizedTextCache> cache;
        // HTML only: whether the document declares its character set.
        std::optional<bool> hasDeclaredHTMLCharset;
        // Said in the message instead of the reason's words, when known.
        std::optional<RejectDetail> rejectDetail;
    };
    // Bytes of an image or PDF, or a binary kind that was refused.
    struct BinaryData {
        std::optional<RejectReason> rejectReason;
        QByteArray data;
        std::optional<quint64> contentHash;
        // Said in the message instead of the reason's words, when known.
        std::optional<RejectDetail> rejectDetail;
    };
    // Nothing at the path (also a dangling link or a link loop).
    struct MissingFile {};

    using Outcome = std::variant<StreamedText, WholeText, BinaryData, MissingFile>;

    // Runs the load off the calling thread (user-initiated pool) and never
    // fails: every problem is an outcome. In one-shot mode every accepted
    // text comes back as StreamedText without a reader (its first chunk, with
    // the completeness flag), so WholeText then always carries a reason.
    // With `embedLocalImages`, a Markdown document's content hash also
    // covers the identity of the local images it names.
    static QFuture<Outcome> load(Inputs inputs, bool oneShotLoad, bool embedLocalImages,
                                 std::shared_ptr<const MarkdownImageEmbedder> imageEmbedder);

    // The same load on the calling thread, for callers already off the main
    // thread (a warning is logged when called on it).
    static Outcome loadNow(const Inputs &inputs, bool oneShotLoad, bool embedLocalImages,
                           const std::shared_ptr<const MarkdownImageEmbedder> &imageEmbedder);

    // Makes a FileChunkedTextReader for the cache's file.
    static ChunkedReaderFactory defaultChunkedReaderFactory();

    // Fills the inputs the usual way: the default content loader and chunked
    // reader factory.
    static Inputs makeInputs(const QString &resolvedPath, const FileType &fileType,
                             std::shared_ptr<const FileReading> fileReader, PDFCheck isReadablePDF);
};

} // namespace tandro
