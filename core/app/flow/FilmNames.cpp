/*
 * Holds two fixed buffers that follow a film from BeginFilm, which marks the last finished name as
 * under way, to FinishFilm, which copies the pending name over it.
 */
#include "core/app/flow/FilmNames.h"

#include <cstring>

namespace
{
char s_pending[FilmNames::kPendingChars + 1] = {};
char s_lastFinished[FilmNames::kPendingChars + 2] = {};
} // namespace

void FilmNames::BeginFilm(const char* name)
{
    std::strcpy(s_lastFinished, kUnderWay);
    // A null name counts as empty. Of a 300-character name the first 255 are kept, and the zero
    // goes into the last of the 256 bytes.
    const size_t length = name != nullptr ? strnlen(name, kPendingChars) : 0;
    std::memcpy(s_pending, name != nullptr ? name : "", length);
    s_pending[length] = '\0';
}

void FilmNames::FinishFilm()
{
    std::strcpy(s_lastFinished, s_pending);
}

const char* FilmNames::GetPending()
{
    return s_pending;
}

const char* FilmNames::GetLastFinished()
{
    return s_lastFinished;
}

void FilmNames::Clear()
{
    s_pending[0] = '\0';
    s_lastFinished[0] = '\0';
}
