/*
 * Decides whether a file can be shown and delivers its content as binary data, whole text or a
 * first chunk with a reader for the rest. load runs loadNow as blocking work; loadNow probes the
 * path, picks a route by kind and size, and passes the loader and the probe on to it. Each route
 * judges the result of its own read again, because the file can change after the probe. Refusals
 * are ordinary outcomes with a reason set. The text routes record path, encoding, offset and file
 * stamps in a NormalizedTextCache, from which a chunked reader starts.
 */
#include "TandroKit/Loading/ViewerLoadPipeline.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Foundation/Logging.h"
#include "TandroKit/Loading/ContentHash.h"
#include "TandroKit/Loading/LoadingLimits.h"
#include "TandroKit/Loading/TextDecoding.h"

#include <QCoreApplication>
#include <QThread>

namespace tandro {

namespace {

using Outcome = ViewerLoadPipeline::Outcome;
using Kind = FileType::Kind;

bool isBinaryKind(const FileType &type)
{
    return type.kind() == Kind::image || type.kind() == Kind::pdf;
}

// Kinds the page can only show whole: they are never streamed.
bool isWholeOnlyKind(const FileType &type)
{
    return type.kind() == Kind::html || type.kind() == Kind::svg || type.kind() == Kind::mermaid;
}

// A refusal has the shape of a success of the same kind, with empty content: BinaryData for images
// and PDFs, WholeText for everything else, even on the streaming route. loadNow depends on this
// when it looks for a WholeText rejected as tooLarge.
Outcome refuse(const FileType &type, RejectReason reason, std::optional<RejectDetail> detail = std::nullopt)
{
    if (isBinaryKind(type))
        return ViewerLoadPipeline::BinaryData{reason, {}, std::nullopt, detail};
    return ViewerLoadPipeline::WholeText{reason, {}, std::nullopt, nullptr, std::nullopt, detail};
}

// A NUL in a file whose name says text means "binary"; in a file whose name
// we do not know it means some binary format we do not show.
RejectReason nulReason(const FileType &type)
{
    return type.isKnown() ? RejectReason::containsNulBytes : RejectReason::unsupportedFormat;
}

// An empty result means that the read succeeded and its bytes may be used. A file that vanished
// between probe and read becomes MissingFile, not a refusal.
std::optional<Outcome> refusalForRead(const ContentRead &read, const FileType &type)
{
    switch (read.status) {
    case ContentRead::Status::ok:
        return std::nullopt;
    case ContentRead::Status::missing:
        return ViewerLoadPipeline::MissingFile{};
    case ContentRead::Status::notRegular:
        return refuse(type, RejectReason::unsupportedFormat);
    case ContentRead::Status::tooLarge:
        return refuse(type, RejectReason::tooLarge);
    case ContentRead::Status::notPermitted:
        // The reason stays the general "damaged"; the detail is what makes localizedMessage say
        // something more exact.
        return refuse(type, RejectReason::damaged, RejectDetail::notPermitted);
    case ContentRead::Status::failed:
        return refuse(type, RejectReason::damaged, RejectDetail::readFailed);
    }
    return refuse(type, RejectReason::damaged);
}

Outcome loadBinary(const ViewerLoadPipeline::Inputs &inputs, const ContentLoader &loader, const FileProbe &probe)
{
    const FileType &type = inputs.fileType;
    const bool isPDF = type.kind() == Kind::pdf;
    const qint64 limit = isPDF ? LoadingLimits::pdfBytes : LoadingLimits::imageBytes;
    // Refuses by the probed size before anything is read; a file of exactly the limit passes. The
    // same limit goes to the read as well, in case the file has grown since.
    if (probe.size > limit)
        return refuse(type, RejectReason::tooLarge);
    const ContentRead read = loader.read(inputs.url, limit);
    if (auto refusal = refusalForRead(read, type))
        return *refusal;
    if (isPDF) {
        // Without a check function a PDF is refused as damaged, so whoever fills Inputs by hand
        // has to supply one for PDFs to load.
        if (!inputs.isReadablePDF || !inputs.isReadablePDF(read.bytes))
            return refuse(type, RejectReason::damaged);
    } else if (imageFormatOfContent(read.bytes.left(LoadingLimits::imageMagicBytes)).isEmpty()) {
        // Named like an image but not one by its content (or empty).
        return refuse(type, RejectReason::damaged);
    }
    return ViewerLoadPipeline::BinaryData{std::nullopt, read.bytes, contentHash(read.bytes)};
}

// Expects bytes that loadBinary has accepted, so an image format is known to be found. The MIME
// type follows the content and not the name: PNG bytes in a file named .jpg are announced as PNG.
// Base64 makes four characters of every three bytes, so the text is about a third longer than the
// file.
QString dataURL(const FileType &type, const QByteArray &bytes)
{
    const QString mime = type.kind() == Kind::pdf
                             ? QStringLiteral("application/pdf")
                             : imageMimeType(imageFormatOfContent(bytes.left(LoadingLimits::imageMagicBytes)));
    return QStringLiteral("data:") + mime + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

Outcome loadWholeText(const ViewerLoadPipeline::Inputs &inputs, const ContentLoader &loader, const FileProbe &probe,
                      bool oneShotLoad, bool embedLocalImages, const MarkdownImageEmbedder *embedder, qint64 limit)
{
    const FileType &type = inputs.fileType;
    const ContentRead read = loader.read(inputs.url, limit);
    if (auto refusal = refusalForRead(read, type))
        return *refusal;
    const TextEncoding encoding = TextDecoding::detect(read.bytes);
    {
        const QByteArray body = read.bytes.mid(TextDecoding::bomLength(encoding));
        // This has to happen on the bytes, before decodeWhole: there a NUL turns into U+FFFD and
        // can no longer be told from an invalid byte.
        if (TextDecoding::containsNul(body, encoding))
            return refuse(type, nulReason(type));
    }
    QString text = TextDecoding::decodeWhole(read.bytes, encoding);
    quint64 hash = contentHash(read.bytes);
    // Changing an image leaves the bytes of the Markdown file as they were, so the hash mixes in
    // the fingerprint of the images it names. Only the hash is affected: the text is returned
    // without the images embedded. For other kinds, or without an embedder, the hash is that of
    // the bytes alone.
    if (embedLocalImages && embedder && type.kind() == Kind::markdown) {
        ContentHasher hasher;
        hasher.add(hash);
        hasher.add(embedder->localImageFingerprint(text, inputs.url));
        hash = hasher.finish();
    }
    // A one-shot load gets the entire text marked complete and no reader, so it needs no cache.
    if (oneShotLoad)
        return ViewerLoadPipeline::StreamedText{nullptr, hash, std::move(text), true};

    auto cache = std::make_shared<NormalizedTextCache>();
    cache->path = inputs.url;
    cache->encoding = encoding;
    // Everything has been read, so the offset is the end of the file and a reader starting there
    // has only later additions to deliver.
    cache->nextOffset = read.bytes.size();
    // Size and time are those of the probe, taken before the read; a write in between leaves
    // stamps older than the text.
    cache->fileSize = probe.size;
    cache->modifiedNs = probe.modifiedNs;
    cache->contentHash = hash;
    // Stays empty for kinds other than HTML, which keeps "not asked" apart from "asked and not
    // declared".
    std::optional<bool> declaresCharset;
    if (type.kind() == Kind::html)
        declaresCharset = TextDecoding::htmlDeclaresCharset(text);
    return ViewerLoadPipeline::WholeText{std::nullopt, std::move(text), hash, std::move(cache), declaresCharset};
}

Outcome loadStreamedText(const ViewerLoadPipeline::Inputs &inputs, const ContentLoader &loader, const FileProbe &probe,
                         bool oneShotLoad)
{
    const FileType &type = inputs.fileType;
    // Four bytes cover the longest BOM, which has three. The prefix flag is needed because files
    // on this route are normally far longer than that limit.
    const ContentRead head = loader.read(inputs.url, 4, /*allowPrefix=*/true);
    if (auto refusal = refusalForRead(head, type))
        return *refusal;

    // Must be filled before the factory runs, since the reader takes its encoding and start from
    // it. With a UTF-8 BOM the offset is 3, without one it is 0. contentHash stays unset because
    // the file is not read whole.
    auto cache = std::make_shared<NormalizedTextCache>();
    cache->path = inputs.url;
    cache->encoding = TextDecoding::detect(head.bytes);
    cache->nextOffset = TextDecoding::bomLength(cache->encoding);
    cache->fileSize = probe.size;
    cache->modifiedNs = probe.modifiedNs;

    const ChunkedReaderFactory factory =
        inputs.chunkedReaderFactory ? inputs.chunkedReaderFactory : ViewerLoadPipeline::defaultChunkedReaderFactory();
    std::shared_ptr<ChunkedTextReading> reader = factory(cache, type);
    if (!reader)
        return refuse(type, RejectReason::damaged);
    std::optional<TextChunk> first = reader->nextChunk();
    if (!first)
        return refuse(type, RejectReason::damaged);
    // The reader shows NUL as U+FFFD in later chunks; in the first one it
    // decides that the file is binary.
    if (first->text.contains(QChar(QChar::ReplacementCharacter))) {
        // U+FFFD also stands for invalid bytes, so it is only a hint, and the raw bytes are read
        // again to decide. Text with a stray invalid byte but no NUL carries on.
        const ContentRead prefix = loader.read(inputs.url, LoadingLimits::chunkBytes, /*allowPrefix=*/true);
        const QByteArray body = prefix.bytes.mid(TextDecoding::bomLength(cache->encoding));
        // If this second read fails it proves nothing about NULs, and the load goes on with the
        // chunk it already has.
        if (prefix.status == ContentRead::Status::ok && TextDecoding::containsNul(body, cache->encoding))
            return refuse(type, nulReason(type));
    }

    // Hashing a streamed file whole would cost what streaming saves: the
    // hash covers the first chunk, the size and the modification time, so
    // any write to the file counts as a change.
    ContentHasher hasher;
    // The hasher counts bytes and a QChar has two, so 1000 characters are 2000 bytes. This must
    // come before the return, which moves the text away.
    hasher.add(reinterpret_cast<const char *>(first->text.constData()), first->text.size() * 2);
    hasher.add(static_cast<quint64>(probe.size));
    hasher.add(static_cast<quint64>(probe.modifiedNs));
    const bool complete = first->isAtEnd;
    // A one-shot load drops the reader even when more text follows; the complete flag is then
    // false, which shows that the text was cut. A file that fits in the first chunk needs no
    // reader either.
    return ViewerLoadPipeline::StreamedText{oneShotLoad || complete ? nullptr : reader, hasher.finish(),
                                            std::move(first->text), complete};
}

} // namespace

ViewerLoadPipeline::Outcome
ViewerLoadPipeline::loadNow(const Inputs &inputs, bool oneShotLoad, bool embedLocalImages,
                            const std::shared_ptr<const MarkdownImageEmbedder> &imageEmbedder)
{
    // Only a warning: the load still runs and blocks. Without an application object there is no
    // main thread to compare with, so the test is skipped.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        qCWarning(lcLoading) << "load run on the main thread:" << inputs.url;

    const FileType &type = inputs.fileType;
    if (inputs.fileReader && !inputs.fileReader->fileExists(inputs.url))
        return MissingFile{};
    // Per load, not process-wide: a shared one is destroyed at exit while a
    // pool thread may still be loading with it.
    const DefaultContentLoader defaultLoader;
    const ContentLoader &loader = inputs.contentLoader ? *inputs.contentLoader : defaultLoader;

    const FileProbe probe = loader.probe(inputs.url);
    // The probe is judged before the name, so a missing file with an unsupported name is reported
    // as missing and not as unsupported.
    switch (probe.kind) {
    case FileProbe::Kind::missing:
        return MissingFile{};
    case FileProbe::Kind::directory:
    case FileProbe::Kind::special:
        return refuse(type, RejectReason::unsupportedFormat);
    case FileProbe::Kind::inaccessible:
        return refuse(type, RejectReason::damaged, RejectDetail::notPermitted);
    case FileProbe::Kind::regularFile:
        break;
    }
    if (!FileType::isSupported(inputs.url))
        return refuse(type, RejectReason::unsupportedFormat);

    if (isBinaryKind(type)) {
        Outcome binary = loadBinary(inputs, loader, probe);
        if (oneShotLoad) {
            // A preview has no image or PDF surface of its own: the page draws
            // both from a data: URL, so the bytes travel as text.
            if (const auto *data = std::get_if<BinaryData>(&binary); data && !data->rejectReason)
                return StreamedText{nullptr, data->contentHash.value_or(0), dataURL(type, data->data), true};
        }
        // Ordinary loads get the bytes as they are. Refusals and missing files also end here
        // unchanged in a one-shot load, so the reason is not lost.
        return binary;
    }
    if (isWholeOnlyKind(type)) {
        // These kinds have no streaming to fall back on, so exceeding the limit is final.
        if (probe.size > LoadingLimits::wholeDocumentBytes)
            return refuse(type, RejectReason::tooLarge);
        return loadWholeText(inputs, loader, probe, oneShotLoad, embedLocalImages, imageEmbedder.get(),
                             LoadingLimits::wholeDocumentBytes);
    }
    if (probe.size <= LoadingLimits::wholeTextBytes) {
        Outcome whole = loadWholeText(inputs, loader, probe, oneShotLoad, embedLocalImages, imageEmbedder.get(),
                                      LoadingLimits::wholeTextBytes);
        // Grew past the whole-text size since the probe: stream it instead.
        const auto *text = std::get_if<WholeText>(&whole);
        // Only tooLarge leads on to streaming; other refusals, such as one for a NUL, are final. A
        // successful one-shot load is a StreamedText, so the pointer is null and it is returned
        // here.
        if (!(text && text->rejectReason == RejectReason::tooLarge))
            return whole;
    }
    return loadStreamedText(inputs, loader, probe, oneShotLoad);
}

QFuture<ViewerLoadPipeline::Outcome>
ViewerLoadPipeline::load(Inputs inputs, bool oneShotLoad, bool embedLocalImages,
                         std::shared_ptr<const MarkdownImageEmbedder> imageEmbedder)
{
    // The task owns its inputs and shares ownership of the embedder, because it may outlast the
    // caller's objects. loadNow hands the embedder down as a bare pointer, which stays valid for
    // as long as this closure holds it.
    return withBlockingWork(WorkPriority::userInitiated,
                            [inputs = std::move(inputs), oneShotLoad, embedLocalImages,
                             imageEmbedder = std::move(imageEmbedder)]() -> Outcome {
                                return loadNow(inputs, oneShotLoad, embedLocalImages, imageEmbedder);
                            });
}

ChunkedReaderFactory ViewerLoadPipeline::defaultChunkedReaderFactory()
{
    return
        [](std::shared_ptr<const NormalizedTextCache> cache, const FileType &) -> std::shared_ptr<ChunkedTextReading> {
            // A null reader is how a factory reports failure; loadStreamedText turns it into a
            // "damaged" refusal.
            if (!cache)
                return nullptr;
            return FileChunkedTextReader::open(*cache);
        };
}

// Stores the path as given, so it has to be resolved by the caller. With the loader and factory
// set here, the fallbacks in loadNow and loadStreamedText matter only for Inputs put together by
// hand.
ViewerLoadPipeline::Inputs ViewerLoadPipeline::makeInputs(const QString &resolvedPath, const FileType &fileType,
                                                          std::shared_ptr<const FileReading> fileReader,
                                                          PDFCheck isReadablePDF)
{
    Inputs inputs;
    inputs.url = resolvedPath;
    inputs.fileType = fileType;
    inputs.fileReader = std::move(fileReader);
    inputs.contentLoader = std::make_shared<DefaultContentLoader>();
    inputs.chunkedReaderFactory = defaultChunkedReaderFactory();
    inputs.isReadablePDF = std::move(isReadablePDF);
    return inputs;
}

} // namespace tandro
