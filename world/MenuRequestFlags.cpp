/*
 * Hands out one flag record shared by the whole process, built on first use.
 */
#include "world/MenuRequestFlags.h"

MenuRequestFlags& MenuRequestFlags::Get()
{
    static MenuRequestFlags flags;
    return flags;
}
