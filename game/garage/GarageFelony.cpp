/*
 * Holds the installed felony object as a bare pointer, without ever deleting it.
 */
#include "game/garage/GarageFelony.h"

namespace
{
GarageFelony* s_felony = nullptr;
} // namespace

GarageFelony* GarageFelony::Get()
{
    return s_felony;
}

void GarageFelony::Install(GarageFelony* felony)
{
    s_felony = felony;
}
