/*
 * Hands plain paths to a running instance with libdbus alone, and leaves every other case to the
 * full tool. run() builds the whole request first, then connects, checks who owns the
 * application's name, and only then sends. Until the first send it may still answer none, which
 * means that the application has been sent nothing and the full tool can start afresh; after that
 * the answer is 0 or 1. runFullTool() loads the full tool's library at run time, so the quick way
 * does not pay for it.
 */
#include "TandroCLI/HandOff/CLIQuickHandOff.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <climits>
#include <dlfcn.h>
#include <sys/random.h>
#include <unistd.h>

namespace tandro::CLIQuickHandOff {

namespace {

// A private connection must be closed before its last reference is dropped; libdbus leaves that to
// the owner of the connection.
struct BusClose {
    void operator()(DBusConnection *bus) const
    {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};
struct MessageUnref {
    void operator()(DBusMessage *message) const { dbus_message_unref(message); }
};
using Bus = std::unique_ptr<DBusConnection, BusClose>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Takes ownership of `call`, which is released on every way out. An error reply, a timeout and a
// lost connection all come back as null, since libdbus turns error replies into `error` and its
// text is not needed here.
Message callAndWait(DBusConnection *bus, DBusMessage *call, int timeoutMs)
{
    if (!call)
        return nullptr;
    const Message owned(call);
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(bus, call, timeoutMs, &error));
    dbus_error_free(&error);
    return reply;
}

// Either field stays empty when the bus does not report it; run() then refuses the owner.
struct Credentials {
    std::optional<std::uint32_t> uid;
    std::optional<std::uint32_t> pid;
};

// Who owns the application's name, in one call to the bus.
std::optional<Credentials> ownerCredentials(DBusConnection *bus)
{
    DBusMessage *call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetConnectionCredentials");
    const char *name = serviceName;
    if (!call || !dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        if (call)
            dbus_message_unref(call);
        return std::nullopt;
    }
    const Message reply = callAndWait(bus, call, DBUS_TIMEOUT_USE_DEFAULT);
    // The signature check is what allows the loop below to step into the array and read each key
    // as a string without testing types again.
    if (!reply || !dbus_message_has_signature(reply.get(), "a{sv}"))
        return std::nullopt; // nobody owns the name
    Credentials credentials;
    DBusMessageIter top;
    DBusMessageIter entries;
    dbus_message_iter_init(reply.get(), &top);
    dbus_message_iter_recurse(&top, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        DBusMessageIter value;
        const char *key = nullptr;
        dbus_message_iter_recurse(&entries, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        // Entries of other types are passed over, as the reply may carry more than these two
        // numbers.
        if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_UINT32) {
            dbus_uint32_t number = 0;
            dbus_message_iter_get_basic(&value, &number);
            if (std::string_view(key) == "UnixUserID")
                credentials.uid = number;
            else if (std::string_view(key) == "ProcessID")
                credentials.pid = number;
        }
        dbus_message_iter_next(&entries);
    }
    return credentials;
}

// One request call: the identifier the application acknowledged, if any.
std::optional<std::string> sendRequest(DBusConnection *bus, const std::string &payload, int timeoutMs)
{
    DBusMessage *call = dbus_message_new_method_call(serviceName, requestObjectPath, interfaceName, requestMethod);
    const char *bytes = payload.data();
    const int size = static_cast<int>(payload.size());
    if (!call || !dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &bytes, size, DBUS_TYPE_INVALID)) {
        if (call)
            dbus_message_unref(call);
        return std::nullopt;
    }
    const Message reply = callAndWait(bus, call, timeoutMs);
    if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_has_signature(reply.get(), "s"))
        return std::nullopt;
    const char *acknowledged = nullptr;
    DBusError error;
    dbus_error_init(&error);
    const bool read = dbus_message_get_args(reply.get(), &error, DBUS_TYPE_STRING, &acknowledged, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    if (!read || !acknowledged)
        return std::nullopt;
    // Copied, because the characters belong to the reply, which is released on return.
    return std::string(acknowledged);
}

void appendJSONString(std::string &out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::optional<std::string> currentDirectory()
{
    std::string buffer(PATH_MAX, '\0');
    if (!::getcwd(buffer.data(), buffer.size()))
        return std::nullopt;
    // Cuts the buffer at the terminator that getcwd wrote; otherwise the trailing zero bytes would
    // become part of the path.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

} // namespace

// Decodes each sequence and checks the resulting code point, not just the shape of the bytes. C3
// A9 gives (3 << 6) | 0x29 = 0xE9 and passes. E0 80 80 gives 0, below the 0x800 that three bytes
// must reach, and ED A0 80 gives the surrogate 0xD800; both fail. Empty input is valid.
bool isValidUTF8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t point = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            point = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            point = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        // Tested before the following bytes are read, so a sequence cut off at the end fails and
        // is not read past.
        if (i + length > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// Works on the text alone and does not look at links: "/a/./b/../c/" becomes "/a/c", and "//"
// becomes "/". The segments are views into `path`, so the result is joined while that is still
// alive.
std::optional<std::string> cleanAbsolutePath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    // Start may equal the size after a trailing slash; that yields one empty segment, which is
    // dropped. The next start lies past the end and stops the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt; // above the root: the full tool decides
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    if (segments.empty())
        return std::string("/");
    std::string clean;
    for (const std::string_view segment : segments) {
        clean += '/';
        clean += segment;
    }
    return clean;
}

// All or nothing: one argument that does not qualify sends the whole call to the full tool, so a
// request never holds just some of the paths.
std::optional<std::vector<std::string>> plainOpenPaths(const std::vector<std::string_view> &arguments,
                                                       std::string_view currentDirectory)
{
    if (arguments.empty() || arguments.size() > maxPaths)
        return std::nullopt;
    // An unusable directory matters only once a relative path turns up; absolute paths do without
    // it.
    const bool directoryUsable =
        !currentDirectory.empty() && currentDirectory.front() == '/' && isValidUTF8(currentDirectory);
    std::vector<std::string> paths;
    for (const std::string_view argument : arguments) {
        // Options, "--" and paths that look like them are the parser's.
        if (argument.empty() || argument.front() == '-' || !isValidUTF8(argument))
            return std::nullopt;
        std::string absolute;
        if (argument.front() == '/') {
            absolute = argument;
        } else {
            if (!directoryUsable)
                return std::nullopt;
            absolute = std::string(currentDirectory) + '/' + std::string(argument);
        }
        std::optional<std::string> clean = cleanAbsolutePath(absolute);
        // The limit applies to the cleaned path, so a long spelling of a short path still passes.
        if (!clean || clean->size() > maxPathBytes)
            return std::nullopt;
        paths.push_back(std::move(*clean));
    }
    return paths;
}

// Written by hand to match the wire format, so a change to that format has to be made here too.
std::string openPayload(const std::vector<std::string> &paths, std::string_view requestID)
{
    std::string payload = "{\"v\":1,\"id\":";
    appendJSONString(payload, requestID);
    payload += ",\"kind\":\"open\",\"paths\":[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            payload += ',';
        appendJSONString(payload, paths[i]);
    }
    payload += "],\"options\":{\"newWindow\":false}}";
    return payload;
}

std::string makeRequestID()
{
    unsigned char bytes[16] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        // May return fewer bytes than asked for, hence the loop.
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < sizeof bytes) {
        // No random source: time and process still make it unique enough to
        // pair a reply with its request.
        std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             (static_cast<std::uint64_t>(::getpid()) << 32);
        // Overwrites all 16 bytes, including those already filled. The top byte is taken because
        // the high bits of such a multiply-and-add sequence are the best mixed.
        for (unsigned char &byte : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    // The masks keep the other bits: 0xab becomes 0x4b here, and 0xff becomes 0xbf below.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static const char hex[] = "0123456789ABCDEF";
    std::string id;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += hex[bytes[i] >> 4];
        id += hex[bytes[i] & 0xf];
    }
    return id;
}

// The checks run from cheap to costly, and the bus is contacted only when the arguments, the
// payload size and the address allow it.
std::optional<int> run(int argc, char **argv)
{
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const std::optional<std::string> directory = currentDirectory();
    const std::optional<std::vector<std::string>> paths = plainOpenPaths(arguments, directory.value_or(""));
    if (!paths)
        return std::nullopt;
    const std::string requestID = makeRequestID();
    const std::string payload = openPayload(*paths, requestID);
    if (payload.size() > maxPayloadBytes)
        return std::nullopt;
    // Without an address libdbus might start a bus of its own: the full tool's business.
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return std::nullopt;

    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of libdbus in this process, so BusClose
    // may close it.
    const Bus bus(dbus_bus_get_private(DBUS_BUS_SESSION, &error));
    dbus_error_free(&error);
    if (!bus)
        return std::nullopt;
    // By default libdbus ends the process when a session bus connection drops, which would skip
    // the message and exit status below.
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    // Only an instance of this user, and not this process, is handed paths.
    const std::optional<Credentials> owner = ownerCredentials(bus.get());
    if (!owner || !owner->uid || !owner->pid || *owner->uid != ::getuid() ||
        *owner->pid == static_cast<std::uint32_t>(::getpid()))
        return std::nullopt;

    // As the full tool: one identifier for every attempt, only the
    // application's own reply carrying it counts, and a call that fails at
    // once waits out its time before the next.
    using Clock = std::chrono::steady_clock;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const Clock::time_point started = Clock::now();
        // An empty optional never equals a string, so a failed call and a reply with a different
        // identifier both count as no acknowledgement.
        if (sendRequest(bus.get(), payload, ackTimeoutMs) == requestID)
            return 0;
        const auto left = std::chrono::milliseconds(ackTimeoutMs) - (Clock::now() - started);
        if (left > Clock::duration::zero() && attempt + 1 < maxAttempts)
            std::this_thread::sleep_for(left);
    }
    std::fflush(stdout);
    std::fputs("Failed to forward to the running instance.\n", stderr);
    std::fflush(stderr);
    return 1;
}

// Looks for the library in the directory of the executable, which /proc/self/exe gives with links
// resolved. If that cannot be read, the bare name is left to the loader's own search. The library
// is never closed, as the entry point runs inside it.
int runFullTool(int argc, char **argv)
{
    std::string library = TANDRO_CLI_LIBRARY;
    std::string self(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length > 0) {
        // readlink adds no terminator, so the length it returns sets the end of the path.
        self.resize(static_cast<std::size_t>(length));
        library = self.substr(0, self.rfind('/') + 1) + TANDRO_CLI_LIBRARY;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of a
    // run. RTLD_GLOBAL offers the library's symbols to those loaded after it.
    void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        std::fprintf(stderr, "Cannot load the command-line tool: %s\n", ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char **);
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "tandro_cli_run"));
    if (!entry) {
        std::fprintf(stderr, "Cannot start the command-line tool: %s\n", ::dlerror());
        return 1;
    }
    return entry(argc, argv);
}

} // namespace tandro::CLIQuickHandOff
