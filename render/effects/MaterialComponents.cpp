#include "render/effects/MaterialComponents.h"

const MaterialComponent* FindMaterialComponent(uint32_t nameId)
{
    return kMaterialComponents.FindByNameId(nameId);
}
