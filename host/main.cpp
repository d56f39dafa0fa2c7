/*
 * Hands the command line to runHost and returns its exit code.
 */
#include "host_main.h"

int main(int argc, char** argv)
{
    return zerya::host::runHost(argc, argv);
}
