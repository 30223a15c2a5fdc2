/*
 * Checks how numbered services are created, stored in the service table and destroyed, and then
 * the creator table behind that on private instances. The fixture tests use creators entered by
 * the static registration at the end and the process-wide ServiceTable, so TearDown empties the
 * slots they touch. Two counters of constructor and destructor runs show whether an object was
 * made, replaced or deleted. The parameterised tests need no real services: their creators return
 * the addresses of two static integers, which identify the creator that ran.
 */
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Numbers the game does not use in this test program.
constexpr int kTestServiceNumber = 199;
constexpr int kFailingServiceNumber = 198;
// Also the highest number the table takes: the cases below accept 200 and refuse 201.
constexpr int kPlainServiceNumber = 200;
// Must stay without a creator in the static registration, as the failing-creator test relies on
// it.
constexpr int kUnregisteredServiceNumber = 197;

// Its address also serves as a non-null filler for slots in the failing-creator test.
int s_constructed = 0;
int s_servicesDestroyed = 0;

/// The interface by which the test service is known.
class TestServiceInterface
{
public:
    virtual ~TestServiceInterface() = default;
    virtual int Answer() const = 0;
};

/// A base that comes first, so the interface lies inside the object, not at its start.
class FirstBase
{
public:
    virtual ~FirstBase() = default;
    int m_words[3] = {1, 2, 3};
};

class TestService : public FirstBase, public TestServiceInterface
{
public:
    TestService() { ++s_constructed; }
    ~TestService() override { ++s_servicesDestroyed; }
    int Answer() const override { return 42; }
};

/// A bare record without destructor, like a two-field clock.
struct PlainServiceRecord
{
    int m_ticks;
    float m_fraction;
};

} // namespace

// The test's own services are read as their types like the game's.
TAMSOL_SERVICE_TYPE(kTestServiceNumber, TestServiceInterface);
TAMSOL_SERVICE_TYPE(kPlainServiceNumber, PlainServiceRecord);

namespace
{

// Stands for a creator that is registered but fails, as opposed to a number with no creator.
void* CreateNothing()
{
    return nullptr;
}

class ServiceRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_constructed = 0;
        s_servicesDestroyed = 0;
    }
    void TearDown() override
    {
        DestroyService<TestServiceInterface>(kTestServiceNumber);
        DestroyPlainService(kPlainServiceNumber);
        // These slots are only overwritten, not destroyed, because they may hold the address of a
        // static integer that must not be deleted.
        ServiceTable[kFailingServiceNumber] = nullptr;
        ServiceTable[kUnregisteredServiceNumber] = nullptr;
    }
};

TEST_F(ServiceRegistryTest, CreatingTwiceYieldsTwoObjectsAndLeavesTheTableAlone)
{
    TestServiceInterface* const first = CreateService<TestServiceInterface>(kTestServiceNumber);
    TestServiceInterface* const second = CreateService<TestServiceInterface>(kTestServiceNumber);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Answer(), 42);
    // Creating only returns the object. The slot stays empty, so the test owns both objects and
    // deletes them itself.
    EXPECT_EQ(ServiceTable[kTestServiceNumber], nullptr);
    EXPECT_EQ(s_constructed, 2);
    DeleteObject(first);
    DeleteObject(second);
    EXPECT_EQ(s_servicesDestroyed, 2);
}

TEST_F(ServiceRegistryTest, StoringASecondInstanceReplacesTheFirstWithoutDestroyingIt)
{
    TestServiceInterface* const first = StoreCreatedService<TestServiceInterface>(kTestServiceNumber);
    TestServiceInterface* const second = StoreCreatedService<TestServiceInterface>(kTestServiceNumber);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetServiceInSlot<TestServiceInterface>(kTestServiceNumber), second);
    EXPECT_EQ(s_servicesDestroyed, 0);
    // The table no longer refers to the first object, so this is the last chance to delete it. The
    // second stays in its slot until TearDown.
    DeleteObject(first);
    EXPECT_EQ(s_servicesDestroyed, 1);
}

TEST_F(ServiceRegistryTest, DestroyingThroughASecondaryInterfaceRunsOneDestructorAndClearsTheSlot)
{
    // The slot has to hold the address of the interface part, not the start of the object.
    // FirstBase lies in front of it, so reading the object's start as a TestServiceInterface would
    // use the wrong virtual table.
    ASSERT_NE(StoreCreatedService(kTestServiceNumber), nullptr);
    DestroyService<TestServiceInterface>(kTestServiceNumber);
    EXPECT_EQ(s_constructed, 1);
    EXPECT_EQ(s_servicesDestroyed, 1);
    EXPECT_EQ(ServiceTable[kTestServiceNumber], nullptr);
}

TEST_F(ServiceRegistryTest, DestroyingAnEmptySlotOnlyLeavesItEmpty)
{
    DestroyService<TestServiceInterface>(kTestServiceNumber);
    DestroyPlainService(kPlainServiceNumber);
    EXPECT_EQ(ServiceTable[kTestServiceNumber], nullptr);
    EXPECT_EQ(ServiceTable[kPlainServiceNumber], nullptr);
    EXPECT_EQ(s_servicesDestroyed, 0);
}

TEST_F(ServiceRegistryTest, AFailingCreatorOrAMissingOneGivesNullAndStoresNull)
{
    // Both slots start non-null, so finding null afterwards proves that the failed store wrote it.
    ServiceTable[kFailingServiceNumber] = &s_constructed;
    ServiceTable[kUnregisteredServiceNumber] = &s_constructed;
    EXPECT_EQ(StoreCreatedService(kFailingServiceNumber), nullptr);
    EXPECT_EQ(StoreCreatedService(kUnregisteredServiceNumber), nullptr);
    EXPECT_EQ(ServiceTable[kFailingServiceNumber], nullptr);
    EXPECT_EQ(ServiceTable[kUnregisteredServiceNumber], nullptr);
}

TEST_F(ServiceRegistryTest, NumbersOutsideTheTableAreRefusedWithoutTouchingIt)
{
    // The table's numbers end at kServiceCount - 1, so this is the first one past the end; -1 is
    // the nearest one before the start.
    EXPECT_FALSE(RegisterService(&CreateOnHeap<TestService, TestServiceInterface>, kServiceCount));
    EXPECT_FALSE(RegisterService(&CreateOnHeap<TestService, TestServiceInterface>, -1));
    EXPECT_EQ(CreateService(kServiceCount), nullptr);
    EXPECT_EQ(StoreCreatedService(-1), nullptr);
    DestroyServiceInSlot<TestServiceInterface>(kServiceCount);
    DestroyPlainService(-1);
    // No creator ran for the refused numbers.
    EXPECT_EQ(s_constructed, 0);
}

TEST_F(ServiceRegistryTest, APlainRecordServiceIsZeroFilledAndOnlyItsMemoryIsReturned)
{
    auto* const record = StoreCreatedService<PlainServiceRecord>(kPlainServiceNumber);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_ticks, 0);
    EXPECT_EQ(record->m_fraction, 0.0f);
    // The record has no destructor to run, so this form needs only the number and no type.
    DestroyPlainService(kPlainServiceNumber);
    EXPECT_EQ(ServiceTable[kPlainServiceNumber], nullptr);
}

// ---------------------------------------------------------------------------------------------
// The creator table itself, on a private instance.

int s_objectA = 0;
int s_objectB = 0;

void* CreateA()
{
    return &s_objectA;
}

void* CreateB()
{
    return &s_objectB;
}

struct Registration
{
    ObjectCreator m_creator;
    int m_number;
    // The answer Register must give for this entry.
    bool m_accepted;
};

struct FactoryTableCase
{
    std::string m_name;
    std::vector<Registration> m_registrations;
    int m_number;
    // Null where the number has no creator or lies outside the table.
    void* m_expected;
};

class FactoryTableTest : public ::testing::TestWithParam<FactoryTableCase>
{
};

TEST_P(FactoryTableTest, CreatesFromTheCreatorLastRegisteredForTheNumber)
{
    // A fresh table for each case, so neither the static registrations nor earlier cases show
    // through.
    ServiceRegistry::Table table;
    // Entries are made in the listed order, and the last accepted one for a number decides. In
    // NullCreatorRefused, CreateA is accepted for 7 and the null creator is refused, so creating 7
    // still gives s_objectA.
    for (const Registration& registration : GetParam().m_registrations)
    {
        EXPECT_EQ(table.Register(registration.m_creator, registration.m_number), registration.m_accepted)
            << "number " << registration.m_number;
    }
    EXPECT_EQ(table.Create(GetParam().m_number), GetParam().m_expected);
}

// The numbers 0 and 200 are the two ends of the accepted range, and -1 and 201 their refused
// neighbours. NoCreator asks for 6 when only 7 is registered.
INSTANTIATE_TEST_SUITE_P(
    Registrations, FactoryTableTest,
    ::testing::Values(
        FactoryTableCase{"FirstNumber", {{&CreateA, 0, true}}, 0, &s_objectA},
        FactoryTableCase{"LastNumber", {{&CreateA, 200, true}}, 200, &s_objectA},
        FactoryTableCase{"LaterRegistrationReplaces", {{&CreateA, 7, true}, {&CreateB, 7, true}}, 7, &s_objectB},
        FactoryTableCase{"OtherNumberUntouched", {{&CreateA, 7, true}, {&CreateB, 8, true}}, 7, &s_objectA},
        FactoryTableCase{"NoCreator", {{&CreateA, 7, true}}, 6, nullptr},
        FactoryTableCase{"NullCreatorRefused", {{&CreateA, 7, true}, {nullptr, 7, false}}, 7, &s_objectA},
        FactoryTableCase{"OnePastTheEnd", {{&CreateA, 201, false}}, 201, nullptr},
        FactoryTableCase{"Negative", {{&CreateA, -1, false}}, -1, nullptr}),
    [](const auto& entry) { return entry.param.m_name; });

} // namespace

static const StaticRegistration s_serviceRegistration{[] {
    RegisterService(&CreateOnHeap<TestService, TestServiceInterface>, kTestServiceNumber);
    RegisterService(&CreateNothing, kFailingServiceNumber);
    RegisterService(&CreatePlainRecord<PlainServiceRecord>, kPlainServiceNumber);
}};
