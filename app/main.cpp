// The program's entry: chooses the platform backends and runs the game.
#include "platform/PlatformBackends.h"

int main(int /*argc*/, char** /*argv*/)
{
    PlatformBackends platform(PlatformChoice::FromEnvironment());
    InstallPlatform(&platform);

    // The application object and its frame loop take their place here; until then the
    // program starts and ends at once.

    InstallPlatform(nullptr);
    return 0;
}
