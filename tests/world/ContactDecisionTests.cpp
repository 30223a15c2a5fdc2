// The in-game world's contact decision and the classification of a body's owner.
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "tests/world/WorldFrameFixture.h"
#include "world/InGameContactDecision.h"

#include <cmath>
#include <cstring>

namespace
{
// Checks how a contact between two bodies is decided and how a body's owner pointer is classified.
// The decision tests install a counting filter, an answering props service and a recording impact
// player, which report through these file-level variables; the fixture's constructor resets the
// counts and the records before each test. The owner tests lay out static memory blocks, publish
// them through fake services and compare the resulting reference with addresses inside those
// blocks.
int s_filterCalls = 0;
// The fixture does not reset this answer, so a test that keeps the recording filter must set it
// before asking for a decision.
int32_t s_filterAnswer = 10;
int s_propsCalls = 0;
std::vector<ImpactRecord> s_impacts;

// Serves both groups of tests: the decision tests use the answer and its count, the owner cases
// use the addresses of the slots.
class AnsweringProps : public WorldProps
{
public:
    int32_t ContactDecision(PhysicsBody*, PhysicsBody*, ContactReport*) override
    {
        ++s_propsCalls;
        return m_answer;
    }
    // Slot 3 starts at byte 3 * 64 = 192. The index is not checked, so it must stay within 0 to
    // kDynamicPropCount - 1.
    const void* GetPropSlot(int32_t index) const override { return &m_slots[index * kSlotSize]; }

    static constexpr int32_t kSlotSize = 64;
    int32_t m_answer = 10;
    uint8_t m_slots[kDynamicPropCount * kSlotSize] = {};
};

// The filter's and the props' answers are the input; the last three fields are what must come out.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct DecisionCase
{
    const char* m_name;
    int32_t m_filter;
    int32_t m_props;
    int32_t m_answer;
    int m_propsCalls;
    size_t m_impacts;
};

// Serves parameterized and plain tests alike. GetParam is valid only in the TEST_P, since the
// TEST_F tests run without a parameter.
class ContactDecisionTest : public WorldFrameFixture, public testing::WithParamInterface<DecisionCase>
{
protected:
    ContactDecisionTest()
    {
        s_filterCalls = 0;
        s_propsCalls = 0;
        s_impacts.clear();
        SetVehicleContactFilter([](PhysicsBody*, PhysicsBody*, ContactReport*) {
            ++s_filterCalls;
            return s_filterAnswer;
        });
        // Stores a copy of the record, so a test can read it after the decision has returned.
        SetImpactSoundPlayer([](const ImpactRecord& impact) { s_impacts.push_back(impact); });
        ServiceTable[EWorldService_WorldProps] = &m_props;
    }
    ~ContactDecisionTest() override
    {
        // The hooks and the table entry go before m_props is destroyed, so the table never keeps a
        // pointer to a dead member.
        SetVehicleContactFilter(nullptr);
        SetImpactSoundPlayer(nullptr);
        ServiceTable[EWorldService_WorldProps] = nullptr;
    }

    AnsweringProps m_props;
};
} // namespace

TEST_P(ContactDecisionTest, TheFilterThenThePropsDecideAndAPropThatGivesWayIsHeard)
{
    const DecisionCase& c = GetParam();
    s_filterAnswer = c.m_filter;
    m_props.m_answer = c.m_props;
    ContactReport contact{};
    EXPECT_EQ(InGameContactDecision(nullptr, nullptr, &contact), c.m_answer);
    // The filter is asked exactly once in every row; whether the props are asked at all depends on
    // its answer.
    EXPECT_EQ(s_filterCalls, 1);
    EXPECT_EQ(s_propsCalls, c.m_propsCalls);
    EXPECT_EQ(s_impacts.size(), c.m_impacts);
}

// A filter answer of 9 is final and the props stay unasked. With 10 the props' answer becomes the
// result, and an impact is recorded only when they turn that 10 into a 9.
INSTANTIATE_TEST_SUITE_P(Answers, ContactDecisionTest,
                         testing::Values(DecisionCase{"FilterIgnoresNoPropsNoSound", 9, 9, 9, 0, 0},
                                         DecisionCase{"PropsRespondSilently", 10, 10, 10, 1, 0},
                                         DecisionCase{"PropsGiveWayOneImpact", 10, 9, 9, 1, 1}),
                         [](const testing::TestParamInfo<DecisionCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(ContactDecisionTest, TheImpactOfAPropGivingWayCarriesThePointTheSpeedAndTheIntensity)
{
    s_filterAnswer = 10;
    m_props.m_answer = 9;
    PhysicsBody body{};
    body.m_transform = Matrix44::Identity();
    // With an identity rotation, the expected point is this position plus the turned offset: (10,
    // 20, 30) + (3, 2, 1) = (13, 22, 31).
    body.m_transform.m_rows[3] = {10.0f, 20.0f, 30.0f, 1.0f};
    ContactReport contact{};
    // A contact frame that swaps x and z: the offset (1, 2, 3) lies along (3, 2, 1) in the world.
    contact.m_toWorld[0] = {0.0f, 0.0f, 1.0f, 0.0f};
    contact.m_toWorld[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    contact.m_toWorld[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    contact.m_a.m_lever = {1.0f, 2.0f, 3.0f, 0.0f};
    // The two surfaces differ so that a swap of A and B in the record would fail the test.
    contact.m_a.m_surface = 4;
    contact.m_b.m_surface = 7;
    contact.m_relativeVelocity = {2.0f, 2.0f, -3.0f, 0.0f};

    EXPECT_EQ(InGameContactDecision(&body, nullptr, &contact), 9);
    // Stops the test here if nothing was recorded, because the next line would index an empty
    // vector.
    ASSERT_EQ(s_impacts.size(), 1u);
    const ImpactRecord& impact = s_impacts[0];
    EXPECT_EQ(impact.m_surfaceA, 4);
    EXPECT_EQ(impact.m_surfaceB, 7);
    EXPECT_FLOAT_EQ(impact.m_point.x, 13.0f);
    EXPECT_FLOAT_EQ(impact.m_point.y, 22.0f);
    EXPECT_FLOAT_EQ(impact.m_point.z, 31.0f);
    EXPECT_EQ(impact.m_point.w, 0.0f);
    EXPECT_EQ(impact.m_velocity.x, 10000.0f);
    EXPECT_EQ(impact.m_velocity.y, 0.0f);
    EXPECT_EQ(impact.m_velocity.z, 0.0f);
    EXPECT_EQ(impact.m_velocity.w, 0.0f);
    // With the relative velocity (2, 2, -3) this is 3 / sqrt(9) = 1; the sign of the third
    // component does not matter.
    EXPECT_FLOAT_EQ(impact.m_intensity, 3.0f / std::sqrt(4.0f + 4.0f + 1.0f)) << "|w| / sqrt(u^2 + v^2 + 1)";
}

TEST_F(ContactDecisionTest, WithoutBodyATheImpactStandsAtBodyB)
{
    s_filterAnswer = 10;
    m_props.m_answer = 9;
    PhysicsBody body{};
    body.m_transform = Matrix44::Identity();
    body.m_transform.m_rows[3] = {5.0f, 0.0f, 0.0f, 1.0f};
    ContactReport contact{};
    contact.m_toWorld[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Only B's lever is set, so x must be 5 + 1 = 6. Using A's zero lever would give 5.
    contact.m_b.m_lever = {1.0f, 0.0f, 0.0f, 0.0f};
    InGameContactDecision(nullptr, &body, &contact);
    ASSERT_EQ(s_impacts.size(), 1u);
    EXPECT_FLOAT_EQ(s_impacts[0].m_point.x, 6.0f);
}

TEST_F(ContactDecisionTest, WithoutAnotherFilterTheVehiclesOwnDropsAStaticOnlyBodysContactWithADynamicOne)
{
    // Removes the counting filter the fixture installed, so the built-in one decides and
    // s_filterCalls plays no part here.
    SetVehicleContactFilter(nullptr);
    PhysicsBody parked{};
    PhysicsBody moving{};
    parked.m_kind = EBodyKind_Dynamic;
    moving.m_kind = EBodyKind_Dynamic;
    parked.m_ownerKind = 2;
    moving.m_ownerKind = 1;
    ContactReport contact{};
    EXPECT_EQ(InGameContactDecision(&parked, &moving, &contact), 9);
    EXPECT_EQ(s_propsCalls, 0) << "the filter's drop ends the decision";

    // Only the owner kind changes, from 2 to 1, and the contact now passes the filter. The 10 is
    // then the default answer of m_props, and the count of 1 shows that the first decision added
    // none.
    parked.m_ownerKind = 1;
    EXPECT_EQ(InGameContactDecision(&parked, &moving, &contact), 10);
    EXPECT_EQ(s_propsCalls, 1);
}

namespace
{
/// The static instance blocks (their data: a head, then the placements from byte 32) and the
/// instance lists' object array of the owner cases.
constexpr uint32_t kContactBlockPlacements = 32;
// Room for 4 placements of 16 bytes after the head: 32 + 64 = 96 bytes. The second block holds 3,
// which makes 80.
alignas(16) uint8_t s_blockA[kContactBlockPlacements + 4 * 16];
alignas(16) uint8_t s_blockB[kContactBlockPlacements + 3 * 16];
uint8_t s_objectArray[256];

// Writes the two head fields the block needs, the placements' offset at byte 0 and their count at
// byte 8, before attaching. The data must outlive the block, as the owner cases look up addresses
// inside it.
InstanceBlock MakeContactBlock(uint8_t* data, size_t size, uint16_t count)
{
    std::memcpy(data, &kContactBlockPlacements, sizeof(kContactBlockPlacements));
    std::memcpy(data + 8, &count, sizeof(count));
    InstanceBlock block;
    block.Attach(DataBounds(data, size));
    return block;
}

class BlockPortals : public PortalVisibility
{
public:
    int32_t GetInstanceBlockCount() const override { return 2; }
    const InstanceBlock* GetInstanceBlock(int32_t index) const override { return &m_blocks[index]; }
    InstanceBlock m_blocks[2] = {MakeContactBlock(s_blockA, sizeof(s_blockA), 4),
                                 MakeContactBlock(s_blockB, sizeof(s_blockB), 3)};
};

class ArrayInstances : public WorldInstanceLists
{
public:
    const void* GetObjectArray() const override { return s_objectArray; }
    uint32_t GetObjectArraySize() const override { return sizeof(s_objectArray); }
};

// These two are static because the owner cases take addresses inside them when the suite is
// instantiated, before any fixture exists.
AnsweringProps s_props;
BlockPortals s_portals;

struct OwnerCase
{
    const char* m_name;
    const void* m_owner;
    EWorldObjectKind m_kind;
    const void* m_first;
    uint32_t m_second;
};

class WorldObjectRefTest : public testing::TestWithParam<OwnerCase>
{
protected:
    WorldObjectRefTest()
    {
        ServiceTable[EWorldService_PortalVisibility] = &s_portals;
        ServiceTable[EWorldService_WorldInstanceLists] = &m_instances;
        ServiceTable[EWorldService_WorldProps] = &s_props;
    }
    ~WorldObjectRefTest() override
    {
        for (const int id : {int(EWorldService_PortalVisibility), int(EWorldService_WorldInstanceLists),
                             int(EWorldService_WorldProps)})
            ServiceTable[id] = nullptr;
    }
    ArrayInstances m_instances;
};
} // namespace

TEST_P(WorldObjectRefTest, ClassifiesTheOwner)
{
    const OwnerCase& c = GetParam();
    WorldObjectRef ref;
    // Starts from stale values, so the rows that expect no owner or a second value of 0 show that
    // the call overwrites both fields.
    ref.m_kind = EWorldObjectKind_DynamicProp;
    ref.m_second = 99;
    MakeWorldObjectRef(c.m_owner, ref);
    EXPECT_EQ(ref.m_kind, c.m_kind);
    EXPECT_EQ(ref.m_first, c.m_first);
    EXPECT_EQ(ref.m_second, c.m_second);
}

// A static placement is found by its range: byte 69 of the second block gives (69 - 32) / 16 = 2,
// remainder 5, so index 2, while byte 8 lies in the head and matches nothing. An address inside
// the object array is kept as it is. A prop must match its slot's start exactly, so byte 192
// counts and byte 200 does not. The small values 1 and 2 are reserved and keep no pointer; 3 is no
// owner.
INSTANTIATE_TEST_SUITE_P(
    Owners, WorldObjectRefTest,
    testing::Values(
        OwnerCase{"Null", nullptr, EWorldObjectKind_None, nullptr, 0},
        OwnerCase{"FirstEntryOfTheFirstBlock", s_blockA + kContactBlockPlacements, EWorldObjectKind_StaticInstance, &s_portals.m_blocks[0], 0},
        OwnerCase{"ThirdEntryOfTheSecondBlock", s_blockB + kContactBlockPlacements + 2 * 16 + 5, EWorldObjectKind_StaticInstance,
                  &s_portals.m_blocks[1], 2},
        OwnerCase{"InTheFirstBlocksHead", s_blockA + 8, EWorldObjectKind_None, nullptr, 0},
        OwnerCase{"InsideTheInstanceArray", s_objectArray + 100, EWorldObjectKind_InstanceListObject,
                  s_objectArray + 100, 0},
        OwnerCase{"AtAPropSlotsStart", &s_props.m_slots[3 * AnsweringProps::kSlotSize], EWorldObjectKind_DynamicProp,
                  &s_props.m_slots[3 * AnsweringProps::kSlotSize], 0},
        OwnerCase{"InsideAPropSlot", &s_props.m_slots[3 * AnsweringProps::kSlotSize + 8], EWorldObjectKind_None,
                  nullptr, 0},
        OwnerCase{"OwnerOne", reinterpret_cast<const void*>(uintptr_t(1)), EWorldObjectKind_Reserved, nullptr, 0},
        OwnerCase{"OwnerTwo", reinterpret_cast<const void*>(uintptr_t(2)), EWorldObjectKind_Reserved, nullptr, 0},
        OwnerCase{"OwnerThree", reinterpret_cast<const void*>(uintptr_t(3)), EWorldObjectKind_None, nullptr, 0}),
    [](const testing::TestParamInfo<OwnerCase>& entry) { return std::string(entry.param.m_name); });
