// The "simulate" subcommand of tessellor-cli (not built yet).
#include "cli/Commands.h"

#include <cstdio>

int RunSimulate(const QStringList&)
{
    std::fputs("tessellor-cli: simulate: not available yet\n", stderr);
    return 2;
}
