/*
 * Entry point: passes the command line to RunProgram and returns its result as the process's exit
 * status.
 */
#include "app/program.h"

int main(int argc, char** argv)
{
    return skywren::RunProgram(argc, argv);
}
