#pragma once

#include <string>
#include <vector>

namespace tandro {

// The file-system side of the command-line link, without Qt: the
// application writes the link through it, and so does the privileged helper
// (`tandro-link-helper`), which runs as root and so links nothing it need not.
namespace CLILinkWriter {

// The one link the privileged helper writes.
inline constexpr const char *systemLinkPath = "/usr/local/bin/tandro";

// Makes `linkPath` a symbolic link to `target` in one step: a link under a
// temporary name in the same folder (".tandro.<random>"), renamed over
// whatever is at `linkPath`; the temporary name is removed whatever the
// rename did. False when the folder is missing or not writable (it is not
// created here) or the rename failed.
bool writeAtomically(const std::string &target, const std::string &linkPath);

// Whether `path` (absolute, without "." or ".." components) is at or below
// a temporary folder: /tmp, /var/tmp, /dev/shm, or `sessionTemporary` when
// given (never "/"). Unpacked images and mounted archives run from there,
// and a link to them would break or point at what another user puts there.
bool isInTemporaryFolder(const std::string &path, const std::string &sessionTemporary = {});

// Why the helper refuses its arguments (the program's arguments after its
// name), or empty when it accepts them: exactly two, the target being
// `ownTarget` (the tool beside the helper itself, a regular file outside the
// temporary folders) and the link `systemLinkPath`.
std::string helperRefusal(const std::vector<std::string> &arguments, const std::string &ownTarget);

} // namespace CLILinkWriter

} // namespace tandro
