// The game run on the demo tree: the player's car, hit hard on its front bumper, loses it as a
// painted piece in the world's instance lists, which falls to the ground beside the car; its left
// door hangs on the car's articulation meanwhile, and its right door comes off bursting its window.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRules.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "effects/manager/PooledVisualEffects.h"
#include "tests/support/effects/EffectRunTallies.h"
#include "world/static/GroundBsp.h"
#include "world/static/WorldInstanceLists.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kPartDamageRunSecondsPerFrame = 1.0 / 60.0;
/// The tick in play on which the bumper is hit, and the front bumper's node id.
constexpr int32_t kPartDamageRunHitTick = 30;
constexpr uint16_t kPartDamageRunBumperId = 2;
constexpr uint16_t kPartDamageRunDoorId = 31;
constexpr uint16_t kPartDamageRunRightDoorId = 32;

struct PartDamageRunSeen
{
    int32_t m_ticksInPlay = 0;
    bool m_hit = false;
    int32_t m_stateAfterHit = -1;
    uint32_t m_paintedBefore = 0;
    uint32_t m_paintedAfter = 0;
    float m_damageAfterHit = 0.0f;
    const PhysicsBody* m_bumperPiece = nullptr;
    float m_pieceStartY = 0.0f;
    Vector4 m_pieceLast{0.0f, 0.0f, 0.0f, 1.0f};
    float m_groundBelowPiece = GroundBsp::kNoGround;
    bool m_pieceFinite = true;
    /// The left door hung on the car's articulation in the same tick.
    int32_t m_doorStateAfterHit = -1;
    int32_t m_hingesAfterHit = 0;
    int32_t m_permitsBeforeHit = 0;
    int32_t m_permitsAfterHit = 0;
    int32_t m_doorStateLast = -1;
    bool m_doorFinite = true;
    /// The right door torn off in the same tick, and the window bursts the effects saw.
    int32_t m_rightDoorState = -1;
    int32_t m_burstsBefore = -1;
    int32_t m_burstsAfter = -1;
};

PartDamageRunSeen s_partDamageRun;

/// Hits the player's car once play has run a while, then follows the painted piece.
class PartDamageRunCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        VehicleSystem* const vehicles = VehicleSystem::Get();
        auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
        // Counted from play's first world step: the mission places the car while the level still
        // loads.
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || vehicles == nullptr ||
            lists == nullptr || vehicles->GetVehicleCount() == 0 || PlaySession() == nullptr)
            return;
        PartDamageRunSeen& seen = s_partDamageRun;
        ++seen.m_ticksInPlay;
        auto* const car = dynamic_cast<StandardVehicle*>(vehicles->GetRecord(0).m_body);
        if (car == nullptr)
            return;
        const VehicleDefinition& definition = *car->GetDefinition();
        const int32_t node = definition.FindNode(kPartNodeKindBody, kPartDamageRunBumperId);
        const int32_t part = car->FindPartOfNode(kPartDamageRunBumperId);
        if (node < 0 || part < 0)
            return;
        if (seen.m_ticksInPlay == kPartDamageRunHitTick)
        {
            // A head-on hit at 18 m/s right on the bumper, as the impact handling passes it.
            const VehicleModelPart& placement = *definition.GetModel().GetPart(part);
            const Vector4 at{placement.m_matrix[12], placement.m_matrix[13], placement.m_matrix[14], 1.0f};
            seen.m_paintedBefore = lists->GetCount(WorldInstanceLists::EList_PaintedPieces);
            seen.m_permitsBeforeHit = vehicles->GetDetachedPieceBudget();
            car->ApplyPartHit(node, 18.0f, Vector4{0.0f, 0.0f, -1.0f, 0.0f}, 0.5f, car->GetPartTransform(part), at,
                              true);
            seen.m_hit = true;
            const int32_t door = car->FindPartOfNode(kPartDamageRunDoorId);
            car->SetPartState(door, EPartState_Swinging, nullptr, false);
            if (const auto* const record = static_cast<const VehiclePartRecord*>(car->GetPart(door)))
                seen.m_doorStateAfterHit = record->m_state;
            seen.m_hingesAfterHit = car->GetHingeCount();
            seen.m_permitsAfterHit = vehicles->GetDetachedPieceBudget();
            const auto* const record = static_cast<const VehiclePartRecord*>(car->GetPart(part));
            seen.m_stateAfterHit = record != nullptr ? record->m_state : -1;
            seen.m_damageAfterHit = car->GetDamage();
            seen.m_paintedAfter = lists->GetCount(WorldInstanceLists::EList_PaintedPieces);
            if (lists->GetPaintedPieces().Head() != lists->GetPaintedPieces().End())
            {
                seen.m_bumperPiece = lists->GetPaintedPieces().Head()->m_value.m_body;
                seen.m_pieceStartY = seen.m_bumperPiece->GetPosition().y;
            }
            if (auto* const effects = dynamic_cast<PooledVisualEffects*>(
                    GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager)))
            {
                seen.m_burstsBefore = StartedShardBursts(*effects);
                const int32_t rightDoor = car->FindPartOfNode(kPartDamageRunRightDoorId);
                car->SetPartState(rightDoor, EPartState_Detached, nullptr, false);
                if (const auto* const rightRecord = static_cast<const VehiclePartRecord*>(car->GetPart(rightDoor)))
                    seen.m_rightDoorState = rightRecord->m_state;
                seen.m_burstsAfter = StartedShardBursts(*effects);
            }
            return;
        }
        if (!seen.m_hit)
            return;
        if (const auto* const door =
                static_cast<const VehiclePartRecord*>(car->GetPart(car->FindPartOfNode(kPartDamageRunDoorId))))
        {
            seen.m_doorStateLast = door->m_state;
            if (door->m_piece != nullptr)
            {
                const Vector4 at = door->m_piece->GetPosition();
                seen.m_doorFinite =
                    seen.m_doorFinite && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
            }
        }
        // The bumper's piece, among the pieces the doors left too.
        const PhysicsBody* piece = nullptr;
        for (WorldInstance& entry : lists->GetPaintedPieces())
            if (entry.m_body == seen.m_bumperPiece)
                piece = entry.m_body;
        if (piece == nullptr)
            return;
        seen.m_pieceLast = piece->GetPosition();
        seen.m_pieceFinite = seen.m_pieceFinite && std::isfinite(seen.m_pieceLast.x) &&
                             std::isfinite(seen.m_pieceLast.y) && std::isfinite(seen.m_pieceLast.z);
        if (GroundBsp* ground = GroundBsp::GetMade())
            seen.m_groundBelowPiece = ground->GetHeightBelow(
                Vector4{seen.m_pieceLast.x, seen.m_pieceLast.y + 2.0f, seen.m_pieceLast.z, 1.0f});
    }
};
} // namespace

TEST(PartDamageRun, AHardHitTearsTheBumperOffIntoTheWorldsPieces)
{
    s_partDamageRun = PartDamageRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kPartDamageRunSecondsPerFrame), "150", [] {
        RegisterService(&CreateOnHeap<PartDamageRunCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    const PartDamageRunSeen& seen = s_partDamageRun;
    ASSERT_TRUE(seen.m_hit);
    EXPECT_EQ(seen.m_stateAfterHit, EPartState_Detached);
    EXPECT_GT(seen.m_damageAfterHit, 0.0f);
    EXPECT_EQ(seen.m_paintedAfter, seen.m_paintedBefore + 1);
    ASSERT_NE(seen.m_groundBelowPiece, GroundBsp::kNoGround);
    EXPECT_TRUE(seen.m_pieceFinite);
    // The bumper fell from where it was torn off and lies on the ground.
    EXPECT_LT(seen.m_pieceLast.y, seen.m_pieceStartY);
    EXPECT_NEAR(seen.m_pieceLast.y, seen.m_groundBelowPiece, 0.3f);
    // The door hangs on the vehicle system's articulation of the real physics world and keeps a
    // finite place (it may swing or fall off as it likes).
    EXPECT_EQ(seen.m_doorStateAfterHit, EPartState_Swinging);
    EXPECT_EQ(seen.m_hingesAfterHit, 1);
    // The hinge takes one permit of the shared budget (the tank's turret and gun hold theirs).
    EXPECT_EQ(seen.m_permitsAfterHit, seen.m_permitsBeforeHit - 1);
    EXPECT_GE(seen.m_doorStateLast, EPartState_Swinging);
    EXPECT_TRUE(seen.m_doorFinite);
    // The right door came off and its window burst on the game's effects.
    EXPECT_EQ(seen.m_rightDoorState, EPartState_Detached);
    ASSERT_GE(seen.m_burstsBefore, 0);
    EXPECT_EQ(seen.m_burstsAfter, seen.m_burstsBefore + 1);
}
