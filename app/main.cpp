// The program's entry: chooses the platform backends and runs the game on them.
#include "app/GameMain.h"
#include "platform/PlatformBackends.h"

int main()
{
    PlatformBackends platform(PlatformChoice::FromEnvironment());
    InstallPlatform(&platform);
    const int result = GameMain();
    InstallPlatform(nullptr);
    return result;
}
