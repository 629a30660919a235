/*
 * Replaces references to local images in Markdown with data: URLs holding the image bytes.
 * imageReferences() separates prose from fenced code and collects destinations in text order;
 * localTarget() turns each into a resolved file inside the document's folder tree, or nothing.
 * embedLocalImages() then reads those files, tells their format from their bytes and splices the
 * results in, which depends on the references being ordered and not overlapping.
 * localImageFingerprint() finds its files the same way but hashes only their path, size and
 * modification time.
 */
#include "TandroKit/Loading/MarkdownImageEmbedder.h"

#include "TandroKit/Loading/ContentHash.h"
#include "TandroKit/Loading/ContentLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <vector>

namespace tandro {

// Goes by the leading bytes, whatever the file is called. Binary signatures are tried first and
// the text search for SVG last. Input that is empty or too short falls through to the empty
// string, which embedLocalImages() takes as "do not embed".
QString imageFormatOfContent(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // RIFF is a container that other formats such as WAV use too, so bytes 8 to 11 have to say
    // WEBP. Bytes 4 to 7 hold a size and are not compared.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    // Two letters are a weak signature that plain text could share, so the 14 bytes of a BMP file
    // header must be present as well.
    if (head.startsWith("BM") && head.size() >= 14)
        return QStringLiteral("bmp");
    // The length 4 is given because these signatures contain zero bytes: read as C strings they
    // would end at once, and an empty prefix matches any input. The third byte is 1 for an icon
    // and 2 for a cursor.
    if (head.startsWith(QByteArray("\0\0\1\0", 4)) || head.startsWith(QByteArray("\0\0\2\0", 4)))
        return QStringLiteral("ico");
    // The file begins with a box whose size fills bytes 0 to 3, so the box type sits at 4 and the
    // brand at 8. Other brands, such as those of MP4 video, do not match.
    if (head.size() >= 12 && head.mid(4, 4) == "ftyp" && (head.mid(8, 4) == "avif" || head.mid(8, 4) == "avis"))
        return QStringLiteral("avif");
    // SVG is text: an XML prolog or an svg element near the start.
    const QByteArray start = head.left(1024).trimmed();
    const QByteArray body = start.startsWith("\xEF\xBB\xBF") ? start.mid(3) : start;
    // An XML prolog or a comment can open any XML file, so an svg element must also appear within
    // the first 1024 bytes.
    if ((body.startsWith("<?xml") || body.startsWith("<svg") || body.startsWith("<!--")) && body.contains("<svg"))
        return QStringLiteral("svg");
    return QString();
}

QString imageMimeType(const QString &format)
{
    if (format == QLatin1String("svg"))
        return QStringLiteral("image/svg+xml");
    if (format == QLatin1String("ico"))
        return QStringLiteral("image/x-icon");
    // Works where the format name is also the MIME subtype, as with "jpeg". An empty format would
    // give a bare "image/", so embedLocalImages() checks for that before calling.
    return QStringLiteral("image/") + format;
}

namespace {

// One image reference: where its destination sits in the text and the
// destination as written.
struct Reference {
    // Start and length cover exactly the characters to replace. For a destination in angle
    // brackets they include the brackets, which destination leaves out; for a quoted HTML value
    // they exclude the quotes, which stay around the new URL.
    qsizetype start = 0;
    qsizetype length = 0;
    QString destination;
};

// Indentation and whatever follows the run are ignored, so "~~~cpp" gives a length of 3. The
// output parameters are written only when the result is true.
bool isFenceLine(QStringView line, QChar &fence, qsizetype &fenceLength)
{
    const QStringView trimmed = line.trimmed();
    if (trimmed.size() < 3)
        return false;
    const QChar c = trimmed.at(0);
    if (c != QLatin1Char('`') && c != QLatin1Char('~'))
        return false;
    qsizetype n = 0;
    while (n < trimmed.size() && trimmed.at(n) == c)
        ++n;
    if (n < 3)
        return false;
    fence = c;
    fenceLength = n;
    return true;
}

// The destination of an inline image starting right after "](" at `pos`:
// `<...>` or a run without blanks and with balanced parentheses.
std::optional<Reference> destinationAt(const QString &text, qsizetype pos, qsizetype end)
{
    while (pos < end && (text.at(pos) == QLatin1Char(' ') || text.at(pos) == QLatin1Char('\t')))
        ++pos;
    if (pos >= end)
        return std::nullopt;
    Reference ref;
    ref.start = pos;
    if (text.at(pos) == QLatin1Char('<')) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), pos + 1);
        if (close < 0 || close >= end)
            return std::nullopt;
        ref.length = close + 1 - pos;
        ref.destination = text.mid(pos + 1, close - pos - 1);
        return ref;
    }
    // Parentheses are counted so that only an unmatched one ends the destination: after the
    // opening one, "img(1).png)" takes the depth to 1 and back to 0, and the last parenthesis
    // stops the scan with the 10 characters "img(1).png".
    int depth = 0;
    qsizetype i = pos;
    for (; i < end; ++i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            break;
        if (c == QLatin1Char('\\') && i + 1 < end) {
            // Together with the loop's own step this passes the backslash and the character after
            // it, so an escaped parenthesis neither changes the depth nor ends the run.
            ++i;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        if (c == QLatin1Char(')')) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    if (i == pos)
        return std::nullopt;
    ref.length = i - pos;
    ref.destination = text.mid(pos, i - pos);
    return ref;
}

// An img tag longer than this is not followed: no local path is that long,
// and a document of unclosed tags must not cost a scan of the rest per tag.
constexpr qsizetype maxImageTagChars = 16 * 1024;

bool isHtmlBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f');
}

bool isAttributeNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('_') || c == QLatin1Char(':');
}

bool isAttributeNameChar(QChar c)
{
    return isAttributeNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('-');
}

bool isUnquotedValueChar(QChar c)
{
    return c.unicode() > 0x20 && c != QLatin1Char('"') && c != QLatin1Char('\'') && c != QLatin1Char('=') &&
           c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('`');
}

// An opening img tag at `start` read as the Markdown renderer reads one
// (blank-separated attributes, values bare or quoted, closed by ">" or "/>"):
// where it ends and its first src value. None when it is no tag. Every step
// moves forward, so one attempt costs at most the tag's length.
struct HtmlImageTag {
    qsizetype end = 0;
    std::optional<Reference> source;
};

std::optional<HtmlImageTag> htmlImageTagAt(const QString &text, qsizetype start, qsizetype to)
{
    const qsizetype limit = std::min(to, start + maxImageTagChars);
    qsizetype i = start + 4; // after "<img"
    // The next character must end the tag name, otherwise "<imgx" would pass as an img tag.
    if (i >= limit || !(isHtmlBlank(text.at(i)) || text.at(i) == QLatin1Char('>') || text.at(i) == QLatin1Char('/')))
        return std::nullopt;
    HtmlImageTag tag;
    for (;;) {
        const qsizetype blanks = i;
        while (i < limit && isHtmlBlank(text.at(i)))
            ++i;
        if (i >= limit)
            return std::nullopt;
        const QChar c = text.at(i);
        if (c == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        if (c == QLatin1Char('/')) {
            if (i + 1 < limit && text.at(i + 1) == QLatin1Char('>')) {
                tag.end = i + 2;
                return tag;
            }
            return std::nullopt;
        }
        // An attribute needs a blank before it. If none was skipped since the previous value, as
        // in src="a"alt="b", the text is not accepted as a tag.
        if (i == blanks || !isAttributeNameStart(c))
            return std::nullopt;
        const qsizetype nameStart = i;
        while (i < limit && isAttributeNameChar(text.at(i)))
            ++i;
        // The length test keeps srcset out, whose first three letters would match.
        const bool isSource =
            i - nameStart == 3 && QStringView(text).mid(nameStart, 3).compare(u"src", Qt::CaseInsensitive) == 0;
        qsizetype j = i;
        while (j < limit && isHtmlBlank(text.at(j)))
            ++j;
        // Here i stays at the end of the name instead of moving to j. In <img hidden src=a> the
        // blank after hidden is then skipped again as the separator before src; with i at j the
        // next round would find no blank and reject the tag.
        if (j >= limit || text.at(j) != QLatin1Char('='))
            continue; // an attribute without a value
        ++j;
        while (j < limit && isHtmlBlank(text.at(j)))
            ++j;
        if (j >= limit)
            return std::nullopt;
        qsizetype valueStart = j;
        qsizetype valueEnd = j;
        const QChar quote = text.at(j);
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const qsizetype close = QStringView(text).mid(j + 1, limit - j - 1).indexOf(quote);
            if (close < 0)
                return std::nullopt;
            valueStart = j + 1;
            valueEnd = j + 1 + close;
            i = valueEnd + 1;
        } else {
            while (j < limit && isUnquotedValueChar(text.at(j)))
                ++j;
            if (j == valueStart)
                return std::nullopt;
            valueEnd = j;
            i = j;
        }
        // The first src wins, as in HTML, where a repeated attribute is ignored.
        if (isSource && !tag.source)
            tag.source = Reference{valueStart, valueEnd - valueStart, text.mid(valueStart, valueEnd - valueStart)};
    }
}

// Image references of one stretch of text outside code.
void scanProse(const QString &text, qsizetype from, qsizetype to, std::vector<Reference> &out)
{
    qsizetype i = from;
    while (i < to) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            i += 2; // an escaped character starts nothing
            continue;
        }
        if (c == QLatin1Char('`')) {
            // Skip an inline code span: the same run of backticks closes it.
            qsizetype n = 0;
            while (i + n < to && text.at(i + n) == QLatin1Char('`'))
                ++n;
            const QString run(n, QLatin1Char('`'));
            const qsizetype close = text.indexOf(run, i + n);
            // A run with no partner before the end of the stretch is ordinary text, so the scan
            // goes on right behind it instead of skipping the rest.
            i = close >= 0 && close < to ? close + n : i + n;
            continue;
        }
        if (c == QLatin1Char('!') && i + 1 < to && text.at(i + 1) == QLatin1Char('[')) {
            // Find the closing bracket of the alt text, allowing nesting.
            int depth = 0;
            qsizetype j = i + 1;
            for (; j < to; ++j) {
                if (text.at(j) == QLatin1Char('\\')) {
                    ++j;
                    continue;
                }
                if (text.at(j) == QLatin1Char('['))
                    ++depth;
                else if (text.at(j) == QLatin1Char(']') && --depth == 0)
                    break;
            }
            if (j + 1 < to && text.at(j + 1) == QLatin1Char('(')) {
                if (auto ref = destinationAt(text, j + 2, to)) {
                    out.push_back(*ref);
                    // Resuming behind the destination keeps it from being scanned again, so
                    // references cannot overlap.
                    i = ref->start + ref->length;
                    continue;
                }
            }
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('<') && i + 4 < to &&
            QStringView(text).mid(i + 1, 3).compare(u"img", Qt::CaseInsensitive) == 0) {
            if (const auto tag = htmlImageTagAt(text, i, to)) {
                if (tag->source)
                    out.push_back(*tag->source);
                i = tag->end;
                continue;
            }
        }
        ++i;
    }
}

// Every image reference outside fenced code, in text order: inline images,
// HTML img elements, and link definitions whose target looks like an image.
std::vector<Reference> imageReferences(const QString &text)
{
    // Per thread, not process-wide: a shared pattern would be destroyed at
    // exit while a pool thread may still be scanning with it.
    thread_local const QRegularExpression definition(QStringLiteral(R"(^ {0,3}\[[^\]]+\]:[ \t]*(<[^>]*>|\S+))"));
    // A link definition may serve an ordinary link, so only targets with an image extension are
    // taken, optionally followed by a query or fragment: "logo.png?v=2" matches, "guide.html" does
    // not.
    thread_local const QRegularExpression imageName(
        QStringLiteral(R"(\.(png|apng|jpe?g|gif|webp|bmp|ico|avif|svg)([?#].*)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<Reference> out;
    qsizetype lineStart = 0;
    bool inFence = false;
    QChar fence;
    qsizetype fenceLength = 0;
    qsizetype proseStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        QChar lineFence;
        qsizetype lineFenceLength = 0;
        if (isFenceLine(line, lineFence, lineFenceLength)) {
            if (!inFence) {
                scanProse(text, proseStart, lineStart, out);
                inFence = true;
                fence = lineFence;
                fenceLength = lineFenceLength;
            } else if (lineFence == fence && lineFenceLength >= fenceLength &&
                       line.trimmed().size() == lineFenceLength) {
                // A closing fence uses the opening character, is at least as long and stands alone
                // on its line. Three tildes inside a block opened by four are therefore content.
                inFence = false;
                proseStart = lineEnd;
            }
        } else if (!inFence && line.trimmed().startsWith(QLatin1Char('['))) {
            const auto match = definition.match(line);
            if (match.hasMatch()) {
                QString dest = match.captured(1);
                qsizetype start = lineStart + match.capturedStart(1);
                if (dest.startsWith(QLatin1Char('<')))
                    dest = dest.mid(1, dest.size() - 2);
                if (imageName.match(dest).hasMatch()) {
                    // The prose before the definition is scanned first so that the list stays in
                    // text order. Prose then resumes after this line, so the definition is not
                    // scanned a second time.
                    scanProse(text, proseStart, lineStart, out);
                    out.push_back(Reference{start, match.capturedLength(1), dest});
                    proseStart = lineEnd;
                }
            }
        }
        lineStart = lineEnd + 1;
    }
    // A fence left open runs to the end of the text, and the prose before it was scanned when it
    // opened.
    if (!inFence)
        scanProse(text, proseStart, text.size(), out);
    return out;
}

// The local file a destination names, symlinks resolved, when it lies in
// the folder tree `root` (already resolved). Remote and data: URLs give none.
std::optional<QString> localTarget(const QString &destination, const QString &documentFolder, const QString &root)
{
    QString dest = destination.trimmed();
    if (dest.isEmpty() || dest.startsWith(QLatin1String("//")) || dest.startsWith(QLatin1Char('#')))
        return std::nullopt;
    thread_local const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString path;
    if (scheme.match(dest).hasMatch()) {
        const QUrl url(dest);
        if (!url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    } else {
        // Query and fragment are cut before decoding, so an encoded mark survives as part of the
        // name: "a%23b.png" becomes "a#b.png", while "a.png?v=2" becomes "a.png".
        const qsizetype cut = dest.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (cut >= 0)
            dest.truncate(cut);
        path = QUrl::fromPercentEncoding(dest.toUtf8());
        if (!QDir::isAbsolutePath(path))
            path = documentFolder + QLatin1Char('/') + path;
    }
    // The result is empty for a missing file. Comparing the resolved path refuses a destination
    // that leaves the tree through ".." or a symlink, and the added slash keeps "/docs-old/a.png"
    // from counting as inside "/docs".
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return resolved;
}

struct DocumentTree {
    QString folder; // as written
    QString root;   // symlinks resolved
};

std::optional<DocumentTree> treeOf(const QString &baseURL)
{
    const QString folder = QFileInfo(baseURL).absolutePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    // localTarget() appends a slash to root. For the folder "/" that would give "//", which no
    // resolved path starts with, so this root is stored as an empty string.
    return DocumentTree{folder, root == QLatin1String("/") ? QString() : root};
}

} // namespace

std::shared_ptr<const MarkdownImageEmbedder> MarkdownImageEmbedder::shared()
{
    static const auto instance = std::make_shared<const MarkdownImageEmbedder>();
    return instance;
}

// Text comes back unchanged when the document's folder cannot be resolved or there are no
// references. A single reference that cannot be embedded keeps its destination as written.
QString MarkdownImageEmbedder::embedLocalImages(const QString &markdown, const QString &baseURL,
                                                qint64 maxImageSizeBytes) const
{
    const auto tree = treeOf(baseURL);
    if (!tree)
        return markdown;
    const std::vector<Reference> refs = imageReferences(markdown);
    if (refs.empty())
        return markdown;

    DefaultContentLoader loader;
    // Each file is read once, however often the document names it.
    QHash<QString, QString> dataURLs; // resolved path -> data URL, or empty when refused
    // Counts the raw bytes of embedded files, not the longer base64 text, and counts a file once
    // even if its URL is inserted in several places.
    qint64 budget = m_perDocumentCapBytes;
    QString out;
    out.reserve(markdown.size());
    qsizetype copied = 0;
    for (const Reference &ref : refs) {
        const auto target = localTarget(ref.destination, tree->folder, tree->root);
        if (!target)
            continue;
        auto it = dataURLs.find(*target);
        if (it == dataURLs.end()) {
            QString dataURL;
            const FileProbe probe = loader.probe(*target);
            if (probe.kind == FileProbe::Kind::regularFile && probe.size <= maxImageSizeBytes && probe.size <= budget) {
                // The limit is passed along again because the file may have changed since the
                // probe.
                const ContentRead read = loader.read(*target, std::min(maxImageSizeBytes, budget));
                const QString format =
                    read.status == ContentRead::Status::ok ? imageFormatOfContent(read.bytes) : QString();
                if (!format.isEmpty()) {
                    budget -= read.bytes.size();
                    dataURL = QStringLiteral("data:") + imageMimeType(format) + QStringLiteral(";base64,") +
                              QString::fromLatin1(read.bytes.toBase64());
                }
            }
            it = dataURLs.insert(*target, dataURL);
        }
        if (it->isEmpty())
            continue;
        // copied marks how far the source has been taken over. For a destination at 10 with length
        // 5, characters 0 to 9 are copied, the URL is added and copied becomes 15. A skipped
        // reference leaves it alone, so its text goes out with the next piece.
        out += QStringView(markdown).mid(copied, ref.start - copied);
        out += *it;
        copied = ref.start + ref.length;
    }
    out += QStringView(markdown).mid(copied);
    return out;
}

// Lets a change to the images be noticed without reading their contents. A missing file adds
// nothing, because localTarget() gives none for it, so creating it later changes what is hashed.
// If the folder cannot be resolved, the hasher finishes without input, as it does for a document
// without local images.
quint64 MarkdownImageEmbedder::localImageFingerprint(const QString &markdown, const QString &baseURL) const
{
    ContentHasher hasher;
    const auto tree = treeOf(baseURL);
    if (!tree)
        return hasher.finish();
    DefaultContentLoader loader;
    for (const Reference &ref : imageReferences(markdown)) {
        const auto target = localTarget(ref.destination, tree->folder, tree->root);
        if (!target)
            continue;
        const FileProbe probe = loader.probe(*target);
        hasher.add(target->toUtf8());
        hasher.add(static_cast<quint64>(probe.size));
        hasher.add(static_cast<quint64>(probe.modifiedNs));
    }
    return hasher.finish();
}

} // namespace tandro
