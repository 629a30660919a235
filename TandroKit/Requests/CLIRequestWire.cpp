/*
 * Turns a CLIRequest into a compact JSON payload and back, and holds the bus names and the reply
 * format that both ends share. encode checks the request before writing it; decodeAll reads
 * strictly, so one unknown key, wrong type or broken limit rejects the whole payload. decode and
 * requestID each run decodeAll in full and hand out one half of its result. notStoredReply writes
 * the longer form of answer that readReply takes apart.
 */
#include "TandroKit/Requests/CLIRequestWire.h"

#include "TandroKit/Foundation/AppBundle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <climits>
#include <cmath>

namespace tandro::CLIRequestWire {

namespace {

// The writing and the reading side share these names. Renaming one breaks the exchange with a peer
// that still uses the old name, since unknown keys are refused.
const QString kVersion = QStringLiteral("v");
const QString kID = QStringLiteral("id");
const QString kKind = QStringLiteral("kind");
const QString kPaths = QStringLiteral("paths");
const QString kOptions = QStringLiteral("options");
const QString kOpen = QStringLiteral("open");
const QString kBookmark = QStringLiteral("bookmark");

const QString kHiddenFiles = QStringLiteral("hiddenFiles");
const QString kSort = QStringLiteral("sort");
const QString kLineNumbers = QStringLiteral("lineNumbers");
const QString kMode = QStringLiteral("mode");
const QString kCompare = QStringLiteral("compare");
const QString kSidebar = QStringLiteral("sidebar");
const QString kLine = QStringLiteral("line");
const QString kNewWindow = QStringLiteral("newWindow");

// Allows ASCII letters, digits and hyphens; the test against 128 keeps out letters such as "é". A
// newline cannot pass, which lets a reply use one to end the identifier.
bool validID(const QString &id)
{
    if (id.isEmpty() || id.size() > maxRequestIDLength)
        return false;
    for (const QChar c : id) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

bool validPath(const QString &path)
{
    // A relative path would depend on the working directory of whoever reads it. The limit counts
    // UTF-8 bytes, not characters, so "é" takes two.
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0)) && path.toUtf8().size() <= maxPathBytes;
}

bool onlyKeys(const QJsonObject &object, const QSet<QString> &allowed)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!allowed.contains(it.key()))
            return false;
    }
    return true;
}

// An option that is not set gets no key, which keeps "not given" apart from false. The new-window
// flag is a plain bool and is written each time.
QJsonObject encodeOptions(const CLIOpenOptions &options)
{
    QJsonObject object;
    if (options.showHiddenFiles)
        object.insert(kHiddenFiles, *options.showHiddenFiles);
    if (options.sortOrder)
        object.insert(kSort, rawValue(*options.sortOrder));
    if (options.showLineNumbers)
        object.insert(kLineNumbers, *options.showLineNumbers);
    if (options.displayMode)
        object.insert(kMode, rawValue(*options.displayMode));
    if (options.comparisonTarget)
        object.insert(kCompare, rawValue(*options.comparisonTarget));
    if (options.showSidebar)
        object.insert(kSidebar, *options.showSidebar);
    if (options.line)
        object.insert(kLine, *options.line);
    object.insert(kNewWindow, options.opensInNewWindow);
    return object;
}

// A present value of the wrong type fails the whole decode.
template <typename T> bool readBool(const QJsonObject &object, const QString &key, T &out)
{
    // An absent key is no error and leaves the field at its default. T is bool for the new-window
    // flag and an optional for the others.
    if (!object.contains(key))
        return true;
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

template <typename Option>
bool readWord(const QJsonObject &object, const QString &key, std::optional<Option> &out,
              std::optional<Option> (*parse)(const QString &))
{
    if (!object.contains(key))
        return true;
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = parse(value.toString());
    // A string that is not in the option's table fails the decode instead of being ignored.
    return out.has_value();
}

std::optional<CLIOpenOptions> decodeOptions(const QJsonObject &object)
{
    static const QSet<QString> keys{kHiddenFiles, kSort, kLineNumbers, kMode, kCompare, kSidebar, kLine, kNewWindow};
    if (!onlyKeys(object, keys))
        return std::nullopt;
    CLIOpenOptions options;
    if (!readBool(object, kHiddenFiles, options.showHiddenFiles) ||
        !readBool(object, kLineNumbers, options.showLineNumbers) || !readBool(object, kSidebar, options.showSidebar) ||
        !readBool(object, kNewWindow, options.opensInNewWindow) ||
        !readWord(object, kSort, options.sortOrder, &sortOrderOption) ||
        !readWord(object, kMode, options.displayMode, &displayModeOption) ||
        !readWord(object, kCompare, options.comparisonTarget, &comparisonTargetOption))
        return std::nullopt;
    if (object.contains(kLine)) {
        const QJsonValue value = object.value(kLine);
        if (!value.isDouble())
            return std::nullopt;
        const double line = value.toDouble();
        if (line != std::floor(line) || line < 1 || line > INT_MAX)
            return std::nullopt;
        options.line = static_cast<int>(line);
    }
    return options;
}

struct Decoded {
    CLIRequest request;
    std::optional<QString> id;
};

// Nothing partly read gets out: each failed check returns nullopt for the request and the
// identifier together.
std::optional<Decoded> decodeAll(const QByteArray &payload)
{
    if (payload.isEmpty() || payload.size() > maxPayloadBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!onlyKeys(object, {kVersion, kID, kKind, kPaths, kOptions}))
        return std::nullopt;
    if (!object.value(kVersion).isDouble() || object.value(kVersion).toDouble() != version)
        return std::nullopt;

    Decoded decoded;
    // The identifier may be missing, but one that is present must be valid, so an empty string is
    // refused.
    if (object.contains(kID)) {
        if (!object.value(kID).isString() || !validID(object.value(kID).toString()))
            return std::nullopt;
        decoded.id = object.value(kID).toString();
    }

    // A missing kind, or one that is not a string, reads as an empty string and ends in the last
    // branch.
    const QString kind = object.value(kKind).toString();
    if (kind == kOpen)
        decoded.request.kind = CLIRequest::Kind::open;
    else if (kind == kBookmark)
        decoded.request.kind = CLIRequest::Kind::bookmark;
    else
        return std::nullopt;

    if (!object.value(kPaths).isArray())
        return std::nullopt;
    const QJsonArray paths = object.value(kPaths).toArray();
    if (paths.size() > maxPaths)
        return std::nullopt;
    for (const QJsonValue &path : paths) {
        if (!path.isString() || !validPath(path.toString()))
            return std::nullopt;
        decoded.request.paths.append(path.toString());
    }

    // An open request needs an options object, even an empty one, but may have no paths. A
    // bookmark request is the reverse: at least one path, and no options key at all.
    if (decoded.request.kind == CLIRequest::Kind::open) {
        if (!object.value(kOptions).isObject())
            return std::nullopt;
        const auto options = decodeOptions(object.value(kOptions).toObject());
        if (!options)
            return std::nullopt;
        decoded.request.options = *options;
    } else if (object.contains(kOptions) || decoded.request.paths.isEmpty()) {
        return std::nullopt;
    }
    return decoded;
}

} // namespace

QString serviceName()
{
    return QString::fromLatin1(AppBundle::identifier);
}

QString objectPath()
{
    // An identifier "org.example.App" gives "/org/example/App".
    return QLatin1Char('/') + serviceName().replace(QLatin1Char('.'), QLatin1Char('/'));
}

QString requestObjectPath()
{
    return objectPath() + QStringLiteral("/CommandLine");
}

QString interfaceName()
{
    return serviceName() + QStringLiteral(".CommandLine");
}

QString requestMethod()
{
    return QStringLiteral("Request");
}

// An empty requestID means a request without an identifier, and the key is left out. nullopt means
// a check failed and nothing should be sent.
std::optional<QByteArray> encode(const CLIRequest &request, const QString &requestID)
{
    if (request.paths.size() > maxPaths || (!requestID.isEmpty() && !validID(requestID)))
        return std::nullopt;
    if (request.kind == CLIRequest::Kind::bookmark && request.paths.isEmpty())
        return std::nullopt;
    QJsonArray paths;
    for (const QString &path : request.paths) {
        if (!validPath(path))
            return std::nullopt;
        paths.append(path);
    }
    QJsonObject object;
    object.insert(kVersion, version);
    if (!requestID.isEmpty())
        object.insert(kID, requestID);
    object.insert(kKind, request.kind == CLIRequest::Kind::open ? kOpen : kBookmark);
    object.insert(kPaths, paths);
    if (request.kind == CLIRequest::Kind::open)
        object.insert(kOptions, encodeOptions(request.options));
    QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Measured on the finished JSON, since escapes, keys and options add to the paths; many paths
    // that are valid one by one can still be too much together.
    if (payload.size() > maxPayloadBytes)
        return std::nullopt;
    return payload;
}

// Puts a broken size limit into words for the user. No text does not promise that encode succeeds:
// a relative path breaks no size limit, yet encode refuses it.
std::optional<QString> brokenBound(const CLIRequest &request)
{
    if (request.paths.size() > maxPaths)
        return QStringLiteral("%1 paths given; one request carries at most %2").arg(request.paths.size()).arg(maxPaths);
    for (const QString &path : request.paths) {
        if (path.toUtf8().size() > maxPathBytes)
            return QStringLiteral("a path is longer than %1 bytes, the most a request carries: %2")
                .arg(maxPathBytes)
                .arg(path.left(60) + QStringLiteral("…"));
    }
    // The identifier the tool sends is an upper-case UUID.
    const QString exampleID = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // Any identifier of this length gives the same payload size, so the zeros serve for the test.
    if (!encode(request, exampleID)) {
        QJsonArray paths;
        for (const QString &path : request.paths)
            paths.append(path);
        // encode does not tell why it failed, so the paths are written out again alone to get a
        // size to report.
        const qsizetype bytes = QJsonDocument(paths).toJson(QJsonDocument::Compact).size();
        if (bytes > maxPayloadBytes)
            return QStringLiteral("the paths take %1 bytes; one request carries at most %2")
                .arg(bytes)
                .arg(maxPayloadBytes);
    }
    return std::nullopt;
}

QString notStoredReply(const QString &requestID, const QString &reason)
{
    return requestID + QLatin1Char('\n') + reason;
}

// With the identifier "A1", the reply "A1" gives no reason, "A1", a newline and "disk full" gives
// the reason "disk full", and "A12" gives the default Reply.
Reply readReply(const QString &reply, const QString &requestID)
{
    if (reply == requestID)
        return {true, std::nullopt};
    // Without the test for empty, an empty identifier would match any reply that begins with a
    // newline.
    if (!requestID.isEmpty() && reply.startsWith(requestID + QLatin1Char('\n')))
        return {true, reply.mid(requestID.size() + 1)};
    return {};
}

std::optional<CLIRequest> decode(const QByteArray &payload)
{
    if (auto decoded = decodeAll(payload))
        return decoded->request;
    return std::nullopt;
}

// None can mean a payload that does not decode or a valid one without an identifier; decode tells
// the two apart.
std::optional<QString> requestID(const QByteArray &payload)
{
    if (auto decoded = decodeAll(payload))
        return decoded->id;
    return std::nullopt;
}

} // namespace tandro::CLIRequestWire
