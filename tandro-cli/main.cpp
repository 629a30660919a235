// The command-line tool, installed as `tandro` on the PATH. A plain
// `tandro FILE...` into a running application is handed over here, before
// anything of Qt is loaded; every other call goes to the full tool.
#include "TandroCLI/HandOff/CLIQuickHandOff.h"

int main(int argc, char **argv)
{
    if (const std::optional<int> status = tandro::CLIQuickHandOff::run(argc, argv))
        return *status;
    return tandro::CLIQuickHandOff::runFullTool(argc, argv);
}
