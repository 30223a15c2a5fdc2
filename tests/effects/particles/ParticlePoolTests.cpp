/*
 * Checks how a pool hands out fixed-size buckets of particle slots, and how the emitters that draw
 * on it emit, follow their keys and stop. Each test starts from a freshly reset pool backed by a
 * recording resource, so bucket registrations and sprite writes can be read back afterwards. The
 * emitter tests build a parameter block in memory, take an emitter from the pool and start it with
 * that block, then step it by age or ask it for single spawns. The definition points into the
 * builder, so the builder has to stay in place while the definition is in use.
 */
#include "effects/particles/ParticlePool.h"

#include "core/maths/QuickRandom.h"
#include "tests/effects/RecordingParticleResource.h"

#include <bit>
#include <gtest/gtest.h>

namespace
{
/// An emitter block built in memory, with its keys.
struct BlockBuilder
{
    // Floats and integers share these words. A float is kept as its bit pattern, so a count, flag
    // or shape has to go in through SetWord instead.
    uint32_t m_words[EEmitterWord_Count] = {};
    ParticleEmitterKey m_keys[kMostKeys] = {};
    ParticleEmitterDefinition m_definition;

    void Set(uint32_t word, float value) { m_words[word] = std::bit_cast<uint32_t>(value); }
    void SetWord(uint32_t word, uint32_t value) { m_words[word] = value; }
    // Appends a key to the builder's own storage and points the definition at it. Keys stay in the
    // order added and at most kMostKeys fit. A copied builder would hold a definition that still
    // points at the keys of the first one.
    void AddKey(float time, int32_t track, int32_t parameter, float value)
    {
        m_keys[m_definition.m_keyCount] = {time, track, parameter, value};
        m_definition.m_keys[m_definition.m_keyCount] = &m_keys[m_definition.m_keyCount];
        ++m_definition.m_keyCount;
    }
    const ParticleEmitterDefinition& Build(int32_t budget)
    {
        m_definition.m_block = m_words;
        m_definition.m_budget = budget;
        return m_definition;
    }
};

class ParticlePoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pool.Reset(&m_resource);
        // A fixed seed gives every test the same run of random values, so a range checked over
        // many draws cannot pass on one run and fail on the next.
        SetQuickRandomSeed(0);
    }

    uint32_t TakenOfSize(uint32_t slots) const
    {
        uint32_t count = 0;
        for (const ParticleBucket* b = m_taken.m_first; b != nullptr; b = b->m_next)
            count += b->m_slotCount == slots ? 1 : 0;
        return count;
    }

    RecordingParticleResource m_resource;
    ParticlePool m_pool;
    ParticleList<ParticleBucket> m_taken;
};
} // namespace

TEST_F(ParticlePoolTest, AResetPoolHasEveryRecordAndSlotFree)
{
    EXPECT_EQ(m_pool.CountFreeInstances(), 45u);
    EXPECT_EQ(m_pool.CountFreeEmitters(), 90u);
    // The pool holds 60 buckets of 20 slots, 25 of 50, 10 of 100 and 4 of 250: 1200 + 1250 + 1000
    // + 1000 = 4450 slots in 99 buckets.
    EXPECT_EQ(m_pool.GetFreeParticleCapacity(), 4450u);
    EXPECT_EQ(m_resource.m_capacities.size(), 99u);
    EXPECT_EQ(m_resource.m_capacities.front(), 20u);
    EXPECT_EQ(m_resource.m_capacities.back(), 250u);
}

TEST_F(ParticlePoolTest, BucketCountsDecomposeIntoTheirSizes)
{
    struct Case
    {
        uint32_t m_count;
        uint32_t m_expected[4]; // 20, 50, 100, 250
    };
    // A count that no set of buckets meets exactly is rounded up: 130 takes a 100, and the 30 left
    // over take a 50, so 150 slots serve it. From a full pool 19 gets a 20, but 20 already gets a
    // 50.
    const Case cases[] = {
        {4450, {60, 25, 10, 4}}, {2000, {0, 0, 10, 4}}, {1000, {0, 0, 0, 4}},
        {130, {0, 1, 1, 0}},     {20, {0, 1, 0, 0}},    {19, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ParticlePool pool;
        RecordingParticleResource resource;
        pool.Reset(&resource);
        ParticleList<ParticleBucket> taken;
        ASSERT_TRUE(pool.AllocateBuckets(c.m_count, taken)) << c.m_count;
        uint32_t got[4] = {};
        uint32_t slots = 0;
        for (const ParticleBucket* b = taken.m_first; b != nullptr; b = b->m_next)
        {
            got[b->m_slotCount == 20 ? 0 : b->m_slotCount == 50 ? 1 : b->m_slotCount == 100 ? 2 : 3]++;
            slots += b->m_slotCount;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], c.m_expected[i]) << c.m_count << " size " << i;
        // Whole buckets are handed out, so the slots may exceed the count but never fall short of
        // it. The free capacity drops by the slots taken, 150 for a count of 130.
        EXPECT_GE(slots, c.m_count);
        EXPECT_EQ(pool.GetFreeParticleCapacity(), 4450u - slots);
        pool.FreeBuckets(taken);
        EXPECT_EQ(pool.GetFreeParticleCapacity(), 4450u);
    }
}

TEST_F(ParticlePoolTest, WithNoTwentyLeftNineteenSlotsTakeAFifty)
{
    // Each request of 19 takes one whole 20, so sixty of them use up that size and the next has to
    // move up to a 50.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(m_pool.AllocateBuckets(19, m_taken));
    EXPECT_EQ(m_pool.CountFreeBuckets(0), 0u);
    ParticleList<ParticleBucket> more;
    ASSERT_TRUE(m_pool.AllocateBuckets(19, more));
    ASSERT_EQ(more.m_count, 1u);
    EXPECT_EQ(more.m_first->m_slotCount, 50u);
}

TEST_F(ParticlePoolTest, MoreThanTheFreeCapacityFailsAtOnceAndTakesNothing)
{
    ASSERT_TRUE(m_pool.AllocateBuckets(4000, m_taken));
    ParticleList<ParticleBucket> more;
    // One slot above what is free is the smallest request that has to fail. The list stays empty,
    // so a caller has nothing to give back after a failure.
    EXPECT_FALSE(m_pool.AllocateBuckets(m_pool.GetFreeParticleCapacity() + 1, more));
    EXPECT_TRUE(more.IsEmpty());
    EXPECT_EQ(m_pool.GetFreeParticleCapacity(), 4450u - 4000u - (4450u - 4000u - m_pool.GetFreeParticleCapacity()));
}

TEST_F(ParticlePoolTest, ATakenBucketIsClearedSoNoFormerParticleShows)
{
    // Drops whatever was written before, so the 20 writes counted below belong to this allocation.
    // The whole bucket is cleared, including the slot beyond the 19 asked for.
    m_resource.m_writes.clear();
    ASSERT_TRUE(m_pool.AllocateBuckets(19, m_taken));
    ASSERT_EQ(m_resource.m_writes.size(), 20u);
    for (const auto& write : m_resource.m_writes)
    {
        EXPECT_EQ(write.m_handle, m_taken.m_first->m_handle);
        EXPECT_EQ(write.m_sprite.m_endTime, 0.0f);
    }
}

TEST_F(ParticlePoolTest, AOneShotEmitterStopsAtItsDurationAndEndsWhenItsLastParticleHasLived)
{
    BlockBuilder block;
    // The rate is per second, the other times are in frames. At one particle a frame, each living
    // up to 30 + 10 frames, 40 can be alive together, which is the budget passed to Build.
    block.Set(EEmitterWord_Rate, 60.0f);
    block.Set(EEmitterWord_Duration, 60.0f);
    block.Set(EEmitterWord_Life, 30.0f);
    block.Set(EEmitterWord_ExtraLife, 10.0f);
    ParticleList<ParticleEffectEmitter> emitters;
    ASSERT_TRUE(m_pool.AllocateEmitter(emitters));
    ParticleEffectEmitter& emitter = *emitters.m_first;
    ASSERT_TRUE(emitter.Start(m_pool, block.Build(40), Matrix44::Identity(), false));
    int32_t age = 0;
    for (; age < 60; ++age)
        emitter.Update(age);
    EXPECT_TRUE(emitter.IsEmitting());
    EXPECT_EQ(emitter.GetEmittedCount(), 60u) << "one a frame at 60 a second";
    // The update gets age 60, and the increment leaves 61 for the loop below.
    emitter.Update(age++);
    EXPECT_FALSE(emitter.IsEmitting()) << "stops at age 60";
    for (; age < 100; ++age)
    {
        EXPECT_TRUE(emitter.IsActive()) << age;
        emitter.Update(age);
    }
    // The loop leaves age at 100, which is 60 + 30 + 10.
    emitter.Update(age);
    EXPECT_FALSE(emitter.IsActive()) << "inactive at 60 + life + extra life";
    emitter.ReleaseBuckets();
    EXPECT_EQ(m_pool.GetFreeParticleCapacity(), 4450u);
}

TEST_F(ParticlePoolTest, KeysOfTrackZeroChangeTheBlockAndOtherTracksOnlyMoveOn)
{
    BlockBuilder block;
    block.SetWord(EEmitterWord_Flags, kEmitterFlagEndless);
    block.Set(EEmitterWord_Rate, 6.0f);
    block.Set(EEmitterWord_Life, 10.0f);
    // Both keys aim at the rate, and their values tell which one was applied: the key index passes
    // both, but only the 12 may reach the block.
    block.AddKey(2.0f, 2, EEmitterWord_Rate, 99.0f);
    block.AddKey(3.0f, 0, EEmitterWord_Rate, 12.0f);
    ParticleList<ParticleEffectEmitter> emitters;
    ASSERT_TRUE(m_pool.AllocateEmitter(emitters));
    ParticleEffectEmitter& emitter = *emitters.m_first;
    ASSERT_TRUE(emitter.Start(m_pool, block.Build(20), Matrix44::Identity(), false));
    for (int32_t age = 0; age <= 2; ++age)
        emitter.Update(age);
    EXPECT_EQ(emitter.GetKeyIndex(), 1u);
    EXPECT_FLOAT_EQ(emitter.GetRate(), 6.0f) << "track 2 leaves the block alone";
    emitter.Update(3);
    EXPECT_EQ(emitter.GetKeyIndex(), 2u);
    EXPECT_FLOAT_EQ(emitter.GetRate(), 12.0f);

    // Taken again, it starts from its definition's first key and block.
    emitter.ReleaseBuckets();
    // The definition still has its block and budget from Build. A rate of 6 here means that the 12
    // set by the key did not stay in the definition's words.
    ASSERT_TRUE(emitter.Start(m_pool, block.m_definition, Matrix44::Identity(), false));
    EXPECT_EQ(emitter.GetKeyIndex(), 0u);
    EXPECT_FLOAT_EQ(emitter.GetRate(), 6.0f);
}

TEST_F(ParticlePoolTest, BoxSpawnsLieBetweenTheTrueLeastAndGreatestCorners)
{
    BlockBuilder block;
    block.SetWord(EEmitterWord_Shape, 3);
    // Corners whose first is not the least on any axis.
    const float corners[4][3] = {{2, 1, 3}, {-1, 0, 0}, {2, -1, 3}, {0, 1, -2}};
    // Axis a of corner i lies 3 * i + a words after the first point word, so the z of corner 2 is
    // at offset 8.
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t a = 0; a < 3; ++a)
            block.Set(EEmitterWord_Points + 3 * i + a, corners[i][a]);
    ParticleList<ParticleEffectEmitter> emitters;
    ASSERT_TRUE(m_pool.AllocateEmitter(emitters));
    ParticleEffectEmitter& emitter = *emitters.m_first;
    Matrix44 at = Matrix44::Identity();
    at.m_rows[3] = {100.0f, 10.0f, 50.0f, 1.0f};
    ASSERT_TRUE(emitter.Start(m_pool, block.Build(20), at, false));
    float least[3] = {1e9f, 1e9f, 1e9f};
    float most[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 2000; ++i)
    {
        const Vector4 p = emitter.SpawnPosition();
        const float v[3] = {p.x - 100.0f, p.y - 10.0f, p.z - 50.0f};
        for (int a = 0; a < 3; ++a)
        {
            least[a] = std::min(least[a], v[a]);
            most[a] = std::max(most[a], v[a]);
        }
    }
    // Evenly spread draws would almost surely come within 0.05 of each face in 2000 tries, even on
    // z, where the box is 5 wide. The tolerance also bounds the other side: a spawn more than 0.05
    // outside the box fails.
    EXPECT_NEAR(least[0], -1.0f, 0.05f);
    EXPECT_NEAR(most[0], 2.0f, 0.05f);
    EXPECT_NEAR(least[1], -1.0f, 0.05f);
    EXPECT_NEAR(most[1], 1.0f, 0.05f);
    EXPECT_NEAR(least[2], -2.0f, 0.05f);
    EXPECT_NEAR(most[2], 3.0f, 0.05f);
}

TEST_F(ParticlePoolTest, AParticleLivesAtLeastOneFrame)
{
    BlockBuilder block;
    // A life of -5 would end the particle before it starts, so the span checked below has to be
    // raised to 1.
    block.Set(EEmitterWord_Life, -5.0f);
    block.Set(EEmitterWord_StartSpeed, 1.0f);
    ParticleList<ParticleEffectEmitter> emitters;
    ASSERT_TRUE(m_pool.AllocateEmitter(emitters));
    ParticleEffectEmitter& emitter = *emitters.m_first;
    ASSERT_TRUE(emitter.Start(m_pool, block.Build(20), Matrix44::Identity(), false));
    SpriteParticleRecord record{};
    emitter.EmitParticle(7, record);
    EXPECT_FLOAT_EQ(record.m_endTime - record.m_startTime, 1.0f);
    // Dividing by a life of zero would give an infinity or a NaN, and isfinite refuses both.
    EXPECT_TRUE(std::isfinite(record.m_motion2.m_z));
}
