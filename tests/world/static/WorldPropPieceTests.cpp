// Hits on the pieces the instance lists hold, the blast of a model that goes off as it breaks, the
// weight of a vehicle's push, and the effects a prop carries.
#include "tests/world/static/WorldPropsTestSupport.h"

namespace
{
// The table number fills the upper half of each id and the model's own number the lower half. The
// linked effects further down find their models by that lower number.
constexpr uint32_t kPropsLoosePostModel = kPropsTable << 16 | 11;
constexpr uint32_t kPropsCrateModel = kPropsTable << 16 | 12;
constexpr uint32_t kPropsBlastingCrateModel = kPropsTable << 16 | 13;
constexpr uint32_t kPropsBendingSignModel = kPropsTable << 16 | 14;

/// A post knocked loose; two crates knocked loose by a weak hit and shattered into two shapeless
/// pieces by a strong one, the second blasting as it breaks; a sign that bends about its foot.
std::vector<uint8_t> MakeWorldInstanceTable()
{
    PropTableWriter writer(kPropsTable);
    writer.AddMass(PropTableMass{});
    PropTableModel post;
    post.m_modelId = kPropsLoosePostModel;
    post.m_shape = 0;
    writer.AddModel(post);
    for (const uint32_t id : {kPropsCrateModel, kPropsBlastingCrateModel})
    {
        PropTableModel crate;
        crate.m_modelId = id;
        crate.m_shape = 0;
        crate.m_breakMode = EPropBreakMode_ShatterAboveBendLimit;
        crate.m_physicsFlags =
            uint8_t(EPropPhysicsFlag_Hittable | (id == kPropsBlastingCrateModel ? EPropPhysicsFlag_BlastOnBreak : 0));
        // The parts are numbered 20 and 21, and no model is added under those ids. Having no
        // shape, they fly off as debris and take no body from the world.
        for (uint32_t piece = 0; piece < 2; ++piece)
        {
            PropTablePiece part;
            part.m_modelId = kPropsTable << 16 | (20 + piece);
            crate.m_pieces.push_back(part);
        }
        writer.AddModel(crate);
    }
    PropTableModel sign;
    sign.m_modelId = kPropsBendingSignModel;
    sign.m_shape = 0;
    sign.m_knockMode = EPropKnockMode_Bend;
    sign.m_hasJoint = true;
    // The box reaches 1 either way from its centre, so the pivot is at its foot. Turning about x
    // bends the sign along z, the direction in which Impact pushes.
    sign.m_pivot = {0.0f, -1.0f, 0.0f, 1.0f};
    sign.m_axis = {1.0f, 0.0f, 0.0f, 0.0f};
    writer.AddModel(sign);
    return writer.Write();
}

// The centres pile up, so their number is the number of explosions, while the other fields keep
// the last call's values.
class RecordingWeaponFire final : public WeaponFire
{
public:
    void Explode(const Vector4& centre, float strength, float radius, uint32_t unused, uint32_t setting,
                 const void* spared) override
    {
        m_centres.push_back(centre);
        m_strength = strength;
        m_radius = radius;
        m_unused = unused;
        m_setting = setting;
        m_spared = spared;
    }
    std::vector<Vector4> m_centres;
    float m_strength = 0.0f;
    float m_radius = 0.0f;
    uint32_t m_unused = 0;
    uint32_t m_setting = 0;
    // Starts as an address no caller would pass, so a null found later was really written by
    // Explode and is not just the initial value.
    const void* m_spared = this;
};

/// Props whose pieces go to the real instance lists, in a real physics world, with a weapon fire
/// that records explosions.
class PropsPieceFixture : public ::testing::Test, protected PropsPhysicsWorld
{
protected:
    PropsPieceFixture() : PropsPhysicsWorld(MakeWorldInstanceTable()) {}
    // The slots are emptied before the lists, the weapon fire and the props they point at are
    // destroyed.
    ~PropsPieceFixture() override
    {
        ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
        ServiceTable[EWorldService_WeaponFire] = nullptr;
        ServiceTable[EWorldService_WorldProps] = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        // A fatal failure inside a helper only leaves that helper. The wrapper passes it on, so
        // that SetUp doesn't carry on with no shape registered.
        ASSERT_NO_FATAL_FAILURE(RegisterPropsBox(*m_world.Get(), {0.2f, 1.0f, 0.2f, 0.0f}, m_blobStorage));
        m_lists.SetPhysicsWorld(m_world.Get());
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        ServiceTable[EWorldService_WeaponFire] = &m_weapons;
        m_props.SetPhysicsWorld(m_world.Get());
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
        m_props.SetHitListener(&m_listener, 5);
    }

    PropHandle SpawnAt(uint32_t model, const Vector4& at)
    {
        PropSpawnParams params;
        params.Init();
        params.m_modelId = model;
        params.m_matrix.m_rows[3] = at;
        return m_props.CreateProp(params);
    }

    // The impulse is the same for each hit, 4 along z, and only the strength varies. Checks on the
    // push therefore look at the velocity's z.
    static PropImpact Impact(float strength)
    {
        PropImpact impact;
        impact.Init();
        impact.m_strength = strength;
        impact.m_impulse = {0.0f, 0.0f, 4.0f, 0.0f};
        return impact;
    }

    /// The model made a prop at (5, 1, 3) and hit into a piece of the instance lists.
    WorldInstance* MakePiece(uint32_t model, float strength)
    {
        const PropHandle prop = SpawnAt(model, {5.0f, 1.0f, 3.0f, 1.0f});
        if (prop.IsNull())
            return nullptr;
        m_props.OnHit({PropHitTarget::EKind_Prop, prop.m_prop, prop.m_serial}, Impact(strength));
        // Null unless the hit left exactly one piece, so callers test the result before using it.
        // The pointer reaches into the list and is good only while the entry stays there.
        return m_lists.GetPieces().Count() == 1 ? &m_lists.GetPieces().Head()->m_value : nullptr;
    }

    WorldInstanceLists m_lists;
    RecordingWeaponFire m_weapons;
    RecordingHitListener m_listener;
    WorldProps m_props;
};

// The cases fill this by position, so a field added in the middle shifts the meaning of the values
// after it.
struct PieceHitCase
{
    const char* m_name;
    uint32_t m_model;
    /// The hit that makes the piece, then the hit on the piece.
    float m_firstStrength;
    float m_secondStrength;
    uint32_t m_result;
    uint8_t m_continues;
    uint32_t m_pieces;
    uint32_t m_debris;
    size_t m_worldInstanceEvents;
    size_t m_explosions;
    /// The piece body's collision group after the hit (-1: no piece body to look at).
    int32_t m_group;
};

// GoogleTest finds this function by its argument's type and prints the name, where it would
// otherwise dump the bytes of the case.
void PrintTo(const PieceHitCase& c, std::ostream* out)
{
    *out << c.m_name;
}

class PropsPieceHitTest : public PropsPieceFixture, public ::testing::WithParamInterface<PieceHitCase>
{
};
} // namespace

TEST_P(PropsPieceHitTest, AHitOnAPieceOfTheInstanceListsIsDecidedAgain)
{
    const PieceHitCase& c = GetParam();
    WorldInstance* const piece = MakePiece(c.m_model, c.m_firstStrength);
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->m_body, nullptr);
    // The hit that made the piece was reported as well; clearing here leaves just the events of
    // the second hit to count.
    m_listener.m_events.clear();

    const PropImpact result = m_props.OnHit({PropHitTarget::EKind_WorldInstance, piece, 0}, Impact(c.m_secondStrength));
    EXPECT_EQ(result.m_result, c.m_result);
    EXPECT_EQ(result.m_continues, c.m_continues);
    EXPECT_EQ(m_lists.GetPieces().Count(), c.m_pieces);
    EXPECT_EQ(m_lists.GetDebris().Count(), c.m_debris);
    size_t worldInstanceEvents = 0;
    for (const WorldHitEvent& event : m_listener.m_events)
        worldInstanceEvents += event.m_kind == 1 ? 1 : 0;
    EXPECT_EQ(worldInstanceEvents, c.m_worldInstanceEvents);
    // The total equals the number of events of kind 1, so the hit reported nothing of any other
    // kind.
    EXPECT_EQ(m_listener.m_events.size(), c.m_worldInstanceEvents);
    EXPECT_EQ(m_weapons.m_centres.size(), c.m_explosions);
    if (c.m_group >= 0)
    {
        ASSERT_EQ(m_lists.GetPieces().Count(), 1u);
        // The entry is taken from the list again instead of through the earlier pointer, since the
        // test doesn't promise that a hit keeps the same entry.
        const WorldInstance& after = m_lists.GetPieces().Head()->m_value;
        ASSERT_NE(after.m_body, nullptr);
        EXPECT_EQ(after.m_body->GetCollisionGroup(), c.m_group);
        if (c.m_result == EPropHitResult_Moved)
        {
            EXPECT_GT(after.m_body->GetLinearVelocity().z, 1.0f) << "pushed along the impulse";
        }
    }
    // Every body the lists do not hold is gone.
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), int32_t(m_lists.GetPieces().Count()));
}

// A strength of 0.1 is too weak and lets the hit continue. At 0.5 the post is pushed again, and at
// 1.0 a crate breaks into two pieces of debris, its own entry gone. The sign is the odd one: a hit
// of 1.0 reports nothing and continues, and yet its body ends in the loose group. The names become
// part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropsPieceHitTest,
    ::testing::Values(PieceHitCase{"LoosePostKnockedAgain", kPropsLoosePostModel, 0.5f, 0.5f, EPropHitResult_Moved, 0,
                                   1, 0, 1, 0, WorldProps::kLooseGroup},
                      PieceHitCase{"WeakHitLeavesThePiece", kPropsLoosePostModel, 0.5f, 0.1f, EPropHitResult_Nothing, 1,
                                   1, 0, 0, 0, -1},
                      PieceHitCase{"LooseCrateShatters", kPropsCrateModel, 0.5f, 1.0f, EPropHitResult_Shattered, 0, 0,
                                   2, 1, 0, -1},
                      PieceHitCase{"LooseBlastingCrateGoesOff", kPropsBlastingCrateModel, 0.5f, 1.0f,
                                   EPropHitResult_Shattered, 0, 0, 2, 1, 1, -1},
                      PieceHitCase{"BentSignSetFreeByAStrongHit", kPropsBendingSignModel, 0.5f, 1.0f,
                                   EPropHitResult_Nothing, 1, 1, 0, 0, 0, WorldProps::kLooseGroup}),
    [](const ::testing::TestParamInfo<PieceHitCase>& param) { return std::string(param.param.m_name); });

TEST_F(PropsPieceFixture, AModelThatBlastsAsItBreaksSetsOffAnExplosionWhereItShatters)
{
    // ASSERT needs a function without a result and leaves just the lambda, which is why each call
    // below is wrapped. The differing x tells which crate an explosion belongs to.
    const auto shatter = [&](uint32_t model, float x) {
        const PropHandle crate = SpawnAt(model, {x, 1.0f, 3.0f, 1.0f});
        ASSERT_FALSE(crate.IsNull());
        const PropImpact result =
            m_props.OnHit({PropHitTarget::EKind_Prop, crate.m_prop, crate.m_serial}, Impact(1.0f));
        EXPECT_EQ(result.m_result, uint32_t(EPropHitResult_Shattered));
    };
    ASSERT_NO_FATAL_FAILURE(shatter(kPropsCrateModel, 5.0f));
    EXPECT_TRUE(m_weapons.m_centres.empty()) << "a plain crate only breaks";
    ASSERT_NO_FATAL_FAILURE(shatter(kPropsBlastingCrateModel, 9.0f));
    ASSERT_EQ(m_weapons.m_centres.size(), 1u);
    EXPECT_NEAR(m_weapons.m_centres[0].x, 9.0f, 1e-4f);
    EXPECT_NEAR(m_weapons.m_centres[0].z, 3.0f, 1e-4f);
    // The same strength, radius, word and setting that the tests of the instance lists expect from
    // a rocket.
    EXPECT_EQ(m_weapons.m_strength, 2.0f);
    EXPECT_EQ(m_weapons.m_radius, 8.5f);
    EXPECT_EQ(m_weapons.m_unused, 6u);
    EXPECT_EQ(m_weapons.m_setting, 2u);
    // Nobody is spared: the blast comes from the broken crate and passes no owner on.
    EXPECT_EQ(m_weapons.m_spared, nullptr);
}

namespace
{
// Stands for the vehicle behind a body: the test sets m_vehicle, and the contact decision can get
// the physics level through it. It takes no contact reports itself.
class PropsTestVehicleOwner final : public VehicleEntityOwner
{
public:
    VehicleBody* m_vehicle = nullptr;
    ContactListener* GetContactListener() override { return nullptr; }
    VehicleBody* GetVehicleBody() const override { return m_vehicle; }
};
} // namespace

// The decision is called directly with a contact made by hand, so the world is never stepped and
// the two bodies need not touch. The same push is tried at two physics levels, which leaves the
// level as the one difference.
TEST_F(PropsPieceFixture, AVehicleAtPhysicsLevelSixForcesItsHitOnAProp)
{
    ServiceTable[EWorldService_WorldProps] = &m_props;
    // A slow 100 kg push: far below the post's threshold of 0.3.
    PhysicsBody* pusher = nullptr;
    // The pusher borrows the box registered for the props, so no second shape has to be built.
    ASSERT_EQ(m_world->AddBody(m_world->m_broadphase->m_blobSlots.GetBlob(int32_t(kPropsTable))->GetShapeSet(0),
                               {5.0f, 1.0f, 1.0f, 1.0f}, Quaternion::Identity(), pusher),
              EPhysicsResult_Success);
    pusher->SetMass(100.0f);
    pusher->SetLinearVelocity({0.0f, 0.0f, 1.0f, 0.0f});
    LeastVehicleBody vehicle;
    PropsTestVehicleOwner owner;
    owner.m_vehicle = &vehicle;
    pusher->SetOwner(&owner);

    // Each call makes a fresh standing post, so the second push doesn't depend on what the first
    // one did. EXPECT is used because ASSERT can't leave a lambda that returns a value.
    const auto push = [&](int32_t level) {
        vehicle.m_physicsLevel = level;
        const PropHandle post = SpawnAt(kPropsLoosePostModel, {5.0f, 1.0f, 3.0f, 1.0f});
        EXPECT_FALSE(post.IsNull());
        ContactReport contact{};
        contact.m_toWorld[0] = {1.0f, 0.0f, 0.0f, 0.0f};
        contact.m_toWorld[1] = {0.0f, 1.0f, 0.0f, 0.0f};
        contact.m_toWorld[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        const int32_t answer = m_props.ContactDecision(pusher, post.m_prop->m_body, &contact);
        // At level 0 the post still stands and goes here. At level 6 it has already turned into a
        // piece, and the count of 1 checked below shows that this call leaves that piece alone.
        m_props.ReleaseProp(post, false);
        return answer;
    };
    EXPECT_EQ(push(0), EContactDecision_Respond) << "too weak";
    EXPECT_EQ(m_lists.GetPieces().Count(), 0u);
    EXPECT_EQ(push(6), EContactDecision_Ignore) << "forced: knocked loose, the contact dropped";
    EXPECT_EQ(m_lists.GetPieces().Count(), 1u);
    // The owner and the vehicle are locals that end with the test, while the body lives on in the
    // fixture's world, so the link is cut first.
    pusher->SetOwner(nullptr);
}

namespace
{
constexpr uint32_t kPropsLoopEffect = 0x00AB0001;
constexpr uint32_t kPropsHitEffect = 0x00AB0002;
constexpr uint32_t kPropsPieceEffect = 0x00AB0003;

/// A class-7 record naming the effect; with `looping` its flag bit 0 is set.
EntityRecordEntry LinkedEffectRecord(uint16_t number, uint32_t effectId, bool looping)
{
    EntityRecordEntry entry;
    entry.m_number = number;
    // The size follows from the class, and the zeros fill whatever the header and the two words
    // below don't write.
    entry.m_bytes.assign(PackedEntityRecord::GetSize(LinkedEffects::kEffectClass), 0);
    PackedEntityRecord record{};
    record.SetEntityClass(LinkedEffects::kEffectClass);
    record.SetFlag(LinkedEffects::kStartsWithObjectFlag, looping);
    std::memcpy(entry.m_bytes.data(), &record, sizeof(record));
    // The id is stored as two 16-bit words with the upper one first: 0x00AB0001 becomes 0x00AB,
    // 0x0001. Copying the 32-bit value whole would swap them on a little-endian machine.
    const uint16_t words[2] = {uint16_t(effectId >> 16), uint16_t(effectId & 0xFFFF)};
    std::memcpy(entry.m_bytes.data() + PackedEntityRecord::kHeaderBytes, words, sizeof(words));
    return entry;
}

class RecordingEffects final : public ParticleEffectLibrary
{
public:
    struct Start
    {
        uint32_t m_id;
        bool m_looping;
        Vector4 m_at;
    };
    ParticleEffectHandle StartLoopingEffect(uint32_t id, const Matrix44& at) override
    {
        m_starts.push_back({id, true, at.m_rows[3]});
        // The serial is the number of starts so far, counting both sorts of effect, so the first
        // effect is 1. The kills and moves are checked against these numbers. Clearing m_starts
        // begins the numbering again.
        return {Instance(), uint32_t(m_starts.size())};
    }
    ParticleEffectHandle StartOneShotEffect(uint32_t id, const Matrix44& at) override
    {
        m_starts.push_back({id, false, at.m_rows[3]});
        return {Instance(), uint32_t(m_starts.size())};
    }
    bool SetEffectTransform(const ParticleEffectHandle& handle, const Matrix44& at) override
    {
        m_moves.push_back({handle.m_serial, at.m_rows[3]});
        return true;
    }
    void KillEffect(ParticleEffectHandle& handle) override
    {
        m_kills.push_back(handle.m_serial);
        // The caller's handle is reset, so it no longer names the effect that has ended.
        handle = {};
    }
    std::vector<Start> m_starts;
    std::vector<std::pair<uint32_t, Vector4>> m_moves;
    std::vector<uint32_t> m_kills;

private:
    /// A handle only names an instance here; nothing reads through it.
    ParticleEffectInstance* Instance() { return reinterpret_cast<ParticleEffectInstance*>(&m_token); }
    // Lends its address to the handles, which makes them non-null without a real effect behind
    // them.
    char m_token = 0;
};

/// The props' table with its models' linked effects loaded into the active entity set: the post
/// carries a looping effect from its creation, the sign a one-shot effect at a hit, and the crates'
/// first piece a one-shot effect as it flies off.
class PropsLinkedEffectFixture : public PropsPieceFixture
{
protected:
    ~PropsLinkedEffectFixture() override
    {
        // The handler took its data from m_image, which is destroyed before m_asrd, so it has to
        // let go of the chunk first.
        if (m_handler != nullptr)
            m_handler->DetachChunk();
        ServiceTable[EWorldService_ActiveEntitySet] = nullptr;
        ServiceTable[EWorldService_ParticleEffectLibrary] = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PropsPieceFixture::SetUp());
        std::vector<uint8_t> idList;
        std::string error;
        ASSERT_TRUE(EntityRecordTreeWriter::WriteIdList(
            {LinkedEffectRecord(uint16_t(kPropsLoosePostModel & 0x3FF), kPropsLoopEffect, true),
             LinkedEffectRecord(uint16_t(kPropsBendingSignModel & 0x3FF), kPropsHitEffect, false),
             LinkedEffectRecord(20, kPropsPieceEffect, false)},
            uint16_t(kPropsTable), idList, error))
            << error;
        m_image.Add(LevelChunkKinds::kAsrd, 2, idList);
        ASSERT_TRUE(m_image.Attach());
        m_handler = static_cast<ChunkHandler*>(m_asrd.GetChunkInterface());
        ASSERT_NE(m_handler, nullptr);
        m_handler->AttachChunk(m_image.Archive(), 0);
        ASSERT_TRUE(m_handler->HasData());
        m_set.SetStaticSources(&m_asrd, nullptr);
        ServiceTable[EWorldService_ActiveEntitySet] = &m_set;
        ServiceTable[EWorldService_ParticleEffectLibrary] = &m_effects;
    }

    ChunkManager m_asrd{LevelChunkKinds::kAsrdRule, 5, 1};
    ChunkImage m_image;
    ChunkHandler* m_handler = nullptr;
    ActiveEntitySet m_set;
    RecordingEffects m_effects;
};
} // namespace

TEST_F(PropsLinkedEffectFixture, APropCarriesItsLoopingEffectsAndKillsThemWhenItGoes)
{
    const PropHandle post = SpawnAt(kPropsLoosePostModel, {5.0f, 1.0f, 3.0f, 1.0f});
    ASSERT_FALSE(post.IsNull());
    ASSERT_EQ(m_effects.m_starts.size(), 1u);
    EXPECT_EQ(m_effects.m_starts[0].m_id, kPropsLoopEffect);
    EXPECT_TRUE(m_effects.m_starts[0].m_looping);
    EXPECT_NEAR(m_effects.m_starts[0].m_at.x, 5.0f, 1e-4f);

    // The effect follows the prop's steps.
    Matrix44 moved = Matrix44::Identity();
    moved.m_rows[3] = {7.0f, 1.0f, 3.0f, 1.0f};
    // Sets the new place, and the Update that follows is what the effect's move is looked for
    // after. The viewer stands beside the prop, well inside the radius of 100.
    m_props.SetPropState(post, moved, {}, {});
    m_props.Update({7.0f, 0.0f, 3.0f, 1.0f}, 100.0f);
    ASSERT_FALSE(m_effects.m_moves.empty());
    EXPECT_EQ(m_effects.m_moves.back().first, 1u);
    EXPECT_NEAR(m_effects.m_moves.back().second.x, 7.0f, 1e-3f);

    m_props.ReleaseProp(post, false);
    ASSERT_EQ(m_effects.m_kills.size(), 1u);
    EXPECT_EQ(m_effects.m_kills[0], 1u);
    EXPECT_EQ(m_effects.m_starts.size(), 1u) << "a prop that goes starts nothing";
}

TEST_F(PropsLinkedEffectFixture, AHitStartsTheModelsOneShotEffectsAndAShatterItsPiecesOnes)
{
    struct Case
    {
        const char* m_name;
        uint32_t m_model;
        float m_strength;
        std::vector<uint32_t> m_oneShots;
    };
    const Case cases[] = {
        {"a weak hit starts nothing", kPropsBendingSignModel, 0.1f, {}},
        {"a bend starts the sign's effect", kPropsBendingSignModel, 0.5f, {kPropsHitEffect}},
        {"a shatter starts the first piece's effect", kPropsCrateModel, 1.0f, {kPropsPieceEffect}},
    };
    for (const Case& c : cases)
    {
        // The crate and the sign have no looping effect, so creating them adds nothing and what is
        // recorded comes from the hit.
        m_effects.m_starts.clear();
        const PropHandle prop = SpawnAt(c.m_model, {5.0f, 1.0f, 3.0f, 1.0f});
        ASSERT_FALSE(prop.IsNull()) << c.m_name;
        m_props.OnHit({PropHitTarget::EKind_Prop, prop.m_prop, prop.m_serial}, Impact(c.m_strength));
        std::vector<uint32_t> oneShots;
        for (const RecordingEffects::Start& start : m_effects.m_starts)
        {
            EXPECT_FALSE(start.m_looping) << c.m_name;
            EXPECT_NEAR(start.m_at.x, 5.0f, 1e-3f) << c.m_name;
            oneShots.push_back(start.m_id);
        }
        EXPECT_EQ(oneShots, c.m_oneShots) << c.m_name;
        m_props.ReleaseProp(prop, false);
        // The hits leave pieces or debris behind. Emptying the lists lets the next case start from
        // the same state.
        m_lists.ClearAll();
    }
}

TEST_F(PropsLinkedEffectFixture, AKnockedLoosePieceCarriesItsModelsLoopingEffectsUntilTheListsLetItGo)
{
    const PropHandle post = SpawnAt(kPropsLoosePostModel, {5.0f, 1.0f, 3.0f, 1.0f});
    ASSERT_FALSE(post.IsNull());
    m_props.OnHit({PropHitTarget::EKind_Prop, post.m_prop, post.m_serial}, Impact(0.5f));
    ASSERT_EQ(m_lists.GetPieces().Count(), 1u);
    // The prop's effect ends with it; the piece starts its own.
    ASSERT_EQ(m_effects.m_starts.size(), 2u);
    EXPECT_TRUE(m_effects.m_starts[1].m_looping);
    EXPECT_EQ(m_effects.m_starts[1].m_id, kPropsLoopEffect);
    EXPECT_NEAR(m_effects.m_starts[1].m_at.x, 5.0f, 1e-3f);
    // Serial 1 belonged to the prop and ended with it. The piece has serial 2, a new effect and
    // not the old one handed on.
    EXPECT_EQ(m_effects.m_kills, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_lists.GetPieces().Head()->m_value.m_effects.m_count, 1u);
    m_lists.ClearAll();
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(m_effects.m_kills, (std::vector<uint32_t>{1, 2}));
}
