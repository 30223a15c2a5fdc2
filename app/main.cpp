// The program's entry: chooses the platform backends and runs the game on them.
#include "app/GameMain.h"
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"

int main()
{
    PlatformBackends platform(MakeChosenParts(PlatformChoice::FromEnvironment()));
    InstallPlatform(&platform);
    const int result = GameMain();
    InstallPlatform(nullptr);
    return result;
}
