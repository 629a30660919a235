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

} // namespace

bool CLILinkWriter::writeAtomically(const std::string &target, const std::string &linkPath)
{
    const std::size_t slash = linkPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : linkPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? linkPath : linkPath.substr(slash + 1);
    const std::string temporary = (folder.empty() ? std::string() : folder) + "/." + name + "." + randomSuffix();
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        return false;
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
    if (ownTarget.empty() || target != ownTarget)
        return "the target may only be the tool beside this helper";
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "the tool is missing";
    return {};
}

} // namespace tandro
