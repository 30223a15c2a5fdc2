// The builder's litter files and plazas read as the game reads them: the "LTDT" entry gives the two
// kinds with their models in table 0x40, and the plaza entities of the city give litter patches.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "core/maths/RandomGenerator.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/world/DemoLayoutEntities.h"
#include "tools/content/DemoLitterData.h"
#include "world/static/Litter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// An era's inner litter archive attached as an image.
struct LitterArchiveImage
{
    // Words of eight bytes give the image an 8-byte aligned start, which a byte vector does not
    // promise. It is declared before the archive, so it is destroyed after the archive attached to
    // it.
    std::unique_ptr<uint64_t[]> m_storage;
    ChunkArchive m_archive;

    // Returns false with the builder's text in `error` when the data cannot be built. A failed
    // attach also returns false, but writes nothing to `error` here.
    bool Build(int era, std::string& error)
    {
        std::vector<uint8_t> bytes;
        if (!DemoLitterData::BuildInnerArchive(era, bytes, error))
            return false;
        // The extra word covers a size that is not a multiple of eight: 17 bytes need 17 / 8 + 1 =
        // 3 words. The attach gets the true byte count, so the unused tail is not part of the
        // image.
        m_storage.reset(new uint64_t[bytes.size() / 8 + 1]);
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
        return m_archive.AttachImage(m_storage.get(), bytes.size());
    }

    // Index of the first entry with this tag, or -1. Check the answer before casting it to the
    // unsigned index that AttachChunk takes.
    int Find(uint32_t tag) const
    {
        for (uint32_t i = 0; i < m_archive.EntryCount(); ++i)
            if (m_archive.EntryTag(i) == tag)
                return int(i);
        return -1;
    }
};

TEST(DemoLitterFiles, EachEraGivesTwoKindsWithModelsInTableForty)
{
    for (const int era : {0, 1})
    {
        LitterArchiveImage image;
        std::string error;
        ASSERT_TRUE(image.Build(era, error)) << error;
        const int kinds = image.Find(fourCC("LTDT"));
        ASSERT_GE(kinds, 0);
        EXPECT_GE(image.Find(ChunkKind::kModelDataN), 0);
        Litter litter;
        ASSERT_EQ(litter.GetChunkReceiver()->GetTag(), fourCC("LTDT"));
        litter.AttachChunk(image.m_archive, uint32_t(kinds));
        ASSERT_EQ(litter.GetKindCount(), 2u) << "era " << era;
        // The table number sits above the low 16 bits and the kind's index below: table 0x40,
        // entry 1 is 0x400001.
        EXPECT_EQ(litter.GetKind(0).m_model, 0x400000u);
        EXPECT_EQ(litter.GetKind(1).m_model, 0x400001u);
        // Compares addresses: a kind must point at the shared built-in entry, not at an equal
        // copy.
        EXPECT_EQ(litter.GetKind(0).m_kind, &LitterKind::BuiltIn(0));
        EXPECT_EQ(litter.GetKind(1).m_kind, &LitterKind::BuiltIn(1));
        litter.DetachChunk();
        EXPECT_EQ(litter.GetKindCount(), 0u);
    }
    // The path index follows the same era order as Build: 0 is "Then", 1 is "Now".
    EXPECT_STREQ(Litter().FilePath(0), DemoLitterData::kThenPath);
    EXPECT_STREQ(Litter().FilePath(1), DemoLitterData::kNowPath);
}

TEST(DemoLitterFiles, TheFuzzSeedHoldsTheBuildersKindBytes)
{
    const std::filesystem::path seed = std::filesystem::path(TAMSOL_DATA_SRC_DIR).parent_path() / "fuzz" / "corpus" /
                                       "litter_chunk" / "demo-kinds.ltdt";
    std::ifstream file(seed, std::ios::binary);
    ASSERT_TRUE(file.is_open()) << seed;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Vector equality covers length as well as content, so a change to the builder's kind bytes
    // needs the seed file written again.
    EXPECT_EQ(bytes, std::vector<uint8_t>(std::begin(DemoLitterData::kKindBytes), std::end(DemoLitterData::kKindBytes)));
}

/// The demo layout's entity records read by an active entity set in its service slot, and a litter
/// service with the "Now" kinds.
class LitterCityFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_entities.Build(error)) << error;
        // The slot is global, so its former value is kept and put back by TearDown for the tests
        // that follow.
        m_saved = ServiceTable[EWorldService_ActiveEntitySet];
        ServiceTable[EWorldService_ActiveEntitySet] = &m_entities.m_set;
        ASSERT_TRUE(m_kinds.Build(1, error)) << error;
        // The generator has a fixed seed, so the pieces fall in the same places on each run.
        m_litter.SetRandom(&m_random);
        m_litter.AttachChunk(m_kinds.m_archive, uint32_t(m_kinds.Find(fourCC("LTDT"))));
    }
    void TearDown() override { ServiceTable[EWorldService_ActiveEntitySet] = m_saved; }

    /// The group centred at (x, z), or null.
    const LitterGroup* GroupAt(float x, float z) const
    {
        // Walks every slot instead of stopping at the number in use, because a group keeps its
        // slot when an earlier one is let go and the used slots can have gaps.
        for (uint32_t g = 0; g < Litter::kMaxGroups; ++g)
        {
            const LitterGroup& group = m_litter.GetGroup(g);
            if (!group.IsFree() && std::fabs(group.m_centre.x - x) < 0.05f && std::fabs(group.m_centre.z - z) < 0.05f)
                return &group;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the litter goes first, while the generator it
    // points to still exists.
    DemoLayoutEntities m_entities;
    void* m_saved = nullptr;
    LitterArchiveImage m_kinds;
    RandomGenerator m_random{5};
    Litter m_litter;
};

TEST_F(LitterCityFixture, PlazaBesideTheStartGetsItsLitterAndStandingEntitiesNone)
{
    m_litter.ResetAt({0.0f, 0.5f, -424.0f, 1.0f});
    const LitterGroup* plaza = GroupAt(-20.0f, -400.0f);
    ASSERT_NE(plaza, nullptr);
    // About 18 × 8 m: 0.4 × 9 × 4 pieces.
    EXPECT_EQ(plaza->m_span, 14u);
    EXPECT_EQ(plaza->m_resting, 14u);
    // The squared radius is that of the half diagonal: half sides of 9 and 4 give 81 + 16 = 97.
    EXPECT_NEAR(plaza->m_radiusSquared, 81.0f + 16.0f, 2.0f);
    for (uint32_t i = 0; i < plaza->m_span; ++i)
    {
        const LitterPiece& piece = m_litter.GetPiece(plaza->m_first + i);
        EXPECT_NEAR(piece.m_x, -20.0f, 9.1f);
        EXPECT_NEAR(piece.m_z, -400.0f, 4.1f);
        EXPECT_NEAR(plaza->GroundHeight(piece.m_x, piece.m_z), 0.0f, 1e-4f);
    }
    // The kiosks beside the start stand upright: their boxes give no ground to lie on.
    EXPECT_EQ(GroupAt(10.0f, -440.0f), nullptr);
    // Exactly one group also rules out litter from any other entity around the start.
    EXPECT_EQ(m_litter.GetGroupsInUse(), 1u);
}

TEST_F(LitterCityFixture, CentrePlazaIsFilledWhenTheViewerComesNear)
{
    m_litter.ResetAt({0.0f, 0.5f, -424.0f, 1.0f});
    // From the start this plaza is about 436 m off along z, too far to be filled.
    EXPECT_EQ(GroupAt(12.0f, 12.0f), nullptr);
    m_litter.Place({0.0f, 0.5f, 0.0f, 1.0f});
    const LitterGroup* plaza = GroupAt(12.0f, 12.0f);
    ASSERT_NE(plaza, nullptr);
    // Two counts are accepted, so the test does not hang on how the size product rounds.
    EXPECT_GE(plaza->m_span, 31u);
    EXPECT_LE(plaza->m_span, 32u);
    // Place adds to what is there: the plaza by the start keeps its group although the viewer is
    // now about 400 m away.
    EXPECT_NE(GroupAt(-20.0f, -400.0f), nullptr);
}
} // namespace
