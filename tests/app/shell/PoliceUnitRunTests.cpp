// The demo game run (null backend, scripted keyboard, fixed seeds): the police place their unit
// 80 m along the road from the player and send it after the player. Its three props come from
// the level's look-up table, the vehicle AI lifts it some 20 m and carries it along the ring toward
// the player, it tracks the player for its searchlight, which the draw pass asks of the police
// every frame; removed, the unit takes its props with it.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/OffenderRecord.h"
#include "ai/pursuit/police/PoliceDataRecords.h"
#include "ai/pursuit/police/PoliceHelicopter.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FixedPoliceUnitSeed.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LookupTables.h"
#include "world/levels/LevelData.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace police_unit_run
{
constexpr double kUnitSecondsPerFrame = 1.0 / 30.0;
// World steps play must have run before the unit is placed; until then the script only keeps the
// streets empty.
constexpr int32_t kSettleSteps = 60;
constexpr float kPlaceAhead = 80.0f;
/// Ten seconds of the unit's flight.
constexpr int32_t kFlightSteps = 1200;
// An absolute world step, unlike kFlightSteps, which counts from the placing. A unit placed at
// step 60 ends its flight at step 1260, so this bound only cuts in when the placing came after
// step 1800.
constexpr int32_t kUnitStepLimit = 3000;

// What the script and the police note during the run, for the test to check afterwards. The
// starting values fail the checks by themselves: both prop counts at -1 differ by 0 and not 3, and
// the two body models start as 0 and 1, so they can't match unless they were looked up.
struct UnitSeen
{
    bool m_placed = false;
    bool m_sent = false;
    bool m_done = false;
    int32_t m_placedAt = 0;
    int32_t m_propsBefore = -1;
    int32_t m_propsAfterPlacing = -1;
    uint32_t m_bodyModel = 0;
    uint32_t m_bodyModelOfKey = 1;
    Vector4 m_placedAtPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_highestAboveStart = -1.0f;
    float m_distanceToPlayerAtStart = 0.0f;
    float m_distanceToPlayerAtEnd = 0.0f;
    int32_t m_litFrames = 0;
    bool m_armedUnitIsTheGroups = false;
    bool m_removed = false;
    int32_t m_propsGone = -1;
    int32_t m_freeUnitsAfterRemoval = -1;
};
// Shared by the test and both registered services. The game creates those through creators that
// take no arguments, so they have no other way to hand back results.
UnitSeen s_unit;

/// The running police: counts the frames the draw pass finds their unit engaged, so that its
/// searchlight shines.
class LitPolice final : public PoliceResponseService
{
public:
    // Passes on the base class's answer unchanged. It counts calls, not frames, so any further
    // caller would raise m_litFrames too.
    PoliceUnit* GetArmedUnit() override
    {
        PoliceUnit* const unit = PoliceResponseService::GetArmedUnit();
        const auto* const helicopter = dynamic_cast<const PoliceHelicopter*>(unit);
        if (helicopter != nullptr && helicopter->IsEngaging())
            ++s_unit.m_litFrames;
        return unit;
    }
};

// Null while the service is missing or is not a LitPolice; the script then waits for a later
// update.
LitPolice* Police()
{
    return dynamic_cast<LitPolice*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

// Leaves out height, so that the unit's climb doesn't count as distance from the player.
float Planar(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Stands in for the countdown timer to get an update during the run. It goes through settling,
// placing, following and removing, with m_placed and m_done marking how far it has come.
class UnitScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        LitPolice* const police = Police();
        GameWorld* const world = GameWorld::Get();
        CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
        // Before play is ready some of these are null, and the update is skipped. Once m_done is
        // set nothing more happens, so the removed unit isn't looked for and "quit" is posted
        // once.
        if (session == nullptr || police == nullptr || player == nullptr || props == nullptr || s_unit.m_done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const Vector4 playerAt = player->GetPositionValue();
        PoliceResponseGroup& group = police->GetGroup(0);
        if (!s_unit.m_placed)
        {
            EmptyTheStreets();
            if (steps < kSettleSteps)
                return;
            // Counted in the same update as the placing, so that the difference shows the unit's
            // own props and not those of other steps.
            s_unit.m_propsBefore = props->GetActiveCount();
            s_unit.m_placedAtPoint = Vector4{playerAt.x + kPlaceAhead, playerAt.y, playerAt.z, 1.0f};
            PoliceDataRecordB* const record = group.AddPoliceUnit(s_unit.m_placedAtPoint, -1.5707964f);
            // Set whether or not the placing and the pursuit succeed: neither is tried again, and
            // a failure shows in the fields left at their starting values.
            s_unit.m_placed = true;
            s_unit.m_placedAt = steps;
            s_unit.m_propsAfterPlacing = props->GetActiveCount();
            const OffenderRecord* const offender = police->FindRecord(player);
            VehicleAiManagerService* const manager = GetVehicleAiManager();
            if (record != nullptr && offender != nullptr && manager != nullptr)
                s_unit.m_sent = manager->SetPursuit(record->m_wheelman->m_control,
                                                    offender->m_channels[0].m_pursuitTarget, 0) != nullptr;
            auto* const unit = dynamic_cast<PoliceHelicopter*>(group.GetPoliceUnit(0));
            PropState body;
            if (unit != nullptr && props->GetPropState(unit->GetBodyProp(), body))
                s_unit.m_bodyModel = body.m_modelId;
            // The expected body model is read from the level's table under key 88 and expanded, so
            // the test holds no model number of its own.
            const auto* const table =
                static_cast<const IdLookupTable*>(GetServiceInSlot<ChunkResource>(EService_IdLookupTable));
            if (table != nullptr)
                s_unit.m_bodyModelOfKey = PropModelTable::ExpandModelId(uint32_t(table->Find(88)));
            if (unit != nullptr)
                s_unit.m_distanceToPlayerAtStart = Planar(unit->GetPositionValue(), playerAt);
            return;
        }
        auto* const unit = dynamic_cast<PoliceHelicopter*>(group.GetPoliceUnit(0));
        if (unit == nullptr)
            return Finish();
        // The qualified call goes round LitPolice's override; a plain call would add the script's
        // own queries to m_litFrames. Each update overwrites the result, so the test sees the last
        // one.
        s_unit.m_armedUnitIsTheGroups = police->PoliceResponseService::GetArmedUnit() == unit;
        s_unit.m_highestAboveStart =
            std::fmax(s_unit.m_highestAboveStart, unit->GetPositionValue().y - s_unit.m_placedAtPoint.y);
        if (steps - s_unit.m_placedAt >= kFlightSteps || steps > kUnitStepLimit)
        {
            // Measured to where the player is now, and before the removal, after which the unit
            // must not be used.
            s_unit.m_distanceToPlayerAtEnd = Planar(unit->GetPositionValue(), playerAt);
            // Taken away again: its props go with it and the pool is free.
            const int32_t propsBefore = props->GetActiveCount();
            s_unit.m_removed = group.RemovePoliceUnit(0);
            s_unit.m_propsGone = propsBefore - props->GetActiveCount();
            s_unit.m_freeUnitsAfterRemoval = ObjectPool::FreeCount(EWorldPool_PoliceUnit);
            Finish();
        }
    }

private:
    static void Finish()
    {
        s_unit.m_done = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace police_unit_run

using namespace police_unit_run;

TEST(PoliceUnitRun, ThePlacedUnitRisesAndFliesTowardThePlayerWithItsLightAskedForEveryFrame)
{
    // Statics outlive a test, so a repeated run in the same process would otherwise start with
    // m_done set.
    s_unit = UnitSeen{};
    const FixedTrafficSeed seed(1);
    const FixedPoliceUnitSeed unitSeed(3);
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kUnitSecondsPerFrame), "3000", [] {
        RegisterService(&CreateOnHeap<UnitScript, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<LitPolice, PoliceResponse>, EWorldService_PoliceResponse);
    });
    LevelData::Get().Reset();
    ASSERT_TRUE(s_unit.m_placed);
    ASSERT_TRUE(s_unit.m_done) << "the unit stayed to the end of the flight";
    EXPECT_TRUE(s_unit.m_sent) << "the vehicle AI took it after the player";
    EXPECT_EQ(s_unit.m_propsAfterPlacing - s_unit.m_propsBefore, 3) << "body, main and tail rotor";
    EXPECT_EQ(s_unit.m_bodyModel, s_unit.m_bodyModelOfKey) << "the \"Now\" body, not armed";
    EXPECT_GT(s_unit.m_highestAboveStart, 15.0f) << "it rose some 20 m";
    EXPECT_LT(s_unit.m_highestAboveStart, 26.0f);
    // A unit that starts 80 m away has to end less than 60 m from the player.
    EXPECT_LT(s_unit.m_distanceToPlayerAtEnd, s_unit.m_distanceToPlayerAtStart - 20.0f) << "toward the player";
    EXPECT_TRUE(s_unit.m_armedUnitIsTheGroups);
    // At 30 frames a second this asks for just over one second engaged out of a ten-second flight,
    // given one query a frame.
    EXPECT_GT(s_unit.m_litFrames, 30) << "engaged as the frames were drawn";
    EXPECT_TRUE(s_unit.m_removed);
    EXPECT_EQ(s_unit.m_propsGone, 3);
    EXPECT_EQ(s_unit.m_freeUnitsAfterRemoval, 1);
}
