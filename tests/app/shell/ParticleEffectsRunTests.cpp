// The demo game run with the player's car driven away from the start by the arrow keys: the level's
// particle effect file is loaded into the library, the three looping effects placed near the start
// (smoke from a tower's roof, a fountain on the plaza, a wisp on a lamp post's head) run while the
// camera is near them and stop
// once the car has driven 300 m away; there a handbrake turn (space and the right arrow) leaves tyre
// smoke particles alive behind the sliding rear wheels. The roof smoke is heard where it rises, as
// loud as it smokes, and falls silent once it no longer smokes.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "effects/manager/PooledVisualEffects.h"
#include "effects/particles/CityParticleEmitters.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "sound/SoundManager.h"
#include "sound/SoundVoice.h"
#include "sound/game/EffectSounds.h"
#include "tests/support/app/CityEmitters.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoParticleEffectData.h"
#include "tools/content/DemoSoundData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kParticleRunSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kParticleRunFrameLimit = "1800";
constexpr float kDriveDistance = 300.0f;
constexpr int32_t kParticleRunSettleSteps = 60;
constexpr int32_t kParticleRunSlideSteps = 96;

struct ParticleRunSeen
{
    bool m_missing = false;
    bool m_done = false;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_rightHeld = false;
    bool m_handbrakeHeld = false;
    bool m_managerMissing = false;
    uint32_t m_mostSmokeParticles = 0;
    uint32_t m_smokeParticlesBeforeSlide = 0;
    bool m_measuredStart = false;
    int32_t m_awayStep = -1;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_definitions = 0;
    int m_runningAtStart = -1;
    int m_runningAway = -1;
    uint32_t m_placedAway = 99;
    float m_distance = 0.0f;
    int32_t m_steps = 0;
    /// The roof smoke's sound at the start: where it played against where the smoke was, its sound
    /// and volume; and its volume at the end, away (0 when silent).
    bool m_smokeHeard = false;
    float m_smokeSoundMiss = -1.0f;
    int m_smokeBank = -1;
    int m_smokeSound = -1;
    float m_smokeVolume = -1.0f;
    float m_smokeRate = -1.0f;
    float m_smokeVolumeAway = -1.0f;
};
ParticleRunSeen s_particleRun;

VehicleBody* ParticleRunPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

/// The placed looping effects (roof smoke, fountain) whose instances still emit.
int RunningPlacedEffects(const CityParticleEmitters& emitters)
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
    return running;
}

/// The effect sound playing for the roof smoke, or null.
const SoundHandle* RoofSmokeSound()
{
    const auto* const manager = GetService<SoundManager>(EService_SoundManager);
    const EffectSounds* const sounds = manager != nullptr ? manager->GetEffectSounds() : nullptr;
    for (int n = 0; sounds != nullptr && n < EffectSounds::kSlots; ++n)
        if (sounds->GetSlotEffect(n) == DemoParticleEffectData::kRoofSmokeId && sounds->GetHandle(n).IsPlaying())
            return &sounds->GetHandle(n);
    return nullptr;
}

/// Notes the roof smoke's sound against its live instance.
void HearRoofSmoke(const ParticleEffectFileLibrary& library)
{
    const SoundHandle* const sound = RoofSmokeSound();
    const ParticleEffectInstance* smoke = library.GetLiveInstances().m_first;
    while (smoke != nullptr && smoke->GetDefinitionId() != DemoParticleEffectData::kRoofSmokeId)
        smoke = smoke->m_next;
    if (sound == nullptr || smoke == nullptr || sound->GetVoice() == nullptr)
        return;
    ParticleRunSeen& run = s_particleRun;
    run.m_smokeHeard = true;
    const Vector4 miss = sound->GetPosition().Subtract(smoke->GetPosition());
    run.m_smokeSoundMiss = std::sqrt(miss.x * miss.x + miss.y * miss.y + miss.z * miss.z);
    run.m_smokeBank = sound->GetVoice()->GetBank();
    run.m_smokeSound = sound->GetVoice()->GetSound();
    run.m_smokeVolume = sound->GetVoice()->GetVolume();
    run.m_smokeRate = 0.0f;
    for (const ParticleEffectEmitter* emitter = smoke->m_emitters.m_first; emitter != nullptr;
         emitter = emitter->m_next)
        run.m_smokeRate = std::max(run.m_smokeRate, emitter->IsEmitting() ? emitter->GetRate() : 0.0f);
}

/// The tyre smoke particles alive in the effects manager's smoke pool.
uint32_t LiveTyreSmokeParticles(const PooledVisualEffects& effects)
{
    const auto& smoke = effects.GetTyreSmokes();
    uint32_t live = 0;
    for (int32_t i = 0; i < smoke.GetUsedCount(); ++i)
        live += smoke.GetUsed(i).m_effect->GetEffect().GetEmitter().GetLiveCount();
    return live;
}

/// Plays the keys once per game tick: the car stands while the camera settles, the up arrow drives
/// it away, the down arrow stops it, and the effects are looked at once the emitters have queried at
/// the new place.
class ParticleRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = ParticleRunPlayerCar();
        if (session == nullptr || car == nullptr || s_particleRun.m_done)
            return;
        auto* const library = dynamic_cast<const ParticleEffectFileLibrary*>(
            GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary));
        auto* const emitters = RunCityEmitters();
        if (library == nullptr || emitters == nullptr)
        {
            s_particleRun.m_missing = true;
            Finish();
            return;
        }
        const int32_t steps = session->GetWorldSteps();
        s_particleRun.m_steps = steps;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4& at = matrix.m_rows[3];
        if (steps < kParticleRunSettleSteps)
            return;
        if (!s_particleRun.m_measuredStart)
        {
            // The run watches the effects, not the traffic: the road ahead is cleared of it.
            EmptyTheStreets();
            s_particleRun.m_measuredStart = true;
            s_particleRun.m_start = at;
            s_particleRun.m_definitions = library->GetDefinitionCount();
            s_particleRun.m_runningAtStart = RunningPlacedEffects(*emitters);
            HearRoofSmoke(*library);
        }
        const float dx = at.x - s_particleRun.m_start.x;
        const float dz = at.z - s_particleRun.m_start.z;
        s_particleRun.m_distance = std::sqrt(dx * dx + dz * dz);
        if (s_particleRun.m_awayStep < 0)
        {
            const bool away = s_particleRun.m_distance >= kDriveDistance;
            HoldScriptedKey(DemoKeys::kUp, s_particleRun.m_upHeld, !away);
            if (away)
                s_particleRun.m_awayStep = steps;
            return;
        }
        const int32_t since = steps - s_particleRun.m_awayStep;
        if (since == 8)
        {
            s_particleRun.m_runningAway = RunningPlacedEffects(*emitters);
            s_particleRun.m_placedAway = emitters->GetCount();
        }
        const auto* const effects = dynamic_cast<const PooledVisualEffects*>(
            GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        if (effects == nullptr)
        {
            s_particleRun.m_managerMissing = true;
            Finish();
            return;
        }
        // Away at speed, the handbrake and the right arrow turn the car into a slide.
        const uint32_t live = LiveTyreSmokeParticles(*effects);
        if (since == 0)
            s_particleRun.m_smokeParticlesBeforeSlide = live;
        s_particleRun.m_mostSmokeParticles = std::max(s_particleRun.m_mostSmokeParticles, live);
        HoldScriptedKey(DemoKeys::kUp, s_particleRun.m_upHeld, false);
        HoldScriptedKey(DemoKeys::kHandbrake, s_particleRun.m_handbrakeHeld, true);
        HoldScriptedKey(DemoKeys::kRight, s_particleRun.m_rightHeld, true);
        if (since >= kParticleRunSlideSteps && since >= 8)
        {
            const SoundHandle* const smoke = RoofSmokeSound();
            s_particleRun.m_smokeVolumeAway =
                smoke != nullptr && smoke->GetVoice() != nullptr ? smoke->GetVoice()->GetVolume() : 0.0f;
            Finish();
        }
    }

private:
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kUp, s_particleRun.m_upHeld, false);
        HoldScriptedKey(DemoKeys::kDown, s_particleRun.m_downHeld, false);
        HoldScriptedKey(DemoKeys::kRight, s_particleRun.m_rightHeld, false);
        HoldScriptedKey(DemoKeys::kHandbrake, s_particleRun.m_handbrakeHeld, false);
        s_particleRun.m_done = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(ParticleEffectsRun, ThePlacedEffectsRunNearTheStartAndStopOnceTheCarHasDrivenAwayWhereAHandbrakeTurnSmokes)
{
    s_particleRun = ParticleRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kParticleRunSecondsPerFrame), kParticleRunFrameLimit, [] {
        RegisterService(&CreateOnHeap<ParticleRunScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_FALSE(s_particleRun.m_missing) << "the particle effect library and the city's emitters";
    ASSERT_TRUE(s_particleRun.m_done) << "driven " << s_particleRun.m_distance << " m in " << s_particleRun.m_steps
                                      << " steps";
    EXPECT_EQ(s_particleRun.m_definitions, 10u) << "every definition of data-src/sfx/particleeffects.txt";
    EXPECT_EQ(s_particleRun.m_runningAtStart, 3) << "the roof smoke, the fountain and the lamp post's wisp";
    EXPECT_EQ(s_particleRun.m_placedAway, 0u);
    EXPECT_EQ(s_particleRun.m_runningAway, 0);
    ASSERT_FALSE(s_particleRun.m_managerMissing) << "the effects manager";
    EXPECT_EQ(s_particleRun.m_smokeParticlesBeforeSlide, 0u) << "no smoke driving straight";
    EXPECT_GT(s_particleRun.m_mostSmokeParticles, 0u) << "live tyre smoke particles in the slide";

    ASSERT_TRUE(s_particleRun.m_smokeHeard) << "the roof smoke has its sound";
    EXPECT_LT(s_particleRun.m_smokeSoundMiss, 0.01f) << "where the smoke rises";
    EXPECT_EQ(s_particleRun.m_smokeBank, DemoSoundData::kVehicleBank);
    EXPECT_EQ(s_particleRun.m_smokeSound, DemoSoundData::EVehicleSound_Rumble);
    EXPECT_GT(s_particleRun.m_smokeRate, 0.0f);
    EXPECT_NEAR(s_particleRun.m_smokeVolume,
                std::min(1.0f, s_particleRun.m_smokeRate * DemoSoundData::kRoofSmokeVolume * 0.01f), 1e-5f)
        << "as loud as it smokes";
    EXPECT_EQ(s_particleRun.m_smokeVolumeAway, 0.0f) << "silent once it no longer smokes";
}
