// The demo game run with the player's car driven away from the start: the level's particle effect
// file is loaded into the library, the two looping effects placed near the start (smoke from a
// tower's roof, a fountain on the plaza) run while the camera is near them and stop once the car has
// driven 300 m away.
#include "effects/particles/CityParticleEmitters.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tools/content/DemoParticleEffectData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kParticleRunSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kParticleRunFrameLimit = "900";
constexpr float kDriveDistance = 300.0f;

class ParticleRunScript final : public CarDrivingScript
{
public:
    static constexpr int kSettleSteps = 60;

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        auto* const library = dynamic_cast<const ParticleEffectFileLibrary*>(
            GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary));
        auto* const emitters = dynamic_cast<const CityParticleEmitters*>(
            GetService<WorldParticleEmitters>(EWorldService_WorldParticleEmitters));
        VehicleControlRecord record;
        if (library == nullptr || emitters == nullptr)
        {
            m_missing = true;
            m_done = true;
            return record;
        }
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4& at = matrix.m_rows[3];
        // Held at the start for a moment, while the camera settles behind the car.
        if (step < kSettleSteps)
        {
            record.m_handbrake = 1;
            return record;
        }
        if (step == kSettleSteps)
        {
            m_start = at;
            m_definitions = library->GetDefinitionCount();
            m_runningAtStart = RunningPlacedEffects(*library, *emitters);
        }
        const float dx = at.x - m_start.x;
        const float dz = at.z - m_start.z;
        m_distance = std::sqrt(dx * dx + dz * dz);
        if (m_distance < kDriveDistance)
        {
            record.m_drive = 1.0f;
            return record;
        }
        // Away: brake, and look once the emitters have queried at the new place.
        record.m_drive = -1.0f;
        record.m_handbrake = 1;
        if (++m_stepsAway == 8)
        {
            m_runningAway = RunningPlacedEffects(*library, *emitters);
            m_placedAway = emitters->GetCount();
            m_done = true;
        }
        return record;
    }
    bool IsFinished() const override { return m_done; }

    /// The placed looping effects (roof smoke, fountain) whose instances still emit.
    static int RunningPlacedEffects(const ParticleEffectFileLibrary& library, const CityParticleEmitters& emitters)
    {
        int running = 0;
        for (uint32_t i = 0; i < emitters.GetCount(); ++i)
        {
            const WorldEmitterRecord& record = emitters.GetRecord(i);
            if (!record.m_handle.IsValid())
                continue;
            const ParticleEffectEmitter* const first = record.m_handle.m_instance->m_emitters.m_first;
            running += first != nullptr && first->IsEmitting() ? 1 : 0;
        }
        (void)library;
        return running;
    }

    bool m_missing = false;
    bool m_done = false;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_definitions = 0;
    int m_runningAtStart = -1;
    int m_runningAway = -1;
    uint32_t m_placedAway = 99;
    int m_stepsAway = 0;
    float m_distance = 0.0f;
};
} // namespace

TEST(ParticleEffectsRun, ThePlacedEffectsRunNearTheStartAndStopOnceTheCarHasDrivenAway)
{
    ParticleRunScript script;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kParticleRunFrameLimit, kParticleRunSecondsPerFrame);
    ASSERT_FALSE(script.m_missing) << "the particle effect library and the city's emitters";
    ASSERT_TRUE(run.m_finished) << "driven " << script.m_distance << " m in " << run.m_drivenSteps << " steps";
    EXPECT_EQ(script.m_definitions, 9u) << "every definition of data-src/sfx/particleeffects.txt";
    EXPECT_EQ(script.m_runningAtStart, 2) << "the roof smoke and the fountain";
    EXPECT_EQ(script.m_placedAway, 0u);
    EXPECT_EQ(script.m_runningAway, 0);
}
