/*
 * Checks that deleting an object runs its destructor once and gives the memory back to where it
 * came from, a pool or the heap, whichever base class the pointer names. The declarations at the
 * end of the file size two pools of the process-wide table; the fixture reserves both before a
 * test and releases them after it. The tests then create objects or raw records, free them, and
 * read the outcome from the destructor counter and from the pool's free count.
 */
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/StaticRegistration.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace
{

// Pools the game leaves unused.
constexpr int kSharedPool = 46;
constexpr int kRecordPool = 47;
constexpr int kPoolCapacity = 4;

// Raised by ~Counted and shared by the tests, so SetUp has to set it back before each one.
int s_destroyed = 0;

/// The interface the objects are known by; not their first base.
class Describer
{
public:
    virtual ~Describer() = default;
    virtual int Describe() const = 0;
};

// As the first base, with a virtual destructor and a member, it pushes the Describer part away
// from the start of the derived object. An interface pointer therefore holds a different address
// from the one the creator returned for the whole object.
class Counted
{
public:
    virtual ~Counted() { ++s_destroyed; }
    int m_serial = 7;
};

/// A small member of the shared pool.
class SmallDescriber : public Counted, public Describer
{
public:
    int Describe() const override { return 1; }
};

/// A larger member of the same pool: it settles the element size.
class LargeDescriber : public Counted, public Describer
{
public:
    int Describe() const override { return 2; }
    double m_values[8] = {};
};

/// A record without destructor.
struct PlainRecord
{
    int m_ticks;
    float m_fraction;
};

/// Reserves the test pools in the process-wide table for the test's length.
class DeleteObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_destroyed = 0;
        ASSERT_NE(ObjectPool::Reserve(kSharedPool, kPoolCapacity), nullptr);
        ASSERT_NE(ObjectPool::Reserve(kRecordPool, kPoolCapacity), nullptr);
    }
    void TearDown() override
    {
        // The table outlives the test, and a pool left reserved would make the Reserve in the next
        // SetUp answer null.
        ObjectPool::Release(kSharedPool);
        ObjectPool::Release(kRecordPool);
    }
};

enum class Placement
{
    Heap,
    Pool
};

struct DeleteCase
{
    std::string m_name;
    Placement m_placement;
    bool m_throughInterface;
};

class DeleteObjectCaseTest : public DeleteObjectTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteObjectCaseTest, RunsTheDestructorOnceAndReturnsTheMemory)
{
    const bool pooled = GetParam().m_placement == Placement::Pool;
    void* const made = pooled ? CreateInPool<SmallDescriber, kSharedPool>() : CreateOnHeap<SmallDescriber>();
    ASSERT_NE(made, nullptr);
    auto* const object = static_cast<SmallDescriber*>(made);
    EXPECT_EQ(ObjectPool::FindPoolOf(object), pooled ? kSharedPool : kNoObjectPool);
    EXPECT_EQ(ObjectPool::FreeCount(kSharedPool), pooled ? kPoolCapacity - 1 : kPoolCapacity);

    if (GetParam().m_throughInterface)
    {
        Describer* const describer = object;
        // If the two addresses were equal, this case would only repeat the direct one.
        ASSERT_NE(static_cast<void*>(describer), static_cast<void*>(object));
        DeleteObject(describer);
    }
    else
    {
        DeleteObject(object);
    }
    EXPECT_EQ(s_destroyed, 1);
    EXPECT_EQ(ObjectPool::FreeCount(kSharedPool), kPoolCapacity);
    if (pooled)
    {
        // A pool hands out its last freed element first, so the same address shows that this very
        // element went back.
        EXPECT_EQ(ObjectPool::Allocate(kSharedPool), made);
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, DeleteObjectCaseTest,
                         ::testing::Values(DeleteCase{"HeapObject", Placement::Heap, false},
                                           DeleteCase{"HeapObjectThroughInterface", Placement::Heap, true},
                                           DeleteCase{"PooledObject", Placement::Pool, false},
                                           DeleteCase{"PooledObjectThroughInterface", Placement::Pool, true}),
                         [](const auto& entry) { return entry.param.m_name; });

TEST_F(DeleteObjectTest, NullDoesNothing)
{
    DeleteObject(static_cast<Describer*>(nullptr));
    FreePooledMemory(nullptr);
    EXPECT_EQ(s_destroyed, 0);
    EXPECT_EQ(ObjectPool::FreeCount(kSharedPool), kPoolCapacity);
}

TEST_F(DeleteObjectTest, AnElementFreedByOneTypeIsReusedByAnotherOfThePool)
{
    EXPECT_GE(ObjectPool::Table().Descriptor(kSharedPool).m_elementSize, sizeof(LargeDescriber));
    Describer* const small = static_cast<Describer*>(CreateInPool<SmallDescriber, kSharedPool, Describer>());
    ASSERT_NE(small, nullptr);
    // The cast to void* yields the start of the whole object. It reads the type of the living
    // object, so it must come before DeleteObject.
    void* const element = dynamic_cast<void*>(small);
    DeleteObject(small);
    Describer* const large = static_cast<Describer*>(CreateInPool<LargeDescriber, kSharedPool, Describer>());
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(dynamic_cast<void*>(large), element);
    EXPECT_EQ(large->Describe(), 2);
    DeleteObject(large);
    EXPECT_EQ(s_destroyed, 2);
}

TEST_F(DeleteObjectTest, ACreatorAnswersNullWhenItsPoolIsExhausted)
{
    Describer* made[kPoolCapacity] = {};
    for (Describer*& object : made)
    {
        object = static_cast<Describer*>(CreateInPool<LargeDescriber, kSharedPool, Describer>());
        ASSERT_NE(object, nullptr);
    }
    // The fifth object finds all four elements in use. The extra parentheses keep the comma
    // between the template arguments from splitting the macro's arguments.
    EXPECT_EQ((CreateInPool<LargeDescriber, kSharedPool>()), nullptr);
    for (Describer* object : made)
    {
        DeleteObject(object);
    }
    EXPECT_EQ(s_destroyed, kPoolCapacity);
}

TEST_F(DeleteObjectTest, ATypeTooLargeForThePoolIsNotMadeThere)
{
    /// Never declared to the pool, and larger than its elements.
    struct Undeclared
    {
        double m_values[32];
    };
    EXPECT_EQ((CreateInPool<Undeclared, kRecordPool>()), nullptr);
    EXPECT_EQ(ObjectPool::FreeCount(kRecordPool), kPoolCapacity);
}

TEST_F(DeleteObjectTest, PlainRecordsOnlyReturnTheirMemory)
{
    // Allocate hands out raw memory and constructs nothing, so the memory can go back without a
    // destructor call.
    void* const pooled = ObjectPool::Allocate(kRecordPool);
    ASSERT_NE(pooled, nullptr);
    FreePooledMemory(pooled);
    EXPECT_EQ(ObjectPool::FreeCount(kRecordPool), kPoolCapacity);

    auto* const onHeap = static_cast<PlainRecord*>(CreatePlainRecord<PlainRecord>());
    ASSERT_NE(onHeap, nullptr);
    EXPECT_EQ(onHeap->m_ticks, 0);
    FreePooledMemory(onHeap); // a mismatched or double free would stop the sanitised run
    EXPECT_EQ(ObjectPool::FreeCount(kRecordPool), kPoolCapacity);
}

} // namespace

// Reserve takes the element size from what is declared by then, so these declarations must be in
// the table before a SetUp runs.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<SmallDescriber>(kSharedPool);
    DeclarePooledType<LargeDescriber>(kSharedPool);
    DeclarePooledType<PlainRecord>(kRecordPool);
}};
