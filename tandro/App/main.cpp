/*
 * Hands the command line to the application and returns its exit code.
 */
#include "tandro/App/AppEntry.h"

int main(int argc, char *argv[])
{
    return tandro::runApplication(argc, argv);
}
