/*
 * Creates the symbolic link by way of a temporary name and a rename, and holds the checks on which
 * paths may be linked. helperRefusal applies the temporary-folder check to the helper's arguments;
 * writeAtomically checks nothing itself, so its caller must have done so before.
 */
#include "tandro/CommandLine/CLILinkWriter.h"

#include <cstdio>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

std::string randomSuffix()
{
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string suffix;
    for (int i = 0; i < 32; ++i)
        suffix += "0123456789ABCDEF"[digit(device)];
    return suffix;
}

bool isAtOrBelow(const std::string &path, std::string folder)
{
    // Without this, "/tmp/" would not match the path "/tmp". The size test keeps a bare "/" from
    // becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The character after the prefix must be a slash: "/tmp/a" lies below "/tmp", while
    // "/tmpfiles" shares its first four characters but has an "f" there.
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

} // namespace

bool CLILinkWriter::isInTemporaryFolder(const std::string &path, const std::string &sessionTemporary)
{
    for (const char *folder : {"/tmp", "/var/tmp", "/dev/shm"}) {
        if (isAtOrBelow(path, folder))
            return true;
    }
    return !sessionTemporary.empty() && sessionTemporary != "/" && isAtOrBelow(path, sessionTemporary);
}

bool CLILinkWriter::writeAtomically(const std::string &target, const std::string &linkPath)
{
    const std::size_t slash = linkPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : linkPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? linkPath : linkPath.substr(slash + 1);
    // For "/tandro" the folder is empty and the name becomes "/.tandro.<suffix>"; for a bare
    // "tandro" it is "./.tandro.<suffix>". Staying in the link's folder keeps both names on one
    // file system, which rename needs.
    const std::string temporary = (folder.empty() ? std::string() : folder) + "/." + name + "." + randomSuffix();
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        return false;
    // rename replaces an existing file or link in one step, so the link's path is not absent in
    // between. It fails when a directory is there.
    const bool renamed = std::rename(temporary.c_str(), linkPath.c_str()) == 0;
    ::unlink(temporary.c_str());
    return renamed;
}

std::string CLILinkWriter::helperRefusal(const std::vector<std::string> &arguments, const std::string &ownTarget)
{
    if (arguments.size() != 2)
        return "expected two arguments: the tool and the link";
    const std::string &target = arguments[0];
    const std::string &link = arguments[1];
    if (link != systemLinkPath)
        return "the link may only be " + std::string(systemLinkPath);
    // An empty ownTarget is refused first, as it would otherwise equal an empty target argument.
    if (ownTarget.empty() || target != ownTarget)
        return "the target may only be the tool beside this helper";
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "the tool is missing";
    // The application refuses such an install; so does its helper, which
    // runs as root and must not be talked into a link to a shared folder.
    if (isInTemporaryFolder(target))
        return "the tool lies in a temporary folder";
    return {};
}

} // namespace tandro
