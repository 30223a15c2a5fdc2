/*
 * Checks how cracks in a car's glass are stored, drawn and given up, and how glass goes from whole
 * to cracked to shattered. A crack goes through CrackPane into the vehicle's mark store, where
 * each part has slots per pane kind; a slot holds up to 16 cracks and draws them from a quad batch
 * borrowed from the lender. The fixture replaces the global glass effects with a recorder, so
 * puffs, sparks and shard sprays can be counted. Other tests cover the packed pane format, laying
 * cracks again when a part deforms, and the return of batches.
 */
#include "render/services/QuadBatch.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/VehicleGlassEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/// Records the effects glass asks for.
class GlassTestEffects final : public VehicleGlassEffects
{
public:
    int32_t m_puffs = 0;
    int32_t m_sparks = 0;
    int32_t m_sprays = 0;
    // How many more shard sprays are accepted. Each accepted one takes one away, and at 0
    // StartShardSpray answers false without counting.
    int32_t m_sprayRoom = 100;

    void StartGlassPuff(const Vector4&, const Vector4&) override { ++m_puffs; }
    bool StartSparks(const Vector4&, const Vector4&, float) override
    {
        ++m_sparks;
        return true;
    }
    bool StartShardSpray(float, const Vector4&, const Vector4&, const Vector4&, const Vector4&) override
    {
        if (m_sprayRoom == 0)
            return false;
        --m_sprayRoom;
        ++m_sprays;
        return true;
    }
};

class GlassCrackFixture : public PartsTest::VehicleFixture
{
protected:
    // Members are constructed before this body runs, so the registered address is that of a
    // finished recorder.
    GlassCrackFixture() { SetVehicleGlassEffects(&m_effects); }
    // The recorder dies with the fixture, so the global pointer is cleared first; otherwise glass
    // code in a later test would call into a destroyed object.
    ~GlassCrackFixture() override { SetVehicleGlassEffects(nullptr); }

    void Crack(int32_t pane, int32_t part, bool withEffect = false)
    {
        m_vehicle.CrackPane(pane, part, withEffect, Matrix44::Identity());
    }
    // Dereferences the store, so call it only while the vehicle has one: after a crack or
    // AcquireMarkStore, and not after ReleaseEffectState.
    const MarkStore& Store() const { return *m_vehicle.GetMarkStore(); }
    /// The centre of a slot's last quad, back in vehicle space.
    Vector4 LastQuadCentre(int32_t part, int32_t kind, int32_t slot) const
    {
        const QuadBatch* const batch = Store().GetPart(part).m_kinds[kind].m_batches[slot];
        EXPECT_NE(batch, nullptr);
        // EXPECT_NE records a failure but does not return, so null is caught again here. An empty
        // batch must be caught too, because used - 1 below would point before the first vertex.
        if (batch == nullptr || batch->GetUsed() == 0)
            return {};
        // GetUsed counts quads, not vertices, so the last quad starts at (used - 1) times the
        // vertices of a quad.
        const DynamicVertex* const v = batch->GetVertices() + (batch->GetUsed() - 1) * QuadBatch::kVerticesPerQuad;
        // The sum starts at zero with w = 1, and each of the four corners adds a quarter with w =
        // 0, so the result is their mean and still a point.
        Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
        for (int32_t i = 0; i < 4; ++i)
            centre = centre.Add(Vector4{v[i].m_position.x, v[i].m_position.y, v[i].m_position.z, 0.0f}.Scale3(0.25f));
        // Marks are kept in the part's frame; the part matrix places them on the car.
        const VehicleModelPart* const record = m_definition->GetModel().GetPart(part);
        // Only the translation in elements 12 to 14 is added, so the answer holds for a part whose
        // matrix does not turn or scale.
        return Vector4{centre.x + record->m_matrix[12], centre.y + record->m_matrix[13],
                       centre.z + record->m_matrix[14], 1.0f};
    }

    GlassTestEffects m_effects;
};
} // namespace

TEST(VehicleGlassPaneCodec, RoundTripsWithinItsSteps)
{
    GlassPaneGeometry geometry;
    geometry.m_position = Vector4{-1.5f, 0.75f, -4.2f, 1.0f};
    geometry.m_deformedPosition = Vector4{2.9f, -2.9f, 14.9f, 1.0f};
    geometry.m_normal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    geometry.m_deformedNormal = Vector4{-1.0f, 0.0f, 0.0f, 0.0f};
    geometry.m_kind = 1;
    geometry.m_sideRatio = 0.5f;
    const VehicleGlassPane pane = EncodeGlassPane(geometry);
    // The ratio is scaled by 65536, so 0.5 becomes 32768 and decodes to exactly 0.5.
    EXPECT_EQ(pane.m_sideRatio, 32768);
    const GlassPaneGeometry back = DecodeGlassPane(pane);
    // The tolerances follow the packing: about 0.003 for x and y, and about 0.004 for z, which has
    // the wider range and still holds 14.9.
    EXPECT_NEAR(back.m_position.x, -1.5f, 3.0f / 1024.0f);
    EXPECT_NEAR(back.m_position.z, -4.2f, 15.0f / 4096.0f);
    EXPECT_NEAR(back.m_deformedPosition.y, -2.9f, 3.0f / 1024.0f);
    EXPECT_NEAR(back.m_deformedPosition.z, 14.9f, 15.0f / 4096.0f);
    EXPECT_NEAR(back.m_normal.y, 1.0f, 1.0f / 255.0f);
    EXPECT_NEAR(back.m_deformedNormal.x, -1.0f, 1.0f / 255.0f);
    EXPECT_EQ(back.m_kind, 1);
    EXPECT_FLOAT_EQ(back.m_sideRatio, 0.5f);
    // Beyond the packed range the position is clamped, not wrapped.
    EXPECT_LT(DecodePanePosition(EncodePanePosition(Vector4{9.0f, 0.0f, 0.0f, 1.0f})).x, 3.0f);
    // With the line above this pins 9.0 between 2.9 and 3.0. A wrapped value could also be below
    // 3, so the upper bound alone would not show clamping.
    EXPECT_GT(DecodePanePosition(EncodePanePosition(Vector4{9.0f, 0.0f, 0.0f, 1.0f})).x, 2.9f);
}

TEST_F(GlassCrackFixture, SeventeenthCrackGoesIntoTheNextSlot)
{
    Initialise();
    for (int32_t pane = 0; pane < 17; ++pane)
        Crack(pane, PartsTest::kBodyPart);
    // Panes 0 to 15 fill slot 0 and pane 16, the seventeenth, opens slot 1.
    const MarkStore::KindSlots& lamps = Store().GetPart(PartsTest::kBodyPart).m_kinds[MarkStore::EPaneKind_LampCover];
    EXPECT_EQ(lamps.m_crackCounts[0], 16);
    EXPECT_EQ(lamps.m_crackCounts[1], 1);
    EXPECT_EQ(Store().GetPaneSlot(16), 1);
    EXPECT_EQ(lamps.m_batchCount, 2);
    // The store's total equals the kind's own count because all cracks here are on one part and of
    // one pane kind.
    EXPECT_EQ(Store().GetBatchCount(), 2);
    EXPECT_EQ(m_vehicle.GetMarkCount(), 17);
}

TEST_F(GlassCrackFixture, SecondHitOnACrackedPaneAddsNothing)
{
    Initialise();
    Crack(3, PartsTest::kBodyPart);
    // The pane already has a slot, so the second call must neither lay another mark nor use
    // another place in the slot.
    Crack(3, PartsTest::kBodyPart);
    EXPECT_EQ(m_vehicle.GetMarkCount(), 1);
}

TEST_F(GlassCrackFixture, FullSlotsReuseTheFarthestPanesSlot)
{
    Initialise();
    // 128 cracks at 16 to a slot fill eight slots, so the next one finds no free place.
    for (int32_t pane = 0; pane < 128; ++pane)
        Crack(pane, PartsTest::kBodyPart);
    ASSERT_EQ(m_vehicle.GetMarkCount(), 128);
    // Pane 128 lies at the far end from pane 0, which went into slot 0.
    Crack(128, PartsTest::kBodyPart);
    const MarkStore::KindSlots& lamps = Store().GetPart(PartsTest::kBodyPart).m_kinds[MarkStore::EPaneKind_LampCover];
    EXPECT_EQ(Store().GetPaneSlot(128), 0);
    // The reused slot is emptied as a whole before the new crack goes in, so panes 0 to 15 lose
    // their cracks even though one place was needed.
    EXPECT_EQ(lamps.m_crackCounts[0], 1);
    EXPECT_EQ(Store().GetPaneSlot(0), MarkStore::kUncracked);
    EXPECT_EQ(Store().GetPaneSlot(15), MarkStore::kUncracked);
    EXPECT_EQ(Store().GetPaneSlot(16), 1) << "other slots keep their panes";
    // 128 cracks less the 16 of slot 0 plus the new one make 113.
    EXPECT_EQ(m_vehicle.GetMarkCount(), 113);
}

TEST_F(GlassCrackFixture, PanesAndPartsOutsideTheTablesAreIgnored)
{
    Initialise();
    // The first index past the end, a negative one, an unknown part and a very large index: each
    // must be turned away before it is used to look into a table.
    Crack(PartsTest::kPaneCount, PartsTest::kBodyPart);
    Crack(-1, PartsTest::kBodyPart);
    Crack(2, 20);
    Crack(100000, PartsTest::kLeftDoorPart);
    EXPECT_EQ(m_vehicle.GetMarkCount(), 0);
}

TEST_F(GlassCrackFixture, HalfwayRatioDrawsTheCrackHalfwayBetweenItsPositions)
{
    Initialise();
    VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    // One side is fully deformed and the other whole. A pane with ratio one half mixes them to 0.5
    // whichever side the ratio favours, so the expected centre is the midpoint of its two
    // positions.
    door.m_sideDamageA = 1.0f;
    door.m_sideDamageB = 0.0f;
    Crack(PartsTest::kHalfwayPane, PartsTest::kLeftDoorPart);
    const Vector4 centre = LastQuadCentre(PartsTest::kLeftDoorPart, MarkStore::EPaneKind_Window, 0);
    const Vector4 expected = PartsTest::kHalfwayFirst.Add(PartsTest::kHalfwaySecond).Scale3(0.5f);
    EXPECT_NEAR(centre.x, expected.x, 0.01f);
    EXPECT_NEAR(centre.y, expected.y, 0.01f);
    EXPECT_NEAR(centre.z, expected.z, 0.01f);
}

TEST_F(GlassCrackFixture, MarksAreLaidAgainOnlyAfterAMoveOfMoreThanAnEighth)
{
    Initialise();
    VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    door.m_sideDamageA = 0.3f;
    door.m_sideDamageB = 0.3f;
    m_vehicle.CrackPane(PartsTest::kHalfwayPane, PartsTest::kLeftDoorPart, false, Matrix44::Identity());
    ASSERT_TRUE(m_vehicle.AcquireMarkStore());
    // Lays or confirms the crack at damage 0.3, which gives the position that later moves are
    // measured from.
    m_vehicle.RebuildAllCracks(Matrix44::Identity());
    const float laidAt = LastQuadCentre(PartsTest::kLeftDoorPart, MarkStore::EPaneKind_Window, 0).x;
    door.m_sideDamageA = 0.4f;
    door.m_sideDamageB = 0.4f;
    m_vehicle.RebuildAllCracks(Matrix44::Identity());
    // Compared exactly: a change of 0.1 is below 0.125, so the vertices must not have been written
    // again.
    EXPECT_EQ(LastQuadCentre(PartsTest::kLeftDoorPart, MarkStore::EPaneKind_Window, 0).x, laidAt);
    door.m_sideDamageA = 0.45f;
    door.m_sideDamageB = 0.45f;
    m_vehicle.RebuildAllCracks(Matrix44::Identity());
    // The move is measured from the last laying, 0.3 to 0.45, not from the 0.4 seen in between;
    // that step of 0.05 would never pass the limit. The crack moves along x by 0.2 times 0.15,
    // which is 0.03.
    EXPECT_NEAR(LastQuadCentre(PartsTest::kLeftDoorPart, MarkStore::EPaneKind_Window, 0).x, laidAt + 0.2f * 0.15f,
                0.005f);
    EXPECT_EQ(m_vehicle.GetMarkCount(), 1) << "the same mark, laid again";
}

TEST_F(GlassCrackFixture, LampCoverCracksPuffAndSparkButShatteredWindowsDoNot)
{
    Initialise();
    Part(PartsTest::kBodyPart);
    Crack(5, PartsTest::kBodyPart, true);
    EXPECT_EQ(m_effects.m_puffs, 1);
    EXPECT_EQ(m_effects.m_sparks, 1);
    // Level 2 is shattered glass, so a crack on this door must leave both counters as they were.
    Part(PartsTest::kRightDoorPart).m_glassLevel = 2;
    Crack(PartsTest::kRightDoorFirstPane, PartsTest::kRightDoorPart, true);
    EXPECT_EQ(m_effects.m_puffs, 1);
    EXPECT_EQ(m_effects.m_sparks, 1);
    Crack(PartsTest::kLeftDoorFirstPane, PartsTest::kLeftDoorPart, true);
    EXPECT_EQ(m_effects.m_puffs, 2) << "a whole window puffs";
    EXPECT_EQ(m_effects.m_sparks, 1) << "but does not spark";
}

TEST_F(GlassCrackFixture, WindowBatchesRaiseTheGlassLevel)
{
    Initialise();
    VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    m_vehicle.AdvancePartGlassStage(PartsTest::kLeftDoorPart);
    // The first call advances the stage but not yet the level; the second brings level 1 with the
    // crack status, and the third brings level 2 with the break status.
    EXPECT_EQ(door.m_glassLevel, 0);
    EXPECT_FALSE(m_vehicle.HasGlassCrackStatus());
    m_vehicle.AdvancePartGlassStage(PartsTest::kLeftDoorPart);
    EXPECT_EQ(door.m_glassLevel, 1);
    EXPECT_TRUE(m_vehicle.HasGlassCrackStatus());
    for (int32_t step = 0; step < 3; ++step)
        RunStep();
    m_vehicle.AdvancePartGlassStage(PartsTest::kLeftDoorPart);
    EXPECT_EQ(door.m_glassLevel, 2);
    EXPECT_EQ(door.m_glassStage, 3);
    EXPECT_TRUE(m_vehicle.HasGlassBreakStatus());
    EXPECT_EQ(m_effects.m_sprays, 2) << "one shard spray per window of the door";
}

TEST_F(GlassCrackFixture, BulletproofGlassNeedsForceToShatter)
{
    Initialise();
    VehicleMessage message;
    // After message 39 an unforced request for level 2 is ignored, while a forced one still goes
    // through.
    message.m_kind = 39;
    m_vehicle.HandleMessage(message);
    VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    m_vehicle.SetPartGlassLevel(PartsTest::kLeftDoorPart, 2, false);
    EXPECT_EQ(door.m_glassLevel, 0);
    m_vehicle.SetPartGlassLevel(PartsTest::kLeftDoorPart, 2, true);
    EXPECT_EQ(door.m_glassLevel, 2);
    // Force overrides the bulletproof glass but not the rule that a level can only rise.
    m_vehicle.SetPartGlassLevel(PartsTest::kLeftDoorPart, 1, true);
    EXPECT_EQ(door.m_glassLevel, 2) << "levels never fall";
}

TEST_F(GlassCrackFixture, SideDamageCracksThenShattersTheGlass)
{
    Initialise();
    VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    door.m_sideDamageA = 0.4f;
    door.m_sideDamageB = 0.4f;
    m_vehicle.UpdatePartGlass(PartsTest::kLeftDoorPart);
    EXPECT_EQ(door.m_glassLevel, 1);
    // Only side A is raised and B stays at 0.4, so strong damage on one side is enough to shatter
    // the glass.
    door.m_sideDamageA = 0.7f;
    m_vehicle.UpdatePartGlass(PartsTest::kLeftDoorPart);
    EXPECT_EQ(door.m_glassLevel, 2);
}

// --- Mark store slots ------------------------------------------------------------------------------------

TEST_F(GlassCrackFixture, GiveUpFarthestSlotWithNothingHeldAnswersFalse)
{
    Initialise();
    // The store is taken with no crack in it, so the refusal below comes from having no batch and
    // not from having no store.
    ASSERT_TRUE(m_vehicle.AcquireMarkStore());
    EXPECT_FALSE(m_vehicle.GiveUpMarkBatch(Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
    Crack(0, PartsTest::kBodyPart);
    Crack(PartsTest::kLeftDoorFirstPane, PartsTest::kLeftDoorPart);
    m_vehicle.GetMarkStore()->ClearMarks();
    EXPECT_EQ(m_vehicle.HoldsMarkBatch(), 0);
    EXPECT_EQ(m_vehicle.GetMarkCount(), 0);
    EXPECT_FALSE(m_vehicle.GiveUpMarkBatch(Vector4{0.0f, 0.0f, 0.0f, 1.0f})) << "cleared counts hold nothing";
    // Clearing gave back one batch for the lamp cover and one for the window. The refused request
    // after it must not add a third return.
    EXPECT_EQ(m_lender.m_batchReturns[0] + m_lender.m_batchReturns[1], 2);
}

TEST_F(GlassCrackFixture, EquallyFarPartsGiveUpTheLowerSlotsLastBatch)
{
    Initialise();
    Crack(PartsTest::kLeftDoorFirstPane, PartsTest::kLeftDoorPart);
    Crack(PartsTest::kRightDoorFirstPane, PartsTest::kRightDoorPart);
    ASSERT_EQ(m_vehicle.HoldsMarkBatch(), 2);
    // Midway between the two doors (the car's body lies at (0, 1, 0)).
    EXPECT_TRUE(m_vehicle.GiveUpMarkBatch(Vector4{0.0f, 1.6f, 0.5f, 1.0f}));
    EXPECT_EQ(Store().GetPaneSlot(PartsTest::kLeftDoorFirstPane), MarkStore::kUncracked);
    EXPECT_EQ(Store().GetPaneSlot(PartsTest::kRightDoorFirstPane), 0);
    EXPECT_EQ(m_vehicle.HoldsMarkBatch(), 1);
    // Now the right door's batch is the only one, however near.
    EXPECT_TRUE(m_vehicle.GiveUpMarkBatch(Vector4{0.9f, 1.6f, 0.5f, 1.0f}));
    // Both batches are gone by now, so the same call that has just succeeded must answer false.
    EXPECT_FALSE(m_vehicle.GiveUpMarkBatch(Vector4{0.9f, 1.6f, 0.5f, 1.0f}));
}

TEST_F(GlassCrackFixture, ReleasingTheStoreGivesEveryBatchBack)
{
    Initialise();
    for (int32_t pane = 0; pane < 40; ++pane)
        Crack(pane, PartsTest::kBodyPart);
    // 40 cracks at 16 to a slot need three batches, the last one holding 8.
    ASSERT_EQ(m_lender.m_batchTakes[0], 3);
    m_vehicle.ReleaseEffectState();
    EXPECT_EQ(m_lender.m_batchReturns[0], 3);
    EXPECT_FALSE(m_lender.m_storeOut);
    // Releasing returns the batches and then leaves no store behind, so Store() must not be used
    // from here on.
    EXPECT_EQ(m_vehicle.GetMarkStore(), nullptr);
}
