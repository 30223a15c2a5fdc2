/*
 * Looks components up by name hash and ties a render-settings bit to the registration order at
 * compile time.
 */
#include "render/effects/MaterialComponents.h"

#include "render/device/RenderSettings.h"

static_assert(RenderSettings::kNormalMapComponentBit == kComponentBitNormalMap,
              "switching normal maps off drops the normal-map component");

const MaterialComponent* FindMaterialComponent(uint32_t nameId)
{
    return kMaterialComponents.FindByNameId(nameId);
}
