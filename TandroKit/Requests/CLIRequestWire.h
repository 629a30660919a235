#pragma once

#include "TandroKit/Requests/CLIRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tandro {

// The payload between the command-line tool and the application, and the
// session-bus names both ends use. A request is one method call
// (`requestMethod` with the encoded payload); its reply carries the request's
// identifier and is the acknowledgement, so only the process that owns the
// application's name can acknowledge.
//
// The payload is versioned JSON. Decoding is strict and bounded: anything
// but exactly the known shape (version, kind, field types, option words,
// paths present, sizes within the limits) is undecodable.
namespace CLIRequestWire {

inline constexpr int version = 1;
// Bounds of one request; the tool never builds a larger one and the
// application refuses it.
inline constexpr qsizetype maxPayloadBytes = 1 << 20;
inline constexpr qsizetype maxPaths = 1000;
inline constexpr qsizetype maxPathBytes = 4096; // PATH_MAX
inline constexpr qsizetype maxRequestIDLength = 64;

// Session-bus names: the application's well-known name, the path of its
// org.freedesktop.Application object, the path of the object that takes
// the tool's requests (one object per path on the bus), and its interface.
QString serviceName();       // "com.quorvi.tandro"
QString objectPath();        // "/com/quorvi/tandro"
QString requestObjectPath(); // "/com/quorvi/tandro/CommandLine"
QString interfaceName();     // "com.quorvi.tandro.CommandLine"
QString requestMethod();     // "Request": (ay payload) -> (s acknowledged request id)

// The payload of a request carrying `requestID` (may be empty: no
// identifier); none when it would break the bounds.
std::optional<QByteArray> encode(const CLIRequest &request, const QString &requestID);
// The bound a request breaks, in words for the command line ("1200 paths; one
// request carries at most 1000"); none when it can be sent. What encode()
// refuses for its size is named here instead of ending as a failed send.
std::optional<QString> brokenBound(const CLIRequest &request);

// The reply to a request is its identifier once the application has taken
// it. A bookmark request is answered once the bookmark is stored; when it
// could not be, the reply is the identifier, a line feed and why. An older
// application's bare identifier still counts as stored; an older tool takes
// the longer reply for no acknowledgement, so neither says "Bookmarked" for
// a bookmark that was not kept.
QString notStoredReply(const QString &requestID, const QString &reason);
struct Reply {
    bool acknowledged = false;        // the reply names the request
    std::optional<QString> notStored; // why the application could not store it
};
Reply readReply(const QString &reply, const QString &requestID);

// The request a payload carries; none when it is not exactly a valid one.
std::optional<CLIRequest> decode(const QByteArray &payload);
// The identifier of a decodable payload; none when it has none (or does not
// decode).
std::optional<QString> requestID(const QByteArray &payload);

} // namespace CLIRequestWire

} // namespace tandro
