#include "vehicles/bodies/VehicleGlassEffects.h"

namespace
{
VehicleGlassEffects* s_glassEffects = nullptr;
} // namespace

VehicleGlassEffects* GetVehicleGlassEffects()
{
    return s_glassEffects;
}

void SetVehicleGlassEffects(VehicleGlassEffects* effects)
{
    s_glassEffects = effects;
}
