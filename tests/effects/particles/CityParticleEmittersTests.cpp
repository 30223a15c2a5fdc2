#include "effects/particles/CityParticleEmitters.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/maths/Crc32.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "world/static/PackedEntityRecord.h"
#include "tests/effects/ParticleEffectBytes.h"
#include "tests/effects/RecordingParticleResource.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kFountain = 0x168D0AA2; // looping
constexpr uint32_t kPuff = 378342057;      // one-shot

/// A class 7 record of an effect id at a place.
struct EffectRecord
{
    uint8_t m_bytes[22] = {};

    EffectRecord(uint32_t id, float x, float z)
    {
        auto* const record = reinterpret_cast<PackedEntityRecord*>(m_bytes);
        record->SetEntityClass(CityParticleEmitters::kEffectClass);
        record->SetPosition({x, 0.0f, z, 1.0f}, true);
        const uint16_t words[4] = {uint16_t(id >> 16), uint16_t(id & 0xFFFF), 0, 0};
        std::memcpy(m_bytes + PackedEntityRecord::kHeaderBytes, words, sizeof(words));
    }
    const PackedEntityRecord* Get() const { return reinterpret_cast<const PackedEntityRecord*>(m_bytes); }
};

/// The emitters over a fixed list of entities instead of the active entity set.
class FixedEmitters final : public CityParticleEmitters
{
public:
    std::vector<EffectRecord> m_records;

protected:
    uint32_t CollectEntities(const Vector4& camera, PlacedEffectEntity (&out)[kMostRunning]) override
    {
        uint32_t count = 0;
        for (const EffectRecord& r : m_records)
        {
            const Vector4 at = r.Get()->GetPosition();
            const float d = (at.x - camera.x) * (at.x - camera.x) + (at.z - camera.z) * (at.z - camera.z);
            if (d <= kRadius * kRadius && count < kMostRunning)
                out[count++] = {r.Get(), d};
        }
        return count;
    }
};

class CityParticleEmittersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ParticleEffectBytes bytes;
        bytes.AddDefinition(kFountain, kEffectFlagLooping, 3.0f,
                            {ParticleEffectBytes::MakeEmitter(20, 1, 1, kEmitterFlagEndless)});
        bytes.AddDefinition(kPuff, 0, 2.0f, {ParticleEffectBytes::MakeEmitter(20, 1, 1)});
        bytes.AddDefinition(FocusEntityEffect::kEffectId, kEffectFlagLooping, 2.0f,
                            {ParticleEffectBytes::MakeEmitter(20, 1, 1, kEmitterFlagEndless)});
        const std::vector<uint8_t> entry = bytes.Build();
        ChunkArchiveWriter writer;
        ASSERT_TRUE(writer.AddEntry(ParticleEffectFileLibrary::kTag, 0, entry.data(), uint32_t(entry.size())));
        std::string error;
        ASSERT_TRUE(writer.Write(m_image, error));
        ASSERT_TRUE(m_archive.AttachImage(m_image.data(), m_image.size()));
        m_library.AttachChunk(m_archive, 0);
        m_library.CreateParticlePool(&m_resource);
        m_previous = SetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary, &m_library);
    }
    void TearDown() override { SetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary, m_previous); }

    RecordingParticleResource m_resource;
    ParticleEffectFileLibrary m_library;
    ParticleEffectLibrary* m_previous = nullptr;
    std::vector<uint8_t> m_image;
    ChunkArchive m_archive;
};
} // namespace

TEST(Crc32Test, KnownTexts)
{
    EXPECT_EQ(Crc32("abc"), 0x359A672Fu);
    EXPECT_EQ(Crc32("123456789"), 0xD202D277u);
    EXPECT_EQ(Crc32(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32("abc", 3), 0x359A672Fu);
}

TEST_F(CityParticleEmittersTest, AStillCameraNeverQueriesAgainAndOneMetreAStepQueriesEverySecondStep)
{
    FixedEmitters emitters;
    Vector4 camera{0.0f, 1.0f, 0.0f, 1.0f};
    for (int step = 0; step < 10; ++step)
        emitters.Update(camera);
    EXPECT_EQ(emitters.GetQueryCount(), 1u) << "only the first update";
    for (int step = 0; step < 10; ++step)
    {
        camera.x += 1.0f;
        emitters.Update(camera);
    }
    EXPECT_EQ(emitters.GetQueryCount(), 6u);
}

TEST_F(CityParticleEmittersTest, LoopingEffectsInRangeRunOnWithoutRestartingAndOneShotsAreIgnored)
{
    FixedEmitters emitters;
    emitters.m_records = {EffectRecord(kFountain, 10, 0), EffectRecord(kPuff, 5, 0), EffectRecord(kFountain, 60, 0),
                          EffectRecord(77, 1, 1)};
    emitters.Update({0.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_EQ(emitters.GetCount(), 2u) << "the one-shot and the unknown id are left out";
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 2u);
    const ParticleEffectHandle first = emitters.GetRecord(0).m_handle;
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(emitters.GetRecord(0).m_key, CityParticleEmitters::KeyOf(emitters.GetRecord(0).m_matrix));

    emitters.Update({5.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_EQ(emitters.GetCount(), 2u);
    EXPECT_EQ(emitters.GetRecord(0).m_handle.m_instance, first.m_instance);
    EXPECT_EQ(emitters.GetRecord(0).m_handle.m_serial, first.m_serial) << "not restarted";
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 2u);

    // Far away: both stop; their instances die once their particles are gone.
    emitters.Update({500.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(emitters.GetCount(), 0u);
    for (int step = 0; step < 400; ++step)
        m_library.Update();
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 0u);
    EXPECT_FALSE(first.IsValid());
}

TEST_F(CityParticleEmittersTest, TheIdAndMatrixComeFromTheRecord)
{
    const EffectRecord record(kFountain, 12.0f, -30.0f);
    EXPECT_EQ(CityParticleEmitters::GetEffectId(*record.Get()), kFountain);
    const Matrix44 m = CityParticleEmitters::GetMatrix(*record.Get());
    EXPECT_NEAR(m.m_rows[3].x, 12.0f, 0.05f);
    EXPECT_NEAR(m.m_rows[3].z, -30.0f, 0.05f);
}

TEST_F(CityParticleEmittersTest, TheFocusEffectStartsAbovethePlayerAndThenFollows)
{
    FocusEntityEffect focus;
    EXPECT_FALSE(focus.IsActive());
    focus.Update({1.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_TRUE(focus.IsStarted());
    ASSERT_TRUE(focus.GetHandle().IsValid());
    EXPECT_FLOAT_EQ(focus.GetHandle().m_instance->GetPosition().y, 2.25f);
    focus.Update({3.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_EQ(focus.GetMoves(), 1);
    EXPECT_FLOAT_EQ(focus.GetHandle().m_instance->GetPosition().x, 3.0f);
}
