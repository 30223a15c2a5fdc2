#include "core/app/flow/GameShutdownFlag.h"

namespace
{
/// Made on first use, released with the program's other statics at exit.
bool& ShutdownByte()
{
    static bool s_shuttingDown = false;
    return s_shuttingDown;
}
} // namespace

bool IsGameShuttingDown()
{
    return ShutdownByte();
}

void SetGameShuttingDown(bool shuttingDown)
{
    ShutdownByte() = shuttingDown;
}
