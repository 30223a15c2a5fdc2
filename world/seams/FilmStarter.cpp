/*
 * Keeps one film-starting function; true from Play says only that it was called, not that a film
 * runs.
 */
#include "world/seams/FilmStarter.h"

namespace
{
FilmStarter::Start s_start = nullptr;
}

void FilmStarter::Install(Start start)
{
    s_start = start;
}

bool FilmStarter::Play(const char* name, bool loop, bool holdLastFrame)
{
    if (s_start == nullptr)
        return false;
    s_start(name, loop, holdLastFrame);
    return true;
}
