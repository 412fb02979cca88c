/*
 * Entry point: hands the command line to RunVevez and exits with its result.
 */
#include "startup.h"

int main(int argc, char* argv[])
{
    return vevez::RunVevez(argc, argv);
}
