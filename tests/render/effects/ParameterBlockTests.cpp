/*
 * Exercises parameter sets and the list that holds them, with matrix data kept in the shared
 * FrameArena. The fixture resets the arena and then creates one empty set for the test to fill.
 * Entries are added under a name id and read back with Find, which covers overwriting, copying and
 * what happens when a set or a list is full.
 */
#include "render/device/FrameArena.h"
#include "render/effects/NameId.h"
#include "render/effects/ParameterSet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class ParameterBlockTest : public testing::Test
{
protected:
    ParameterBlockTest()
    {
        FrameArena::Instance().Reset();
        m_set = ParameterSet::Create();
    }

    ParameterSet* m_set = nullptr;
};

// Element n, counted row by row, is base + n, so a value read back tells both its matrix and its
// place: the last element of Numbered(200) is 215.
Matrix44 Numbered(float base)
{
    Matrix44 m;
    for (int row = 0; row < 4; ++row)
        m.m_rows[row] = {base + float(row * 4), base + float(row * 4 + 1), base + float(row * 4 + 2), base + float(row * 4 + 3)};
    return m;
}

TEST_F(ParameterBlockTest, AddingANameTwiceKeepsOneEntryWithTheSecondValue)
{
    ASSERT_NE(m_set, nullptr);
    EXPECT_TRUE(m_set->AddFloat(NameId("g_fAlpha"), 0.25f));
    EXPECT_TRUE(m_set->AddVector(NameId("g_colourWeightsVec"), {1, 2, 3, 4}));
    EXPECT_TRUE(m_set->AddFloat(NameId("g_fAlpha"), 0.75f));
    EXPECT_EQ(m_set->GetTable().Count(), 2u);
    const ParameterValue* const alpha = m_set->Find(NameId("g_fAlpha"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->m_type, EParameterValueType_Float);
    EXPECT_EQ(alpha->m_data.m_floats[0], 0.75f);
    EXPECT_EQ(m_set->Find(NameId("g_fExtrusion")), nullptr);

    m_set->Reset();
    EXPECT_EQ(m_set->GetTable().Count(), 0u);
    EXPECT_EQ(m_set->Find(NameId("g_fAlpha")), nullptr);
    EXPECT_EQ(m_set->GetTable().Summary(), ParameterTableSummary{});
}

TEST_F(ParameterBlockTest, MatricesAreCopiedIntoTheArena)
{
    Matrix44 bones[3] = {Numbered(0), Numbered(100), Numbered(200)};
    ASSERT_TRUE(m_set->AddMatrices(NameId("g_ObjectToWorld"), bones, 1));
    ASSERT_TRUE(m_set->AddMatrices(NameId("g_mWorldMatrixArray"), bones, 3));
    // A null source still adds an entry: the count of 5 is dropped and a single all-zero matrix is
    // stored.
    ASSERT_TRUE(m_set->AddMatrices(NameId("s_TexToWorld"), nullptr, 5));
    // Changing the sources after the adds proves that the entries hold copies. If they pointed
    // into bones, element 5 would now read 4 instead of 5, and element 47 would read 14 instead of
    // 215.
    bones[0] = Numbered(-1);
    bones[2] = Numbered(-1);

    const ParameterValue* const single = m_set->Find(NameId("g_ObjectToWorld"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->m_type, EParameterValueType_Matrix);
    EXPECT_EQ(single->m_count, 1u);
    EXPECT_EQ(single->m_data.m_matrices[5], 5.0f);
    const ParameterValue* const array = m_set->Find(NameId("g_mWorldMatrixArray"));
    EXPECT_EQ(array->m_type, EParameterValueType_MatrixArray);
    EXPECT_EQ(array->m_count, 3u);
    EXPECT_EQ(array->m_data.m_matrices[2 * 16 + 15], 215.0f);
    const ParameterValue* const zero = m_set->Find(NameId("s_TexToWorld"));
    EXPECT_EQ(zero->m_type, EParameterValueType_Matrix);
    EXPECT_EQ(zero->m_count, 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero->m_data.m_matrices[i], 0.0f);
}

TEST_F(ParameterBlockTest, ASetTakesTwentyEntries)
{
    for (uint32_t i = 0; i < ParameterSet::kMaxEntries; ++i)
        EXPECT_TRUE(m_set->AddTexture(1000 + i, 0xF000000000000000ull + i));
    // Read once the set is full, so that a matrix allocated before the check for room would show
    // up as a moved offset.
    const uint32_t offset = FrameArena::Instance().GetOffset();
    EXPECT_FALSE(m_set->AddFloat(2000, 1.0f));
    EXPECT_FALSE(m_set->AddMatrices(2001, nullptr, 1));
    EXPECT_EQ(FrameArena::Instance().GetOffset(), offset) << "a refused matrix takes no arena memory";
    // The loop already added id 1005, so this needs no free entry.
    EXPECT_TRUE(m_set->AddFloat(1005, 1.0f)) << "a present name is still overwritten";
    EXPECT_EQ(m_set->GetTable().Count(), ParameterSet::kMaxEntries);
}

TEST_F(ParameterBlockTest, TheEighthSetIsRefusedAndTheListKeepsSeven)
{
    ParameterSetList list;
    list.Clear();
    // The same set may be added repeatedly, each time under the next index. NewSet then takes
    // index 6, the last one.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(list.AddSet(m_set), i);
    ParameterSet* const fresh = list.NewSet();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetTable().Count(), 0u);
    EXPECT_EQ(list.GetSet(6), fresh);
    EXPECT_EQ(list.AddSet(m_set), -1);
    EXPECT_EQ(list.NewSet(), nullptr);
    EXPECT_EQ(list.GetCount(), 7u);
}
} // namespace
