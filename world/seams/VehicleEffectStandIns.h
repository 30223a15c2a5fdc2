#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>
#include <vector>

class RenderView;
class VehicleDefinition;

// The stand-ins of the mood and the parked cars until their own code comes: the mood is day unless
// the demo's night switch is set.

/// The mood of the demo: day, or night while the night switch ("TAMSOL_NIGHT" set to 1 when the
/// game world starts, or SetNightTime) is on; lamp blurs while the lamp-blur switch
/// ("TAMSOL_LAMP_BLURS" set to 1, or SetLampBlurs) is on.
class StandInMood final : public MoodFlags
{
public:
    static constexpr const char* kNightVariable = "TAMSOL_NIGHT";
    static constexpr const char* kLampBlurVariable = "TAMSOL_LAMP_BLURS";
    static StandInMood& Get();
    /// Reads the night and lamp-blur switches from the environment.
    void ReadNightSwitch();
    bool GetVehicleLampBlurs() const override { return m_lampBlurs; }
    void SetLampBlurs(bool on) { m_lampBlurs = on; }

private:
    bool m_lampBlurs = false;
};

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
