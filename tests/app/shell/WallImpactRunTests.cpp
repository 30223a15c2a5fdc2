// The demo game run with the scripted keyboard of the null backend: the player drives the car west
// from the start, turns left off the ring road and runs into the north wall of the block south of it
// (the builder's city table: Block at (-120, -470), its north wall at z -458). The level's contact
// notification finds the player's car behind the contact and the impact reaches the pad rumble and
// the camera's shake, and sounds as the rule of a car body against a wall says (the crash); before
// the impact, wheels on the road rumble nothing. The driver, shaken, says a phrase of the phrase file
// heard where the driver sits.
#include "control/camera/modes/MainCamera.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "control/input/Rumble.h"
#include "world/seams/LoadingScreen.h"
#include "sound/ImpactSounds.h"
#include "sound/SoundVoice.h"
#include "sound/game/CharacterSoundBank.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoSoundData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr double kWallSecondsPerFrame = 1.0 / 30.0;
constexpr uint8_t kWallUpKey = 200;
constexpr uint8_t kWallLeftKey = 203;
/// The car turns off the road here, in line with the block's middle, and holds about this speed.
constexpr float kWallTurnX = -114.0f;
constexpr float kWallCruise = 9.0f;
/// Heading (radians about the vertical; 0 north, -pi/2 west) once it points south.
constexpr float kWallSouth = -3.1415927f;
constexpr float kWallSouthTolerance = 0.12f;
constexpr int32_t kWallSettleSteps = 60;
constexpr int32_t kWallStepLimit = 3600;

enum EWallPhase
{
    EWallPhase_Waiting,
    EWallPhase_Settling,
    EWallPhase_West,
    EWallPhase_Turning,
    EWallPhase_South,
    EWallPhase_Done,
};

struct WallSeen
{
    EWallPhase m_phase = EWallPhase_Waiting;
    int32_t m_phaseStart = 0;
    int32_t m_rumblesBeforeSouth = 0;
    int32_t m_rumbles = 0;
    float m_strongestRumble = 0.0f;
    int32_t m_shakes = 0;
    int32_t m_shakeKind = -1;
    float m_lowestZ = 0.0f;
    bool m_upHeld = false;
    /// The bank and sound of each impact heard, in order.
    std::vector<std::pair<int, int>> m_impactSounds;
    int32_t m_impactStep = -1;
    /// The driver's phrase: asked for, heard (its voice's bank slot, its distance from the driver).
    bool m_driverAsked = false;
    int m_driverPhraseSlot = -1;
    float m_driverPhraseMiss = -1.0f;
};
WallSeen s_wall;

class WallRumble final : public Rumble
{
public:
    void PlayImpact(int32_t kind, float impulse) override
    {
        if (kind != 0)
            return;
        ++s_wall.m_rumbles;
        if (s_wall.m_phase < EWallPhase_South)
            ++s_wall.m_rumblesBeforeSouth;
        s_wall.m_strongestRumble = std::fmax(s_wall.m_strongestRumble, impulse);
    }
};

/// The least camera, noting the shakes it is asked for.
class ShakeNotingCamera final : public Camera
{
public:
    void StartImpactShake(int32_t kind, float, float, float) override
    {
        ++s_wall.m_shakes;
        s_wall.m_shakeKind = kind;
    }
};

Camera* MakeShakeNotingCamera()
{
    return new ShakeNotingCamera();
}

VehicleBody* WallPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

void HoldUp(bool down)
{
    if (s_wall.m_upHeld != down)
        QueueScriptedKey(kWallUpKey, down);
    s_wall.m_upHeld = down;
}

/// Plays the keys once per game tick, by the session's world steps.
class WallScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = WallPlayerCar();
        if (session == nullptr || car == nullptr || s_wall.m_phase == EWallPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t inPhase = steps - s_wall.m_phaseStart;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float heading = std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
        const float speed = std::fabs(car->GetSpeed());
        s_wall.m_lowestZ = std::fmin(s_wall.m_lowestZ, at.z);
        NoteImpactSounds();
        NoteDriverPhrase();
        if (s_wall.m_phase >= EWallPhase_West && s_wall.m_phase <= EWallPhase_South)
            HoldUp(speed < kWallCruise);
        switch (s_wall.m_phase)
        {
        case EWallPhase_Waiting:
            // The run is about the player's car and the wall: nobody walks, drives or parks in its way.
            EmptyTheStreets();
            Next(steps, EWallPhase_Settling);
            break;
        case EWallPhase_Settling:
            if (inPhase >= kWallSettleSteps)
                Next(steps, EWallPhase_West);
            break;
        case EWallPhase_West:
            if (at.x < kWallTurnX)
            {
                QueueScriptedKey(kWallLeftKey, true);
                Next(steps, EWallPhase_Turning);
            }
            break;
        case EWallPhase_Turning:
            if (std::fabs(std::remainder(heading - kWallSouth, 6.2831853f)) < kWallSouthTolerance)
            {
                QueueScriptedKey(kWallLeftKey, false);
                Next(steps, EWallPhase_South);
            }
            break;
        case EWallPhase_South:
            // Once the driver's phrase is heard after the impact, or a second after it, the run is over.
            if (s_wall.m_rumbles > 0 && inPhase > 0 && s_wall.m_shakes > 0 && s_wall.m_impactStep < 0)
                s_wall.m_impactStep = steps;
            if (s_wall.m_impactStep >= 0 && (s_wall.m_driverPhraseSlot >= 0 || steps - s_wall.m_impactStep > 120))
                Finish(steps);
            break;
        case EWallPhase_Done:
            break;
        }
        if (steps > kWallStepLimit)
            Finish(steps);
    }

private:
    /// Each impact handle that has started a voice since the last look.
    void NoteImpactSounds()
    {
        const auto* const impacts = GetService<ImpactSounds>(EService_ImpactSounds);
        for (int n = 0; impacts != nullptr && n < ImpactSounds::kImpactHandles; ++n)
        {
            const Voice* const voice = impacts->GetHandle(n).GetVoice();
            if (voice != nullptr && voice != m_seen[n])
                s_wall.m_impactSounds.emplace_back(voice->GetBank(), voice->GetSound());
            m_seen[n] = voice;
        }
    }

    const Voice* m_seen[ImpactSounds::kImpactHandles] = {};

    /// The character sounds' voice that speaks for the driver, once it is heard.
    static void NoteDriverPhrase()
    {
        const auto* const voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank);
        GameWorld* const world = GameWorld::Get();
        const CharacterInterface* const driver = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        if (voices == nullptr || driver == nullptr || s_wall.m_driverPhraseSlot >= 0)
            return;
        s_wall.m_driverAsked = s_wall.m_driverAsked || voices->IsVoiceActiveFor(driver);
        for (int n = 0; n < CharacterSoundBank::kVoices; ++n)
        {
            const SpeechVoice& voice = voices->GetVoice(n);
            if (voice.GetSpeaker() != driver || voice.GetHandle().GetVoice() == nullptr)
                continue;
            s_wall.m_driverPhraseSlot = voice.GetHandle().GetVoice()->GetBank();
            const Vector4 miss = voice.GetHandle().GetPosition().Subtract(driver->GetPositionValue());
            s_wall.m_driverPhraseMiss = std::sqrt(miss.x * miss.x + miss.y * miss.y + miss.z * miss.z);
        }
    }

    static void Next(int32_t steps, EWallPhase phase)
    {
        s_wall.m_phase = phase;
        s_wall.m_phaseStart = steps;
    }
    static void Finish(int32_t steps)
    {
        if (s_wall.m_phase == EWallPhase_Done)
            return;
        HoldUp(false);
        QueueScriptedKey(kWallLeftKey, false);
        Next(steps, EWallPhase_Done);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(WallImpactRun, AWallHitReachesThePadRumbleAndTheCameraShake)
{
    s_wall = WallSeen{};
    LevelData::Get().Reset();
    SetCameraFactory(&MakeShakeNotingCamera);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kWallSecondsPerFrame), "2400", [] {
        RegisterService(&CreateOnHeap<WallScript, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<WallRumble, Rumble>, EService_Rumble);
    });
    UseMainCamera();
    LevelData::Get().Reset();

    ASSERT_EQ(s_wall.m_phase, EWallPhase_Done) << "the script ran to its end";
    EXPECT_LT(s_wall.m_lowestZ, -440.0f) << "it left the road southwards";
    EXPECT_GT(s_wall.m_lowestZ, -460.0f) << "and stopped at the wall";
    EXPECT_EQ(s_wall.m_rumblesBeforeSouth, 0) << "driving on the road is no impact";
    EXPECT_GT(s_wall.m_rumbles, 0) << "the wall's impact reached the rumble";
    EXPECT_GT(s_wall.m_strongestRumble, 150.0f);
    const std::pair<int, int> crash{DemoSoundData::kVehicleBank, DemoSoundData::EVehicleSound_Crash};
    EXPECT_NE(std::find(s_wall.m_impactSounds.begin(), s_wall.m_impactSounds.end(), crash), s_wall.m_impactSounds.end())
        << "the car body against the wall crashes; impacts heard: " << s_wall.m_impactSounds.size();
    EXPECT_GT(s_wall.m_shakes, 0) << "and the camera's shake";
    EXPECT_EQ(s_wall.m_shakeKind, 0) << "the small shake of a crash below the crash impulse";
    EXPECT_TRUE(s_wall.m_driverAsked) << "the driver's hurt asks for a phrase";
    EXPECT_GE(s_wall.m_driverPhraseSlot, CharacterSoundBank::kFirstVoiceSlot) << "read into a voice's slot and heard";
    EXPECT_LT(s_wall.m_driverPhraseMiss, 0.5f) << "where the driver sits";
}
