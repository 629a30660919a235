#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandro {

// `tandro FILE...` into a running application, the tool's most common call,
// without Qt: a small program starts in a fraction of the time the full tool
// takes to load its libraries. Anything else (an option, no path, no
// instance yet, a path that is not plain UTF-8 text) is left to the full
// tool, which answers it as before. What is sent is what the full tool
// sends: the same request, acknowledged the same way, to an instance of this
// user only.
namespace CLIQuickHandOff {

// The wire's names and timing, as the full tool has them (a test holds the
// two to each other).
inline constexpr const char *serviceName = "com.quorvi.tandro";
inline constexpr const char *requestObjectPath = "/com/quorvi/tandro/CommandLine";
inline constexpr const char *interfaceName = "com.quorvi.tandro.CommandLine";
inline constexpr const char *requestMethod = "Request";
inline constexpr int maxAttempts = 20;
inline constexpr int ackTimeoutMs = 500;
inline constexpr std::size_t maxPaths = 1000;
inline constexpr std::size_t maxPathBytes = 4096;
inline constexpr std::size_t maxPayloadBytes = 1 << 20;

// The paths of a call that names only paths, made absolute against
// `currentDirectory` and cleaned as the full tool cleans them; none when
// the call is anything else or a path needs the full tool's care.
std::optional<std::vector<std::string>> plainOpenPaths(const std::vector<std::string_view> &arguments,
                                                       std::string_view currentDirectory);

// "." and ".." taken out lexically, repeated and trailing slashes dropped;
// none for a relative path or one whose ".." climbs above the root.
std::optional<std::string> cleanAbsolutePath(std::string_view path);

// Whether the bytes are UTF-8 without overlong forms, surrogates or code
// points past U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// The request to open `paths` with no options, carrying `requestID`.
std::string openPayload(const std::vector<std::string> &paths, std::string_view requestID);

// A fresh identifier: an upper-case random (version 4) UUID.
std::string makeRequestID();

// Hands a plain call to the running instance: the tool's exit status, or
// none when the full tool has to answer the call.
std::optional<int> run(int argc, char **argv);

// The full tool, loaded from beside this program.
int runFullTool(int argc, char **argv);

} // namespace CLIQuickHandOff

} // namespace tandro
