// The game run on the demo tree with the player's car driven by scripted control records: it
// swerves into the lamp post at the kerb ahead of the level start hard enough to knock it loose,
// which is heard where it happens and throws sparks; in a second run it swerves past the
// post into the bin beyond it, which shatters.
#include "core/registry/ServiceTable.h"
#include "effects/manager/PooledVisualEffects.h"
#include "tests/support/effects/EffectRunTallies.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/ImpactSounds.h"
#include "sound/SoundVoice.h"
#include "tests/support/app/FirstStaticHitListener.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tools/content/DemoSoundData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/WorldServiceIds.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kPropRunSecondsPerFrame = 1.0 / 30.0;
/// The lamp post and the bin at the inner kerb ahead of the start (the builder's city table).
constexpr float kPropRunKerbZ = -417.0f;
constexpr float kPropRunPostX = -24.0f;
constexpr float kPropRunBinX = -48.0f;
/// The world steps the script waits after the hit, and the most it drives.
constexpr int kPropRunStepsAfterHit = 60;
constexpr int kPropRunMostSteps = 900;

/// Full throttle, steered from the start straight at the target at the kerb until something is hit,
/// then straight on. Notes what the hit did.
class PropSwerveScript final : public CarDrivingScript
{
public:
    explicit PropSwerveScript(float targetX) : m_targetX(targetX) {}

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        m_steps = step + 1;
        if (auto* props = GetService<WorldProps>(EWorldService_WorldProps))
            props->SetHitListener(&m_hits, 0);
        Matrix44 matrix;
        car.GetMatrix(matrix);
        Vector4 velocity;
        car.GetDynamics()->GetVelocity(velocity);
        const float speed = velocity.Length3();
        VehicleControlRecord record;
        record.m_drive = 1.0f;
        if (!m_hits.m_heard)
        {
            NoteSparks(m_sparksBeforeHit);
            m_speedBeforeHit = speed;
            record.m_steer = SteerAt(matrix);
            return record;
        }
        if (m_stepsAfterHit++ == 0)
            m_carAtHit = matrix.m_rows[3];
        m_lowestSpeedAfterHit = std::min(m_lowestSpeedAfterHit, speed);
        NoteActivation();
        NoteSound();
        NotePieces();
        NoteSparks(m_sparksAfterHit);
        return record;
    }

    bool IsFinished() const override { return m_stepsAfterHit > kPropRunStepsAfterHit || m_steps > kPropRunMostSteps; }

    /// The first hit on a static instance is the swerve's.
    FirstStaticHitListener m_hits;
    float m_speedBeforeHit = 0.0f;
    float m_lowestSpeedAfterHit = 1e30f;
    Vector4 m_carAtHit;
    bool m_activated = false;
    bool m_soundPlayed = false;
    int m_soundBank = -1;
    int m_soundSound = -1;
    /// The most pieces with a body in list 0 and the most debris in list 1 seen after the hit, and
    /// how far the first piece with a body moved from where it was first seen.
    uint32_t m_bodyPieces = 0;
    uint32_t m_debris = 0;
    float m_pieceMoved = 0.0f;
    /// Sparks the effects manager started before the hit and by the end.
    int32_t m_sparksBeforeHit = -1;
    int32_t m_sparksAfterHit = -1;

private:
    /// The steer towards the target: the turn from the car's heading to it about the vertical, full
    /// lock beyond half a radian.
    float SteerAt(const Matrix44& car) const
    {
        const Vector4& at = car.m_rows[3];
        const float dx = m_targetX - at.x;
        const float dz = kPropRunKerbZ - at.z;
        const Vector4& forward = car.m_rows[2];
        const float turn = std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz);
        return std::clamp(2.0f * turn, -1.0f, 1.0f);
    }

    void NoteActivation()
    {
        const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
        for (uint32_t i = 0; portals != nullptr && i < portals->GetSetCount(); ++i)
            if (&portals->GetSet(i).GetBlock() == m_hits.m_event.m_target.m_object)
                m_activated = portals->GetSet(i).IsActivated(m_hits.m_event.m_target.m_index);
    }

    void NoteSound()
    {
        const auto* const impacts = GetService<ImpactSounds>(EService_ImpactSounds);
        for (int n = 0; !m_soundPlayed && impacts != nullptr && n < ImpactSounds::kImpactHandles; ++n)
        {
            const SoundHandle& handle = impacts->GetHandle(n);
            if (!handle.IsPlaying())
                continue;
            m_soundPlayed = true;
            m_soundBank = handle.GetVoice()->GetBank();
            m_soundSound = handle.GetVoice()->GetSound();
        }
    }

    static void NoteSparks(int32_t& sparks)
    {
        auto* const effects =
            dynamic_cast<PooledVisualEffects*>(GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        if (effects != nullptr)
            sparks = StartedSparks(*effects);
    }

    void NotePieces()
    {
        auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
        if (lists == nullptr)
            return;
        uint32_t bodies = 0;
        for (WorldInstance& piece : lists->GetPieces())
        {
            if (piece.m_body == nullptr)
                continue;
            ++bodies;
            const Vector4 at = piece.m_body->GetTransform().m_rows[3];
            if (m_firstPiece == nullptr)
            {
                m_firstPiece = piece.m_body;
                m_firstPieceAt = at;
            }
            if (piece.m_body == m_firstPiece)
                m_pieceMoved = std::max(m_pieceMoved, at.Subtract(m_firstPieceAt).Length3());
        }
        m_bodyPieces = std::max(m_bodyPieces, bodies);
        m_debris = std::max(m_debris, lists->GetCount(WorldInstanceLists::EList_Debris));
    }

    float m_targetX;
    const PhysicsBody* m_firstPiece = nullptr;
    Vector4 m_firstPieceAt;
    int m_steps = 0;
    int m_stepsAfterHit = 0;
};

/// The ground-plane distance from (x, z) to the nearest 3-D sound position the device was given.
float NearestSoundPosition(const AudioCallLog& log, float x, float z)
{
    float nearest = 1e30f;
    for (const AudioCall& call : log.Filter(EAudioCall_Set3DPosition))
        nearest = std::min(nearest, float(std::hypot(call.m_arguments[0] - x, call.m_arguments[2] - z)));
    return nearest;
}

ScriptedCarRun RunPropSwerve(PropSwerveScript& script, std::shared_ptr<AudioCallLog> log)
{
    PlatformParts parts = FrameClockedParts(kPropRunSecondsPerFrame);
    parts.m_audio = std::make_unique<NullAudioSystem>(std::move(log));
    const LowRateDrawing lowRate;
    return RunScriptedCarDrive(script, std::move(parts), "400");
}
} // namespace

TEST(PropRun, TheCarSwervesIntoTheLampPostAheadOfTheStartKnocksItLooseAndIsHeardThere)
{
    auto log = std::make_shared<AudioCallLog>();
    PropSwerveScript script(kPropRunPostX);
    const ScriptedCarRun run = RunPropSwerve(script, log);
    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    ASSERT_TRUE(script.m_hits.m_heard) << "the car reached the post";
    const PropImpact& impact = script.m_hits.m_event.m_impact;
    EXPECT_EQ(impact.m_result, uint32_t(EPropHitResult_Moved));
    EXPECT_EQ(impact.m_continues, 0) << "knocked loose, past the bend limit";
    EXPECT_GT(impact.m_strength, 0.5f);
    EXPECT_TRUE(script.m_activated) << "the placement's activation bit";
    EXPECT_EQ(script.m_bodyPieces, 1u) << "the post, loose in list 0";
    EXPECT_GT(script.m_pieceMoved, 0.5f);
    EXPECT_NEAR(script.m_carAtHit.x, kPropRunPostX, 4.0f);
    EXPECT_NEAR(script.m_carAtHit.z, kPropRunKerbZ, 4.0f);
    EXPECT_LT(script.m_lowestSpeedAfterHit, script.m_speedBeforeHit);
    EXPECT_TRUE(script.m_soundPlayed);
    // A car body striking the post hard enough to knock it loose meets the crash rule.
    EXPECT_EQ(script.m_soundBank, DemoSoundData::kVehicleBank);
    EXPECT_EQ(script.m_soundSound, DemoSoundData::EVehicleSound_Crash);
    EXPECT_LT(NearestSoundPosition(*log, kPropRunPostX, kPropRunKerbZ), 2.0f);
    // The crash throws sparks.
    ASSERT_GE(script.m_sparksBeforeHit, 0) << "the effects manager";
    EXPECT_GT(script.m_sparksAfterHit, script.m_sparksBeforeHit);
}

TEST(PropRun, PastThePostTheCarShattersTheBinBeyondIt)
{
    PropSwerveScript script(kPropRunBinX);
    const ScriptedCarRun run = RunPropSwerve(script, std::make_shared<AudioCallLog>());
    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps";
    ASSERT_TRUE(script.m_hits.m_heard) << "the car reached the bin";
    const PropImpact& impact = script.m_hits.m_event.m_impact;
    EXPECT_EQ(impact.m_result, uint32_t(EPropHitResult_Shattered));
    EXPECT_TRUE(script.m_activated);
    EXPECT_EQ(script.m_bodyPieces, 1u) << "the bin's body in list 0";
    EXPECT_EQ(script.m_debris, 1u) << "its lid in list 1";
    EXPECT_NEAR(script.m_carAtHit.x, kPropRunBinX, 4.0f);
}
