// Effect emitters and camera points made from mission records: the effects they start, follow and
// stop, the blasts of the explosion key, and the camera modes of their three forms.
#include "control/camera/modes/CameraMode.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/EffectEmitterInstance.h"
#include "missions/entities/LookAtPointInstance.h"
#include "missions/entities/PrimitiveInstances.h"
#include "missions/entities/VolumeEntity.h"
#include "missions/system/EntityUpdateLists.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <vector>

namespace effect_camera_tests
{
constexpr uint8_t kEffectActor = 8;
constexpr uint8_t kLookAtActor = 9;
constexpr uint8_t kAttachedPrimitiveActor = 4;
constexpr uint32_t kSmokeKey = 0x1234;

class RecordingEffects final : public ParticleEffectLibrary
{
public:
    ParticleEffectHandle StartOneShotEffect(uint32_t effectId, const Matrix44& at) override
    {
        m_started.push_back({effectId, at});
        // The address of m_instance only makes the handle non-null, so that the emitter takes the
        // effect as running; nothing here reads through it.
        return ParticleEffectHandle{reinterpret_cast<ParticleEffectInstance*>(&m_instance), 1};
    }
    bool SetEffectTransform(const ParticleEffectHandle& /*handle*/, const Matrix44& at) override
    {
        m_moves.push_back(at);
        return true;
    }
    // The handle comes by reference but is left as it is, so an emitter whose handle is null after
    // a stop has cleared it itself.
    bool StopEffect(ParticleEffectHandle& /*handle*/) override
    {
        ++m_stops;
        return true;
    }
    std::vector<std::pair<uint32_t, Matrix44>> m_started;
    std::vector<Matrix44> m_moves;
    int32_t m_stops = 0;
    int32_t m_instance = 0;
};

class RecordingFire final : public WeaponFire
{
public:
    // Strength, radius and the other fixed arguments are checked on each call, so only the centre,
    // which differs with the record, is kept.
    void Explode(const Vector4& centre, float strength, float radius, uint32_t unused, uint32_t setting,
                 const void* excluded) override
    {
        EXPECT_FLOAT_EQ(strength, 2.0f);
        EXPECT_FLOAT_EQ(radius, 8.5f);
        EXPECT_EQ(unused, 6u);
        EXPECT_EQ(setting, 2u);
        EXPECT_EQ(excluded, nullptr);
        m_blasts.push_back(centre);
    }
    std::vector<Vector4> m_blasts;
};

MissionPropertySpec EffectType(uint32_t key)
{
    return Property("Effect Type", EPropertyType_Word28, ValueBytes(key));
}

MissionPropertySpec Reference(const char* name, int32_t actor)
{
    // The value is an index into the mission's actor list; Carrier passes -1 to ride on nothing.
    return Property(name, EPropertyType_ActorReference, ValueBytes(actor));
}

/// A volume at (10, 0, 20) that the other records may ride on.
MissionRecordSpec Carrier()
{
    return MissionRecordSpec{
        kAttachedPrimitiveActor,
        0,
        0,
        0,
        {Reference("Attach To", -1), ShapeProperty(1.0f, 2.0f, 0.0f, 2.0f), MatrixProperty(10.0f, 0.0f, 20.0f)}};
}

class EffectAndCameraTest : public EntityMissionTest
{
protected:
    void SetUp() override
    {
        // The base creates the mission system that holds the pools, so it runs before the camera
        // mode pool is reserved.
        EntityMissionTest::SetUp();
        ServiceTable[EWorldService_ParticleEffectLibrary] = static_cast<ParticleEffectLibrary*>(&m_effects);
        ServiceTable[EWorldService_WeaponFire] = static_cast<WeaponFire*>(&m_fire);
        ObjectPool::Reserve(kCameraModePool, kCameraModePoolSize);
    }
    void TearDown() override
    {
        // Deletes the system and its entities first, while the recorders are still in the table
        // and the camera mode pool still exists for what they give back.
        EntityMissionTest::TearDown();
        ServiceTable[EWorldService_ParticleEffectLibrary] = nullptr;
        ServiceTable[EWorldService_WeaponFire] = nullptr;
        ObjectPool::Release(kCameraModePool);
    }
    template <typename Class>
    Class* Instance(MissionInstance& mission, int32_t index)
    {
        // Null for an empty entry as well as for an instance of another class, so one assert
        // covers both.
        return dynamic_cast<Class*>(mission.Actors().GetInstance(index));
    }
    static EntityUpdateLists& Lists() { return *GetService<EntityUpdateLists>(EWorldService_EntityUpdateLists); }

    RecordingEffects m_effects;
    RecordingFire m_fire;
};

TEST_F(EffectAndCameraTest, TheExplosionKeySetsOffABlastOnEveryActivate)
{
    MissionSpec spec;
    spec.m_id = 61;
    spec.m_actors = {MissionRecordSpec{
        kEffectActor, 0, 0, 0, {EffectType(EffectEmitterInstance::kExplosionKey), MatrixProperty(3.0f, 1.0f, 4.0f)}}};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const emitter = Instance<EffectEmitterInstance>(*mission, 0);
    ASSERT_NE(emitter, nullptr);
    // Drops whatever the mission's own activation may have recorded, so that the count of 3 comes
    // from the loop alone.
    m_fire.m_blasts.clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(emitter->Activate());
    ASSERT_EQ(m_fire.m_blasts.size(), 3u);
    EXPECT_FLOAT_EQ(m_fire.m_blasts[2].x, 3.0f);
    EXPECT_FLOAT_EQ(m_fire.m_blasts[2].z, 4.0f);
    // The emitter never counts as active after a blast, which is what lets each further Activate
    // set off another.
    EXPECT_FALSE(emitter->IsActive());
    EXPECT_TRUE(m_effects.m_started.empty()) << "no particle effect for the explosion key";
}

TEST_F(EffectAndCameraTest, AnAttachedEffectFollowsItsCarrierEachStepUntilDeactivated)
{
    MissionSpec spec;
    spec.m_id = 62;
    // The carrier has to be the first record, because the emitter's "Attach To" names index 0.
    spec.m_actors = {Carrier(), MissionRecordSpec{kEffectActor,
                                                  0,
                                                  0,
                                                  0,
                                                  {EffectType(kSmokeKey), MatrixProperty(1.0f, 0.5f, 2.0f),
                                                   Reference("Attach To", 0)}}};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    auto* const carrier = Instance<AttachedPrimitiveInstance>(*mission, 0);
    auto* const emitter = Instance<EffectEmitterInstance>(*mission, 1);
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(emitter, nullptr);
    ASSERT_TRUE(emitter->Activate());
    ASSERT_EQ(m_effects.m_started.size(), 1u);
    EXPECT_EQ(m_effects.m_started[0].first, kSmokeKey);
    // The stored offset's x and z are mirrored.
    EXPECT_NEAR(m_effects.m_started[0].second.m_rows[3].x, 9.0f, 1e-4f);
    // With the carrier at (10, 0, 20) and the offset (1, 0.5, 2), x is 10 - 1 = 9 and z is 20 - 2
    // = 18.
    EXPECT_NEAR(m_effects.m_started[0].second.m_rows[3].z, 18.0f, 1e-4f);
    // A repeated Activate still answers true, so the caller can't tell it from a start; only the
    // unchanged list shows that no second effect was made.
    EXPECT_TRUE(emitter->Activate()) << "nothing more while it runs";
    EXPECT_EQ(m_effects.m_started.size(), 1u);

    // The carrier moves 5 m north: the next step puts the effect there.
    Matrix44 moved = Matrix44::Identity();
    moved.m_rows[3] = Vector4{10.0f, 0.0f, 25.0f, 1.0f};
    // Creating the volume anew at another matrix moves the carrier without telling the emitter,
    // which has to read the new place in its own update.
    carrier->GetVolume()->Create(moved, 2.0f, 2.0f, 0.0f, 0.0f, 1, nullptr);
    Lists().UpdateAll();
    ASSERT_EQ(m_effects.m_moves.size(), 1u);
    EXPECT_NEAR(m_effects.m_moves[0].m_rows[3].x, 9.0f, 1e-4f);
    // The offset is applied to the carrier's present place: 25 - 2 = 23, with x still 9.
    EXPECT_NEAR(m_effects.m_moves[0].m_rows[3].z, 23.0f, 1e-4f);

    emitter->Deactivate();
    EXPECT_EQ(m_effects.m_stops, 1);
    EXPECT_TRUE(emitter->GetEffect().IsNull());
    // A stopped emitter that still updated would add a second move here.
    Lists().UpdateAll();
    EXPECT_EQ(m_effects.m_moves.size(), 1u) << "a stopped effect follows no more";
    ASSERT_TRUE(emitter->Activate());
    EXPECT_NEAR(m_effects.m_started[1].second.m_rows[3].x, 9.0f, 1e-4f) << "started again at the same offset";
    // The mirroring must not be done again on a restart: a second one would give x 10 + 1 = 11 and
    // z 25 + 2 = 27.
    EXPECT_NEAR(m_effects.m_started[1].second.m_rows[3].z, 23.0f, 1e-4f);
}

TEST_F(EffectAndCameraTest, CameraPointsMakeTheModeOfTheirFormAndOnlyDeleteWhatTheyMade)
{
    MissionSpec spec;
    spec.m_id = 63;
    // After the carrier come the three forms: "Attach To" gives an attached camera, neither
    // reference a fixed one, and "Look At" a tracking one. The types array below lists them in
    // this order.
    spec.m_actors = {
        Carrier(),
        MissionRecordSpec{kLookAtActor, 0, 0, 0, {MatrixProperty(0.0f, 2.0f, -3.0f), Reference("Attach To", 0)}},
        MissionRecordSpec{kLookAtActor, 0, 0, 0, {MatrixProperty(5.0f, 2.0f, 5.0f)}},
        MissionRecordSpec{kLookAtActor, 0, 0, 0, {MatrixProperty(5.0f, 2.0f, 5.0f), Reference("Look At", 0)}},
    };
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    const int32_t types[] = {ECameraModeType_Attached, ECameraModeType_Fixed, ECameraModeType_Tracking};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Index 0 is the carrier, so form i is record i + 1.
        auto* const point = Instance<LookAtPointInstance>(*mission, i + 1);
        ASSERT_NE(point, nullptr);
        // Deactivating before any Activate must find no mode to delete.
        point->Deactivate();
        EXPECT_EQ(point->GetCameraMode(), nullptr) << "never activated: nothing made, nothing deleted";
        ASSERT_TRUE(point->Activate());
        EXPECT_EQ(point->GetCameraModeType(), types[i]);
        EXPECT_NE(point->GetCameraMode(), nullptr) << "form " << i;
        // Each point gives its mode back before the next is activated, so the forms never hold
        // modes at the same time.
        point->Deactivate();
        EXPECT_EQ(point->GetCameraMode(), nullptr);
    }
}
} // namespace effect_camera_tests
