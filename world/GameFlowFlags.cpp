/*
 * Holds three function-local singletons, each built with its default values on the first Get.
 */
#include "world/GameFlowFlags.h"

GameFlowFlags& GameFlowFlags::Get()
{
    static GameFlowFlags flags;
    return flags;
}

GameSpeed& GameSpeed::Get()
{
    static GameSpeed speed;
    return speed;
}

MenuRequestFlags& MenuRequestFlags::Get()
{
    static MenuRequestFlags flags;
    return flags;
}
