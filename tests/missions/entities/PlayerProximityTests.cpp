// The instances that react to where the player is: the audio emitter's fade, the walk-in trigger's
// firing and the sound-environment zone's shape and preset.
#include "missions/entities/PlayerProximityInstances.h"
#include "missions/entities/PrimitiveInstances.h"
#include "sound/game/SoundEnvironment.h"
#include "tests/missions/entities/EntityFixtures.h"

#include <gtest/gtest.h>

namespace
{
using ProximityTest = EntityMissionTest;

// ValueBytes takes its type from the parameter here, so a whole number passed by a test is still
// stored as a float.
MissionPropertySpec Scalar(const char* name, float value)
{
    return Property(name, EPropertyType_Scalar, ValueBytes(value));
}

// The int32_t parameter fixes the width of the stored value in the same way.
MissionPropertySpec Enum(const char* name, int32_t value)
{
    return Property(name, EPropertyType_Enum, ValueBytes(value));
}
} // namespace

TEST_F(ProximityTest, AnEmitterPlaysAtFullVolumeWithinItsRadiusAndFadesOut)
{
    MissionSpec spec;
    spec.m_id = 51;
    // The fade starts where the full volume ends, so the sound is gone at 10 + 20 = 30. Between
    // the two the volume is (30 - distance) / 20.
    spec.m_actors = {MissionRecordSpec{
        117,
        0,
        0,
        0,
        {MatrixProperty(100.0f, 0.0f, 0.0f), Scalar("Full Volume Radius", 10.0f), Scalar("Fade Out Radius", 20.0f)}}};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const emitter = static_cast<AudioEmitterInstance*>(mission->Actors().GetInstance(0));
    // The player comes in from silence, reaches full volume and goes out again. At 25 the volume
    // is 5 / 20 = 0.25, at 20 it is 0.5, and at exactly 30 it is 0 and counts as outside.
    const std::pair<float, float> steps[] = {{40.0f, 0.0f}, {25.0f, 0.25f}, {10.0f, 1.0f},
                                             {2.0f, 1.0f},  {20.0f, 0.5f},  {30.0f, 0.0f}};
    for (const auto& [distance, volume] : steps)
    {
        // The player is 50 above the emitter throughout, which must not count: with height
        // included, even the step at 2 would be out of range.
        emitter->HearPlayerAt(Vector4{100.0f, 50.0f, distance, 1.0f});
        EXPECT_FLOAT_EQ(emitter->GetVolume(), volume) << distance;
        EXPECT_EQ(emitter->IsInside(), volume > 0.0f) << distance;
    }
}

TEST(WalkInTrigger, FiresOnceOnAPressWithinReachFacingThePointThatFacesThePlayer)
{
    WalkInTriggerInstance trigger;
    // The point at the origin faces +z: the player stands at +z and looks back along -z.
    const Vector4 back{0.0f, 0.0f, -1.0f, 0.0f};
    // The arguments are the player's position, the direction looked in and whether the button is
    // down. The reach is strict, so 1.0 is too far and 0.9 is near enough.
    trigger.Check(Vector4{0.0f, 0.0f, 1.0f, 1.0f}, back, true);
    EXPECT_FALSE(trigger.IsTriggered()) << "exactly 1 away";
    // The call before had the button down too, and the trigger remembers it even though the player
    // was out of reach. A press is a change from up to down between two calls.
    trigger.Check(Vector4{0.0f, 0.0f, 0.9f, 1.0f}, back, true);
    EXPECT_FALSE(trigger.IsTriggered()) << "the button was already down";
    // Lets the button go, so that the next call is a fresh press and fails for the direction
    // alone.
    trigger.Check(Vector4{0.0f, 0.0f, 0.9f, 1.0f}, back, false);
    trigger.Check(Vector4{0.0f, 0.0f, 0.9f, 1.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f}, true);
    EXPECT_FALSE(trigger.IsTriggered()) << "facing away";
    // Here the player looks towards the point, but stands on the side it turns its back to.
    trigger.Check(Vector4{0.0f, 0.0f, -0.9f, 1.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f}, false);
    trigger.Check(Vector4{0.0f, 0.0f, -0.9f, 1.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f}, true);
    EXPECT_FALSE(trigger.IsTriggered()) << "behind the point";
    trigger.Check(Vector4{0.0f, 0.0f, 0.9f, 1.0f}, back, false);
    trigger.Check(Vector4{0.0f, 0.0f, 0.9f, 1.0f}, back, true);
    EXPECT_TRUE(trigger.IsTriggered());
}

TEST_F(ProximityTest, ZonesTestTheirShapeAndTypeZeroSelectsNoPreset)
{
    MissionSpec spec;
    spec.m_id = 52;
    // The first shape argument picks the shape: 1 is the cylinder, 2 the box and 3 the sphere. The
    // preset is the type less one, so 5 gives 4, 16 gives 15 and 0 gives -1, which stands for
    // none.
    spec.m_actors = {
        MissionRecordSpec{121, 0, 0, 0, {MatrixProperty(0, 0, 0), ShapeProperty(1, 2, 0, 3), Enum("Type", 0)}},
        MissionRecordSpec{121, 0, 0, 1, {MatrixProperty(10, 0, 0), ShapeProperty(2, 4, 6, 2), Enum("Type", 5)}},
        MissionRecordSpec{121, 0, 0, 2, {MatrixProperty(0, 0, 0), ShapeProperty(3, 2, 0, 0), Enum("Type", 16)}},
    };
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    const auto* const cylinder = static_cast<const DepthPrimitiveInstance*>(mission->Actors().GetInstance(0));
    const auto* const box = static_cast<const DepthPrimitiveInstance*>(mission->Actors().GetInstance(1));
    const auto* const sphere = static_cast<const DepthPrimitiveInstance*>(mission->Actors().GetInstance(2));
    EXPECT_EQ(cylinder->GetPreset(), -1);
    EXPECT_EQ(box->GetPreset(), 4);
    EXPECT_EQ(sphere->GetPreset(), 15);
    // The cylinder stands on its placement: height 3 is inside and -0.1 is not at the same x and
    // z. A shape centred there could not give both answers.
    EXPECT_TRUE(cylinder->Holds(Vector4{1.0f, 3.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(cylinder->Holds(Vector4{1.0f, -0.1f, 1.0f, 1.0f}));
    // The box is centred at x 10 and reaches 2 to either side, so 11.9 is in and 12.1 is out.
    EXPECT_TRUE(box->Holds(Vector4{11.9f, 1.9f, 2.9f, 1.0f}));
    EXPECT_FALSE(box->Holds(Vector4{12.1f, 1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(sphere->Holds(Vector4{0.0f, -1.9f, 0.0f, 1.0f}));
    // Each coordinate is within the radius of 2, but the distance is about 2.12, so a test by
    // single axes would wrongly hold this point.
    EXPECT_FALSE(sphere->Holds(Vector4{1.5f, -1.5f, 0.0f, 1.0f}));
}

TEST_F(ProximityTest, InsideAZoneTheEnvironmentTakesItsPresetAndLeavingPutsTheDefaultBack)
{
    MissionSpec spec;
    spec.m_id = 53;
    spec.m_actors = {
        MissionRecordSpec{121, 0, 0, 0, {MatrixProperty(0, 0, 0), ShapeProperty(3, 2, 0, 0), Enum("Type", 0)}},
        MissionRecordSpec{
            121,
            0,
            0,
            1,
            {MatrixProperty(0, 0, 0), ShapeProperty(3, 2, 0, 0), Enum("Type", 5), Scalar("Depth", 0.25f)}},
    };
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const noPreset = static_cast<DepthPrimitiveInstance*>(mission->Actors().GetInstance(0));
    auto* const zone = static_cast<DepthPrimitiveInstance*>(mission->Actors().GetInstance(1));
    SoundEnvironment environment;
    // Taken before a zone has spoken, so that the whole setting can be compared and not just its
    // preset.
    const SoundEnvironment::Setting before = environment.GetRequested();
    const Vector4 inside{0.5f, 0.0f, 0.0f, 1.0f};
    const Vector4 outside{5.0f, 0.0f, 0.0f, 1.0f};
    // The zone still notes that the player is inside; having no preset just keeps it from touching
    // the environment.
    noPreset->HearPlayerAt(inside, environment);
    EXPECT_TRUE(noPreset->IsInside());
    EXPECT_EQ(environment.GetRequested(), before) << "type 0 sets no preset";
    zone->HearPlayerAt(inside, environment);
    EXPECT_EQ(environment.GetRequested().m_preset, 4);
    // "Depth" of the record ends up as the first value of the requested setting.
    EXPECT_FLOAT_EQ(environment.GetRequested().m_values[0], 0.25f);
    // A zone learns that the player has left from the next position it is given, so the reset
    // happens inside this call.
    zone->HearPlayerAt(outside, environment);
    EXPECT_FALSE(zone->IsInside());
    EXPECT_EQ(environment.GetRequested(), environment.GetDefault()) << "leaving resets";
}
