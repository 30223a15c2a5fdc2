// Animated props taken over by name from a static set loaded through the visibility service: the
// key that names nothing, the long key, hiding while animating, a move before the set streams in,
// and the static prop shown again on deactivation.
#include "missions/entities/AnimatedPropInstance.h"
#include "missions/system/EntityUpdateLists.h"
#include "missions/world/BlipManager.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "tests/support/world/PropAnimatorFixture.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/chunks/LookupTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace animated_prop_tests
{
// Runs animated props through a mission system against a static set of four placements and checks
// what stands for the named placement at each moment: the set's own prop, a dynamic copy or
// nothing. The fixture puts the named record table and the visibility service in the service table
// before Make activates a mission whose one actor carries the key. Tests load the set before or
// after that, drive the prop, then compare the count of active dynamic props with IsActivated for
// the placement. True there means the static prop is hidden.
constexpr uint8_t kAnimatedPropActor = 111;
constexpr uint32_t kSetId = 3;
constexpr uint32_t kPlacements = 4;
/// The named placement: at (2, 0, 1) in the set.
constexpr uint32_t kNamedPlacement = 2;

/// The named record table with one entry per (name, set, placement).
class NamedRecords
{
public:
    struct Entry
    {
        // Read only while the constructor runs, so the string need not outlive it.
        const char* m_name;
        uint32_t m_setId;
        uint32_t m_placement;
    };
    explicit NamedRecords(const std::vector<Entry>& entries)
    {
        // The size comes from the same entry count that is written at offset 0. Entries follow
        // back to back, so entry 1 begins at 4 + kWormEntryBytes.
        ChunkBytes bytes(4 + entries.size() * LevelChunkKinds::kWormEntryBytes);
        bytes.U32(0, uint32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const size_t at = 4 + i * LevelChunkKinds::kWormEntryBytes;
            // The terminator is not copied, so a name that fills the field, as the 16-letter one
            // does, is stored without one.
            for (size_t k = 0; k < std::strlen(entries[i].m_name) && k < LevelChunkKinds::kWormNameBytes; ++k)
                bytes.U8(at + k, uint8_t(entries[i].m_name[k]));
            bytes.U32(at + LevelChunkKinds::kWormSetIdAt, entries[i].m_setId);
            bytes.U32(at + LevelChunkKinds::kWormPlacementAt, entries[i].m_placement);
        }
        m_image.Add(LevelChunkKinds::kWorm, 3, bytes.m_bytes);
        // EXPECT and not ASSERT, since ASSERT returns from the function and does not compile in a
        // constructor.
        EXPECT_TRUE(m_image.Attach());
        m_table.AttachChunk(m_image.Archive(), 0);
    }
    NamedRecordTable m_table;
    ChunkImage m_image;
};

class AnimatedPropTest : public AnimatorSetFixture
{
protected:
    AnimatedPropTest()
        : m_records({{"GATE", kSetId, kNamedPlacement}, {"ABCDEFGHIJKLMNOP", kSetId, 1}}),
          m_system(std::make_unique<MissionSystemService>())
    {
        // The cast picks the address of the ChunkResource base, which need not be the address of
        // the whole table object.
        ServiceTable[EService_NamedRecordTable] = static_cast<ChunkResource*>(&m_records.m_table);
        ServiceTable[EWorldService_PortalVisibility] = m_portals.get();
        // A rise over 100 s that runs once: the scan leaves it alone, a start drives it.
        AnimatorRecordFields rise;
        rise.m_translation[1] = 1.0f;
        rise.m_translationAmount = 10000;
        rise.m_modes = 0x00;
        LoadAnimations({rise});
    }
    ~AnimatedPropTest() override
    {
        // The system goes first, while both services are still in the table for the entities it
        // deletes. Left to the members' own destruction, m_data, declared after m_system, would go
        // before it and take the bytes its missions are attached to.
        m_system.reset();
        ServiceTable[EService_NamedRecordTable] = nullptr;
        ServiceTable[EWorldService_PortalVisibility] = nullptr;
    }

    /// A mission of one animated prop with the key's bytes (as stored, terminator included).
    AnimatedPropInstance* Make(const std::string& keyBytes)
    {
        MissionSpec spec;
        spec.m_id = 51;
        // Copied by length and not as a C string, so a test can put bytes after a zero or leave
        // the zero out.
        const std::vector<uint8_t> key(keyBytes.begin(), keyBytes.end());
        spec.m_actors = {
            MissionRecordSpec{kAnimatedPropActor, 0, 0, 0, {Property("Key", EPropertyType_FileName, key)}}};
        MissionInstance* const mission = ActivateMission(*m_system, spec, m_data);
        // Also null when record 0 made no instance or one of another class, so callers assert on
        // the pointer before they use it.
        return mission != nullptr ? dynamic_cast<AnimatedPropInstance*>(mission->Actors().GetInstance(0)) : nullptr;
    }
    void UpdateEntities() { m_system->GetEntityLists()->UpdateAll(); }
    // The lookup's result is dereferenced unchecked: call this only once LoadSet has brought the
    // set in.
    const VisibilitySet& Set() const { return *m_portals->FindEntry(kSetId); }

    NamedRecords m_records;
    std::unique_ptr<MissionSystemService> m_system;
    // One buffer for each mission made. Growing the outer vector moves the inner ones, which keep
    // their storage, so pointers into earlier missions' bytes stay good.
    std::vector<std::vector<uint8_t>> m_data;
};
} // namespace animated_prop_tests

using animated_prop_tests::AnimatedPropTest;

TEST_F(AnimatedPropTest, AKeyNamingNothingNeverActivatesAndALongKeyIsCutToSixteenBytes)
{
    LoadSet(animated_prop_tests::kSetId, animated_prop_tests::kPlacements);
    // The length 5 counts the terminator, which a plain literal would lose on its way into
    // std::string.
    AnimatedPropInstance* const nothing = Make(std::string("WALL", 5));
    ASSERT_NE(nothing, nullptr);
    EXPECT_FALSE(nothing->IsFound());
    EXPECT_FALSE(nothing->IsActive());
    EXPECT_FALSE(nothing->Activate()) << "never, however often asked";
    // Without a record there is no placement to copy, so neither call may make a dynamic prop; the
    // count below would be 1 if one did.
    nothing->StartAnimation(1.0f, true);
    nothing->Move(Matrix44::Identity());
    EXPECT_EQ(m_props.GetActiveCount(), 0);

    // Bytes after a shorter key's end are no part of its name.
    AnimatedPropInstance* const tailed = Make(std::string("GATE\0xyz", 8));
    ASSERT_NE(tailed, nullptr);
    EXPECT_TRUE(tailed->IsActive()) << "found by its name and taken over at once";

    // Longer than the name and unterminated: its first 16 bytes name the record.
    AnimatedPropInstance* const longer = Make("ABCDEFGHIJKLMNOPQRST");
    ASSERT_NE(longer, nullptr);
    EXPECT_TRUE(longer->IsFound());
    // Built with a length of 16 because the kept key fills its bytes and has no terminator to stop
    // at.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(longer->GetKey()), 16), "ABCDEFGHIJKLMNOP");
}

TEST_F(AnimatedPropTest, HidingWhileItAnimatesStopsTheAnimationAndShowingBringsTheStaticPropBack)
{
    LoadSet(animated_prop_tests::kSetId, animated_prop_tests::kPlacements);
    AnimatedPropInstance* const gate = Make(std::string("GATE", 5));
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(gate->IsActive());
    EXPECT_FALSE(Set().IsActivated(animated_prop_tests::kNamedPlacement)) << "taken over, still static";

    // Taking the prop over leaves the static one in place; only the start swaps it for a dynamic
    // prop, which is why the flag is checked on both sides of this call.
    gate->StartAnimation(1.0f, true);
    ASSERT_TRUE(gate->IsAnimating());
    EXPECT_TRUE(Set().IsActivated(animated_prop_tests::kNamedPlacement)) << "an animated prop stands in for it";
    Step(120, 2.0f);
    // The placement stands at y 0 and the loaded animation moves along y alone, so a positive y
    // can only come from the animation.
    EXPECT_GT(gate->GetPosition().y, 0.0f) << "it rises";

    gate->SetHidden(true);
    EXPECT_FALSE(gate->IsAnimating());
    EXPECT_EQ(m_animators->GetActiveCount(), 0u);
    EXPECT_EQ(m_props.GetActiveCount(), 0) << "nothing of it is drawn";
    // Hiding removes the dynamic prop but must leave this flag set. Were it cleared, the set would
    // draw its own prop and the hidden gate would still be seen.
    EXPECT_TRUE(Set().IsActivated(animated_prop_tests::kNamedPlacement)) << "the static prop is hidden";
    gate->StartAnimation(1.0f, true);
    EXPECT_FALSE(gate->IsAnimating()) << "a hidden prop does not start";

    // Showing does not resume the stopped animation: the static prop returns at its placement,
    // whose x is 2.
    gate->SetHidden(false);
    EXPECT_FALSE(Set().IsActivated(animated_prop_tests::kNamedPlacement)) << "shown again where it stood";
    EXPECT_FLOAT_EQ(gate->GetPosition().x, 2.0f);
}

TEST_F(AnimatedPropTest, AMoveBeforeItsSetStreamsInIsAppliedWhenTheSetArrives)
{
    AnimatedPropInstance* const gate = Make(std::string("GATE", 5));
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(gate->IsActive()) << "active before its set is streamed in";
    EXPECT_FALSE(gate->IsStreamedIn());
    Matrix44 move = Matrix44::Identity();
    move.m_rows[3] = Vector4{0.0f, 0.0f, 5.0f, 1.0f};
    gate->Move(move);
    // An update without the set must keep the move waiting and make no prop, as there is no
    // placement matrix yet to combine it with.
    UpdateEntities();
    EXPECT_EQ(m_props.GetActiveCount(), 0);

    LoadSet(animated_prop_tests::kSetId, animated_prop_tests::kPlacements);
    // The same update that found nothing before now finds the set and applies the waiting move.
    UpdateEntities();
    ASSERT_TRUE(gate->IsStreamedIn());
    ASSERT_FALSE(gate->GetDynamicProp().IsNull()) << "the waiting move made its dynamic copy";
    PropState state;
    ASSERT_TRUE(m_props.GetPropState(gate->GetDynamicProp(), state));
    EXPECT_FLOAT_EQ(state.m_matrix.m_rows[3].x, 2.0f);
    // The move is relative to the placement and does not replace its position: z is 1 + 5 = 6,
    // while x keeps the placement's 2.
    EXPECT_FLOAT_EQ(state.m_matrix.m_rows[3].z, 6.0f) << "the move times the prop's own matrix";
    EXPECT_TRUE(Set().IsActivated(animated_prop_tests::kNamedPlacement)) << "the static one is hidden";
}

TEST_F(AnimatedPropTest, DeactivateStopsItRemovesTheMovedCopyAndShowsTheStaticPropAgain)
{
    LoadSet(animated_prop_tests::kSetId, animated_prop_tests::kPlacements);
    AnimatedPropInstance* const gate = Make(std::string("GATE", 5));
    ASSERT_NE(gate, nullptr);
    Matrix44 move = Matrix44::Identity();
    move.m_rows[3] = Vector4{1.0f, 0.0f, 0.0f, 1.0f};
    gate->Move(move);
    // The start reuses the copy that Move made. A second dynamic prop would make the count below
    // 2.
    gate->StartAnimation(1.0f, true);
    ASSERT_TRUE(gate->IsAnimating()) << "the moved copy animates";
    ASSERT_EQ(m_props.GetActiveCount(), 1);
    // Placement x 2 plus the move's 1; no step has run, and the animation would change only y.
    EXPECT_FLOAT_EQ(gate->GetPosition().x, 3.0f);
    const int32_t updates = m_system->GetEntityLists()->UpdateCount();

    gate->Deactivate();
    EXPECT_FALSE(gate->IsActive());
    EXPECT_FALSE(gate->IsAnimating());
    EXPECT_EQ(m_animators->GetActiveCount(), 0u);
    EXPECT_EQ(m_props.GetActiveCount(), 0);
    EXPECT_FALSE(Set().IsActivated(animated_prop_tests::kNamedPlacement)) << "the static prop shows again";
    // Exactly one entry less: the prop leaves the update list and no other entity's entry goes
    // with it.
    EXPECT_EQ(m_system->GetEntityLists()->UpdateCount(), updates - 1);
    EXPECT_TRUE(gate->Activate()) << "and it may be taken over again";
}

TEST_F(AnimatedPropTest, ShownTwiceItKeepsOneBlipEntryAndDeactivatedItLeavesNone)
{
    LoadSet(animated_prop_tests::kSetId, animated_prop_tests::kPlacements);
    BlipManager blips;
    blips.Initialise();
    // Has to be in the table before the mission is activated, because the prop takes itself over
    // then and enters its blip at once.
    ServiceTable[EWorldService_BlipManager] = static_cast<BlipManagerService*>(&blips);
    const uint32_t before = blips.GetTargetCount(2);
    // Written out here because Make passes only a key, and the blip needs the Flags property too.
    MissionSpec spec;
    spec.m_id = 52;
    const std::string keyBytes("GATE", 5);
    spec.m_actors = {MissionRecordSpec{
        animated_prop_tests::kAnimatedPropActor,
        0,
        0,
        0,
        {Property("Key", EPropertyType_FileName, std::vector<uint8_t>(keyBytes.begin(), keyBytes.end())),
         Property("Flags", EPropertyType_Flags, ValueBytes<uint32_t>(AnimatedPropInstance::kFlagBlip))}}};
    MissionInstance* const mission = ActivateMission(*m_system, spec, m_data);
    ASSERT_NE(mission, nullptr);
    auto* const gate = dynamic_cast<AnimatedPropInstance*>(mission->Actors().GetInstance(0));
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(gate->IsActive());
    EXPECT_EQ(blips.GetTargetCount(2), before + 1);
    // The aim reads the prop through its entry: where it stands and the city's placement of it,
    // which a line of sight to it may meet.
    TargetRef aim;
    // The old count serves as the index of the new entry: with 0 targets before, the prop's entry
    // is target 0.
    aim.SetBlipTarget3(blips.GetTarget(2, before));
    ASSERT_NE(aim.GetObject(), nullptr);
    EXPECT_FLOAT_EQ(aim.GetPosition().x, gate->GetPosition().x);
    EXPECT_FLOAT_EQ(aim.GetPosition().z, gate->GetPosition().z);
    EXPECT_FLOAT_EQ(aim.GetHealth(), 1.0f);
    EXPECT_EQ(aim.GetStaticItem(), Set().GetEntry(animated_prop_tests::kNamedPlacement));
    // The prop is not hidden at this point, so both calls repeat a state it already has; an entry
    // added on each would give before + 3.
    gate->SetHidden(false);
    gate->SetHidden(false);
    EXPECT_EQ(blips.GetTargetCount(2), before + 1) << "shown again, still one entry";
    gate->Deactivate();
    EXPECT_EQ(blips.GetTargetCount(2), before);
    ServiceTable[EWorldService_BlipManager] = nullptr;
}
