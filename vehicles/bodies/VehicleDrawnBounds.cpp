/*
 * Grows one box over the corners of each submodel in the render container that belongs to the
 * vehicle's model id. The container must exist and be ready, and at least one corner must be
 * finite, or the answer is false and the outputs stay untouched.
 */
#include "vehicles/bodies/VehicleDrawnBounds.h"

#include "render/core/RendererState.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleDrawRules.h"

#include <algorithm>
#include <cmath>

bool GetVehicleDrawnBounds(const VehicleBody& vehicle, Vector4& outMin, Vector4& outMax)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    if (definition == nullptr)
        return false;
    const uint32_t containerId = VehicleDrawRules::VehicleModelContainerId(definition->GetModelId());
    RenderContainer* const container = GetRendererState().GetContainer(containerId << 16);
    if (container == nullptr || !container->IsReady())
        return false;
    bool found = false;
    for (uint32_t i = 0; i < container->GetSubmodelCount(); ++i)
    {
        const RenderSubmodel* const submodel = container->GetSubmodel(i);
        if (submodel == nullptr)
            continue;
        for (const float(&corner)[4] : submodel->m_boxCorners)
        {
            // A single NaN or infinite coordinate could spoil the limits of the whole box, so such
            // a corner is left out.
            if (!std::isfinite(corner[0]) || !std::isfinite(corner[1]) || !std::isfinite(corner[2]))
                continue;
            const Vector4 point{corner[0], corner[1], corner[2], 1.0f};
            // The first usable corner sets both limits, so the caller's old values never count: x
            // of 2 and then -1 gives min -1 and max 2.
            outMin = found ? Vector4{std::min(outMin.x, point.x), std::min(outMin.y, point.y),
                                     std::min(outMin.z, point.z), 1.0f}
                           : point;
            outMax = found ? Vector4{std::max(outMax.x, point.x), std::max(outMax.y, point.y),
                                     std::max(outMax.z, point.z), 1.0f}
                           : point;
            found = true;
        }
    }
    return found;
}
