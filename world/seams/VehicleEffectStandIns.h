#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>
#include <vector>

class RenderView;
class VehicleDefinition;

// The stand-in of the parked cars until traffic draws its own.

/// Model-only cars (the demo's parked row): drawn each frame by the traffic drawing through the
/// vehicle level-of-detail selection; each keeps the draw mode it got last.
class ModelOnlyCars
{
public:
    struct Car
    {
        const VehicleDefinition* m_definition = nullptr;
        Matrix44 m_world = Matrix44::Identity();
        int32_t m_paint = 0;
        int32_t m_lastMode = 0;
    };

    static ModelOnlyCars& Get();
    void Add(const VehicleDefinition* definition, const Matrix44& world, int32_t paint);
    void Clear() { m_cars.clear(); }
    void Draw(RenderView& view);
    const std::vector<Car>& GetCars() const { return m_cars; }

private:
    std::vector<Car> m_cars;
};
