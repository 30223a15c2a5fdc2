// Preloaded into the game by bench/game-start.sh: passes every buffer swap on to SDL and, after
// the first one, writes the wall-clock time (seconds since the epoch, as the shell's
// EPOCHREALTIME has it) to the file named by TAMSOL_FIRST_SWAP_FILE. The time at which the first
// frame reached the window is then read from outside, without the game's shut-down in it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Window;

namespace
{
using SwapWindow = void (*)(SDL_Window*);

void WriteFirstSwapTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const char* const path = std::getenv("TAMSOL_FIRST_SWAP_FILE");
    if (path == nullptr || *path == '\0')
        return;
    if (std::FILE* file = std::fopen(path, "w"))
    {
        std::fprintf(file, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fclose(file);
    }
}
} // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    static const auto next = reinterpret_cast<SwapWindow>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static bool swapped = false;
    if (next != nullptr)
        next(window);
    if (!swapped)
    {
        swapped = true;
        WriteFirstSwapTime();
    }
}
