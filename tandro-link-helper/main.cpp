// Writes the command-line link /usr/local/bin/tandro as root, started by
// pkexec from the application. It takes no shell and no other path: the
// target must be the tool beside this program, and the link that one path.
#include "tandro/CommandLine/CLILinkWriter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ownTarget()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string self(path, static_cast<std::size_t>(length));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash) + "/tandro-cli";
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string refusal = tandro::CLILinkWriter::helperRefusal(arguments, ownTarget());
    if (!refusal.empty()) {
        std::fprintf(stderr, "tandro-link-helper: %s\n", refusal.c_str());
        return 2;
    }
    if (::mkdir("/usr/local/bin", 0755) != 0 && errno != EEXIST) {
        std::perror("tandro-link-helper: /usr/local/bin");
        return 1;
    }
    if (!tandro::CLILinkWriter::writeAtomically(arguments[0], arguments[1])) {
        std::fprintf(stderr, "tandro-link-helper: could not write %s\n", arguments[1].c_str());
        return 1;
    }
    return 0;
}
