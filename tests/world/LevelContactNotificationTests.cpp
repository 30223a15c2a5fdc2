// The level's contact notification: who hears a contact (the police once or twice), when the camera
// shakes and by how much, and when sparks fly.
#include "core/registry/ServiceTable.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "sound/ImpactSounds.h"
#include "world/LevelContactNotification.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/seams/VehicleAudioSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The owner type of both test bodies. ContactNoteEntity casts to it unchecked, so a body with
// another kind of owner must not be handed to these tests.
class ContactNoteOwner final : public PhysicsBodyOwner
{
public:
    virtual ~ContactNoteOwner() = default;
    ContactListener* GetContactListener() override { return nullptr; }
    void* m_entity = nullptr;
};

// Stands in for the game's way from a body to its entity. Body and owner must not be null; a null
// entity is a valid answer and means an owner without one.
void* ContactNoteEntity(PhysicsBody* body)
{
    return static_cast<ContactNoteOwner*>(body->GetOwner())->m_entity;
}

// The queries are plain functions without a context argument, so what they answer has to live at
// namespace scope. The fixture resets it for each test.
ContactPlayerView s_contactNotePlayer;
bool ContactNotePlayer(ContactPlayerView& out)
{
    out = s_contactNotePlayer;
    return true;
}

// Counts notifications that reached the sound player; the record itself is ignored.
int s_contactNoteSounds = 0;
void ContactNoteSound(const ImpactRecord&)
{
    ++s_contactNoteSounds;
}

// Keeps the reports in call order, so a test can tell that A was named first and B second. The
// impulse is dropped, since no test looks at it.
class ContactNotePolice : public PoliceResponse
{
public:
    void ReportEntityContact(void* entity, void* other, const Vector4&) override { m_entityContacts.push_back({entity, other}); }
    void ReportStaticContact(void* entity, const Vector4&) override { m_staticContacts.push_back(entity); }
    std::vector<std::pair<void*, void*>> m_entityContacts;
    std::vector<void*> m_staticContacts;
};

// Records the shakes asked for instead of moving anything. An override mode of 0 means that no
// override is active.
class ContactNoteCamera : public Camera
{
public:
    int32_t GetOverrideMode() const override { return m_override; }
    void StartImpactShake(int32_t kind, float amount, float duration, float falloff) override
    {
        m_shakes.push_back({kind, amount, duration, falloff});
    }
    int32_t m_override = 0;
    std::vector<ImpactShake> m_shakes;
};

class ContactNoteMissions : public MissionSystem
{
public:
    float GetTimeFactor() const override { return m_factor; }
    float m_factor = 1.0f;
};

// Copies direction and strength out of the contact during the call, as the reference need not
// outlive it.
class ContactNoteSparks : public SparksEffect
{
public:
    void StartFromContact(SparksContact& contact) override
    {
        ++m_starts;
        m_direction = contact.m_direction;
        m_amount = contact.m_strength;
    }
    int m_starts = 0;
    Vector4 m_direction{};
    float m_amount = 0.0f;
};

// Hands out the same effect on each request, so m_starts adds up all starts within one test.
class ContactNoteEffects : public VisualEffectsManager
{
public:
    SparksEffect* AcquireSparksEffect() override { return &m_sparks; }
    ContactNoteSparks m_sparks;
};

// Set by the factory and valid between CreateCamera and DestroyCamera. It gives the tests access
// to the recording members and does not own the camera.
ContactNoteCamera* s_contactNoteCamera = nullptr;
Camera* MakeContactNoteCamera()
{
    s_contactNoteCamera = new ContactNoteCamera;
    return s_contactNoteCamera;
}

class ContactNoteFixture : public ::testing::Test
{
protected:
    ContactNoteFixture()
    {
        // Zeroing has to come first: it would wipe the kinds, transforms and owners set below.
        std::memset(static_cast<void*>(&m_bodyA), 0, sizeof(m_bodyA));
        std::memset(static_cast<void*>(&m_bodyB), 0, sizeof(m_bodyB));
        std::memset(static_cast<void*>(&m_contact), 0, sizeof(m_contact));
        m_bodyA.m_kind = EBodyKind_Dynamic;
        m_bodyB.m_kind = EBodyKind_Dynamic;
        m_bodyA.m_transform = Matrix44::Identity();
        m_bodyB.m_transform = Matrix44::Identity();
        // The contact frame equals the world axes, so its third row, the normal, is +z. The
        // expected spark direction of -z rests on this.
        m_contact.m_toWorld[0] = {1.0f, 0.0f, 0.0f, 0.0f};
        m_contact.m_toWorld[1] = {0.0f, 1.0f, 0.0f, 0.0f};
        m_contact.m_toWorld[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        // The entities are addresses of two ints. They serve as identities to compare and are not
        // looked into.
        m_ownerA.m_entity = &m_entityA;
        m_ownerB.m_entity = &m_entityB;
        m_bodyA.m_owner = &m_ownerA;
        m_bodyB.m_owner = &m_ownerB;
        SetContactEntityQuery(&ContactNoteEntity);
        SetContactPlayerQuery(&ContactNotePlayer);
        SetImpactSoundPlayer(&ContactNoteSound);
        // Counter and player view are static and would carry over from the test before. By default
        // the player is alive and sits in A's entity with crash effects on, the state in which a
        // hard contact shakes the camera.
        s_contactNoteSounds = 0;
        s_contactNotePlayer = ContactPlayerView{};
        s_contactNotePlayer.m_alive = true;
        s_contactNotePlayer.m_vehicleEntity = &m_entityA;
        s_contactNotePlayer.m_crashEffects = true;
        // The factory must be in place before CreateCamera, since it is what makes the recording
        // camera and sets s_contactNoteCamera.
        SetCameraFactory(&MakeContactNoteCamera);
        CreateCamera();
        ServiceTable[EWorldService_PoliceResponse] = &m_police;
        ServiceTable[EWorldService_MissionSystem] = &m_missions;
        ServiceTable[EWorldService_VisualEffectsManager] = &m_effects;
    }

    // The services are members of the fixture, so the global table must let go of them before they
    // are destroyed.
    ~ContactNoteFixture() override
    {
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        ServiceTable[EWorldService_MissionSystem] = nullptr;
        ServiceTable[EWorldService_VisualEffectsManager] = nullptr;
        // The camera goes first, then the pointer to it, which would otherwise dangle into the
        // next test.
        DestroyCamera();
        s_contactNoteCamera = nullptr;
        SetCameraFactory(nullptr);
        SetContactEntityQuery(nullptr);
        SetContactPlayerQuery(nullptr);
        SetImpactSoundPlayer(nullptr);
    }

    PhysicsBody m_bodyA;
    PhysicsBody m_bodyB;
    ContactReport m_contact;
    ContactNoteOwner m_ownerA;
    ContactNoteOwner m_ownerB;
    int m_entityA = 0;
    int m_entityB = 0;
    ContactNotePolice m_police;
    ContactNoteMissions m_missions;
    ContactNoteEffects m_effects;
};

TEST_F(ContactNoteFixture, ThePoliceHearAStaticContactOnceAndTwoEntitiesTwice)
{
    // No second body means a static contact: one report, naming A's entity.
    LevelContactNotification(&m_bodyA, nullptr, m_contact, {100.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_police.m_staticContacts, (std::vector<void*>{&m_entityA}));
    EXPECT_TRUE(m_police.m_entityContacts.empty());
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, {100.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_EQ(m_police.m_entityContacts.size(), 2u);
    EXPECT_EQ(m_police.m_entityContacts[0].first, &m_entityA);
    EXPECT_EQ(m_police.m_entityContacts[1].first, &m_entityB);
    // B with an owner but no entity: A's report stops the police there.
    m_ownerB.m_entity = nullptr;
    // Neither list grows: a B that has an owner but no entity is treated neither as an entity nor
    // as static ground.
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, {100.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_police.m_staticContacts.size(), 1u);
    EXPECT_EQ(m_police.m_entityContacts.size(), 2u);
    // One sound for each of the three notifications, including the one the police did not hear.
    EXPECT_EQ(s_contactNoteSounds, 3);
}

TEST_F(ContactNoteFixture, NoShakeUnderACameraOverrideOrSlowedTime)
{
    // Large enough for a crash shake; the same impulse is used throughout, so the differences come
    // from the conditions alone.
    const Vector4 hard{30000.0f, 0.0f, 0.0f, 0.0f};
    s_contactNoteCamera->m_override = 1;
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, hard);
    // The override is lifted before time is slowed, so the second notification is held back by the
    // time factor and by nothing else.
    s_contactNoteCamera->m_override = 0;
    m_missions.m_factor = 0.5f;
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, hard);
    EXPECT_TRUE(s_contactNoteCamera->m_shakes.empty());
    m_missions.m_factor = 1.0f;
    // The same contact now shakes, which shows that the two silences before came from the override
    // and the slowed time.
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, hard);
    EXPECT_EQ(s_contactNoteCamera->m_shakes.size(), 1u);
    // Not the player's vehicle: no shake.
    s_contactNotePlayer.m_vehicleEntity = &m_police;
    // The police object's address merely serves as a pointer that equals neither entity. The count
    // stays at the 1 from before.
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, hard);
    EXPECT_EQ(s_contactNoteCamera->m_shakes.size(), 1u);
}

TEST_F(ContactNoteFixture, ShakeGrowsWithTheSideSpeedBetweenItsBounds)
{
    // Exactly on the lower bound the light kind 0 still applies.
    const ImpactShake low = CrashShake(22.3f);
    EXPECT_EQ(low.m_kind, 0);
    EXPECT_FLOAT_EQ(low.m_amount, 0.3f);
    EXPECT_FLOAT_EQ(low.m_duration, 0.5f);
    const ImpactShake high = CrashShake(62.58f);
    EXPECT_EQ(high.m_kind, 1);
    EXPECT_NEAR(high.m_amount, 0.5f, 1e-6f);
    EXPECT_NEAR(high.m_duration, 4.0f, 1e-5f);
    // Past the upper bound the amount stays at 0.5 and does not grow on.
    const ImpactShake beyond = CrashShake(100.0f);
    EXPECT_NEAR(beyond.m_amount, 0.5f, 1e-6f);
    // A hundredth above the lower bound the kind is already 1 while the amount is still close to
    // 0.3, so the change of kind brings no jump in strength.
    const ImpactShake justAbove = CrashShake(22.31f);
    EXPECT_EQ(justAbove.m_kind, 1);
    EXPECT_NEAR(justAbove.m_amount, 0.3f, 1e-3f);

    // Through the notification: the side velocity of 62.58 gives the full shake; a small impulse
    // with the vehicle moving gives the light one.
    m_contact.m_a.m_velocity = {62.58f, 0.0f, 0.0f, 0.0f};
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, {30000.0f, 0.0f, 0.0f, 0.0f});
    s_contactNotePlayer.m_vehicleSpeed = 5.0f;
    // The contact still carries the side velocity of 62.58, yet the result is the light shake of
    // 0.01: the small impulse keeps it from counting as a crash.
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, {200.0f, 0.0f, 0.0f, 0.0f});
    // This vehicle model gets no light shake. The third notification otherwise repeats the second,
    // and the count stays at 2.
    s_contactNotePlayer.m_vehicleModel = 52;
    LevelContactNotification(&m_bodyA, &m_bodyB, m_contact, {200.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_EQ(s_contactNoteCamera->m_shakes.size(), 2u);
    EXPECT_EQ(s_contactNoteCamera->m_shakes[0].m_kind, 1);
    EXPECT_NEAR(s_contactNoteCamera->m_shakes[0].m_duration, 4.0f, 1e-5f);
    EXPECT_EQ(s_contactNoteCamera->m_shakes[1].m_kind, 0);
    EXPECT_FLOAT_EQ(s_contactNoteCamera->m_shakes[1].m_amount, 0.01f);
}

// One contact and the number of spark starts it must give. m_name becomes part of the test's name,
// so it must be unique and made of letters, digits and underscores.
struct ContactSparksCase
{
    const char* m_name;
    int32_t m_materialA;
    int32_t m_materialB;
    bool m_bodyA;
    bool m_dynamicA;
    float m_slide;
    int m_starts;
};

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from
// Test and a second Test base would be ambiguous.
class ContactSparksTest : public ContactNoteFixture, public ::testing::WithParamInterface<ContactSparksCase>
{
};

TEST_P(ContactSparksTest, SparksFlyOnlyOffHardSparkMaterialContacts)
{
    const ContactSparksCase& c = GetParam();
    m_contact.m_a.m_surface = c.m_materialA;
    m_contact.m_b.m_surface = c.m_materialB;
    // The slide runs along x, at right angles to the contact normal on z.
    m_contact.m_relativeVelocity = {c.m_slide, 0.0f, 0.0f, 0.0f};
    m_bodyA.m_kind = c.m_dynamicA ? EBodyKind_Dynamic : EBodyKind_Static;
    LevelContactNotification(c.m_bodyA ? &m_bodyA : nullptr, &m_bodyB, m_contact, {10.0f, 0.0f, 0.0f, 0.0f});
    // Each case has a fixture of its own, so the count starts from 0.
    EXPECT_EQ(m_effects.m_sparks.m_starts, c.m_starts);
    if (c.m_starts > 0)
    {
        // Body A at rest: the direction is the contact normal's, reversed.
        EXPECT_NEAR(m_effects.m_sparks.m_direction.z, -1.0f, 1e-6f);
        // With A at rest the strength is exactly 0, so no tolerance is given.
        EXPECT_EQ(m_effects.m_sparks.m_amount, 0.0f);
    }
}

// A slide of 5.0 sparks and 4.9 does not, which brackets the threshold. One spark material on
// either side is enough, but a no-impact material on the other side overrules it even at a slide
// of 50, ten times the threshold.
const ContactSparksCase kContactSparksCases[] = {
    {"SparkMaterial", 9, 0, true, true, 5.0f, 1},
    {"SparkMaterialOnB", 0, 50, true, true, 5.0f, 1},
    {"NoSparkMaterial", 0, 1, true, true, 5.0f, 0},
    {"NoImpactMaterialWins", 9, 2, true, true, 50.0f, 0},
    {"TooSoft", 9, 0, true, true, 4.9f, 0},
    {"NoBodyA", 9, 0, false, true, 5.0f, 0},
    {"StaticBodyA", 9, 0, true, false, 5.0f, 0},
};

INSTANTIATE_TEST_SUITE_P(Materials, ContactSparksTest, ::testing::ValuesIn(kContactSparksCases),
                         [](const ::testing::TestParamInfo<ContactSparksCase>& sparksInfo) {
                             return std::string(sparksInfo.param.m_name);
                         });

TEST(ContactSparksDirection, FollowsBodyAWhenItMoves)
{
    const Vector4 d = SparksDirection({0.0f, 0.0f, 1.0f, 0.0f}, {10.0f, 0.0f, 0.0f, 0.0f});
    // -0.2 n + (0.8 / (0.1 x 10)) x (10, 0, 0) = (8, 0, -0.2), normalised.
    EXPECT_NEAR(d.x, 8.0f / std::sqrt(64.04f), 1e-5f);
    // 64.04 is 8 squared plus 0.2 squared, the squared length of the vector before it is
    // normalised.
    EXPECT_NEAR(d.z, -0.2f / std::sqrt(64.04f), 1e-5f);
}

TEST(ContactMaterials, SetsHoldTheirMaterials)
{
    // The material is streamed into the message, since a failure inside the loop would not show
    // which one it was.
    for (int32_t m : {2, 3, 4, 6, 10, 12, 15, 17, 18, 27, 28, 29, 42, 46, 48, 51, 54})
        EXPECT_TRUE(IsNoImpactEffectMaterial(m)) << m;
    for (int32_t m : {9, 11, 14, 22, 23, 26, 47, 50})
        EXPECT_TRUE(IsSparkMaterial(m)) << m;
    // 9 and 2 are the pair that the NoImpactMaterialWins case sets against each other, so each
    // must belong to one set and not to the other.
    EXPECT_FALSE(IsNoImpactEffectMaterial(9));
    EXPECT_FALSE(IsSparkMaterial(2));
}
} // namespace
