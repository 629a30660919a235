// The command-line tool, installed as `tandro` on the PATH.
#include "TandroCLI/TandroCLIEntryPoint.h"

int main(int argc, char **argv)
{
    return tandro::TandroCLIEntryPoint::run(argc, argv);
}
