/*
 * Holds two process-wide switches, both off until written through their references.
 */
#include "render/core/RenderModes.h"

bool& RenderModeSwitches::ImmediateCreation()
{
    static bool on = false;
    return on;
}

bool& RenderModeSwitches::ImmediateUnload()
{
    static bool on = false;
    return on;
}
