#include "world/seams/VehicleEffectStandIns.h"

#include "render/core/RenderView.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleDrawTarget.h"
#include "vehicles/bodies/VehicleLodSelect.h"


namespace
{
/// The lamps lit on the demo's parked cars at night: head and tail lamps.
constexpr uint16_t kNightLamps[] = {50, 51, 78, 79, VehicleLodSelect::kEndOfLitIds};
} // namespace

ModelOnlyCars& ModelOnlyCars::Get()
{
    static ModelOnlyCars s_cars;
    return s_cars;
}

void ModelOnlyCars::Add(const VehicleDefinition* definition, const Matrix44& world, int32_t paint)
{
    if (definition == nullptr)
        return;
    Car car;
    car.m_definition = definition;
    car.m_world = world;
    car.m_paint = paint;
    m_cars.push_back(car);
}

void ModelOnlyCars::Draw(RenderView& view)
{
    if (m_cars.empty())
        return;
    RenderViewDrawTarget target(view);
    static VehicleLodSelect s_select;
    s_select.SetCamera(target);
    const bool night = VehicleDrawServices::Get().m_mood->IsNightTime();
    for (Car& car : m_cars)
        car.m_lastMode = s_select.Draw(car.m_world, car.m_paint, target, *car.m_definition, night ? kNightLamps : nullptr,
                                       nullptr);
    s_select.Finish();
}
