/*
 * Checks how a model material record becomes a render bin, a blend mode and render flags. One
 * table drives ClassifyMaterial alone, from two masks, a type word and a clamp switch. The later
 * tests go through MakeModelMaterial instead, so their results combine that classification with
 * the adjustments that alpha, byte 3 and bin 20 make afterwards. The tests share no state, so a
 * failure points at the input values of its own case.
 */
#include "render/resources/ModelFormat.h"
#include "render/resources/ModelMaterial.h"
#include "render/device/RenderFlags.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ClassifyCase
{
    // Becomes the test's name suffix, so it has to be unique in the table and use only characters
    // that GoogleTest accepts in names.
    const char* m_name;
    uint8_t m_mask0;
    uint8_t m_mask1;
    // The type number sits in the low bits and options in the higher ones: 0x28015 is type 21
    // (0x15) with 0x20000 and 0x8000 set.
    uint32_t m_typeWord;
    bool m_clamp;
    uint8_t m_bin;
    uint8_t m_mode;
    uint8_t m_flags;
};

class ClassifyMaterialTest : public testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyMaterialTest, GivesBinModeAndFlags)
{
    const ClassifyCase& c = GetParam();
    const MaterialClassification result = ClassifyMaterial(c.m_mask0, c.m_mask1, c.m_typeWord, c.m_clamp);
    EXPECT_EQ(result.m_renderBin, c.m_bin);
    EXPECT_EQ(result.m_blendMode, c.m_mode);
    EXPECT_EQ(result.m_renderFlags, c.m_flags);
}

// Neighbouring rows differ in little, which shows what each bit does: 0x20023 gives flag 0x80 in
// bin 21, and adding 0x8000 moves it to bin 7 without flags. Mode follows blending and flags:
// 0x401 blends (1), 0x40000 only sets a flag (3), 0x10401 does both (4). Mask 4 is not zero, yet
// with mask 1 it does not count as alpha.
const ClassifyCase kClassifyCases[] = {
    {"Type4CutoutWithoutAlpha", 0, 0, 0x4004, true, 27, 0, 0},
    {"Type4CutoutWithAlpha", 1, 2, 0x4004, true, 10, 0, 0},
    {"Type4WithoutCutout", 0, 0, 0x2004, true, 10, 0, 0},
    {"Type6AlternateCutout", 0, 0, 0x2006, true, 27, 0, 0},
    {"Type24Cutout", 0, 0, 0x4018, true, 27, 0, 0},
    {"Type5Opaque", 0, 0, 5, true, 28, 0, 0},
    {"Type5Alpha", 2, 1, 5, true, 10, 0, 0},
    {"AlphaNeedsBothMasks", 1, 4, 5, true, 28, 0, 0},
    {"Type21IsBin14AndKeepsItsFlags", 0, 0, 0x28015, true, 14, 3, 0x82},
    {"Type35AdditiveNoCullBecomesBin7", 0, 0, 0x28023, true, 7, 0, 0},
    {"Type35AdditiveAlone", 0, 0, 0x20023, true, 21, 3, 0x80},
    {"TypeAboveTheTable", 0, 0, 70, true, 10, 0, 0},
    {"TableEnd", 0, 0, 63, true, 27, 0, 0},
    {"Type38", 0, 0, 38, true, 91, 0, 0},
    {"ClampMappingOn", 0, 0, 0x300, true, 0, 3, 0x60},
    {"ClampMappingOff", 0, 0, 0x300, false, 0, 0, 0},
    {"BlendFlag", 0, 0, 0x401, true, 1, 1, 0},
    {"BlendWithFlagsIsMode4", 0, 0, 0x10401, true, 1, 4, 0x08},
    {"DepthBias", 0, 0, 0x40000, true, 0, 3, 0x01},
};

INSTANTIATE_TEST_SUITE_P(Materials, ClassifyMaterialTest, testing::ValuesIn(kClassifyCases),
                         [](const testing::TestParamInfo<ClassifyCase>& entry) { return std::string(entry.param.m_name); });

// Fields not passed in stay zero, so a test names just the bytes it depends on; byte3 lands in
// m_flagByte.
ModelMaterialRecord Record(uint8_t mask0, uint8_t mask1, uint8_t byte2, uint8_t byte3, uint32_t typeWord)
{
    ModelMaterialRecord record = {};
    record.m_mask0 = mask0;
    record.m_mask1 = mask1;
    record.m_byte2 = byte2;
    record.m_flagByte = byte3;
    record.m_typeWord = typeWord;
    return record;
}

TEST(ModelMaterialTest, TheAdjustmentAfterClassification)
{
    // Byte 3 bit 0: byte 2 becomes 2, byte 7 keeps the old byte 2, alpha changes nothing more.
    ModelMaterial fixed = MakeModelMaterial(Record(1, 1, 9, 1, 0));
    EXPECT_EQ(fixed.m_byte2, 2);
    EXPECT_EQ(fixed.m_byte7, 9);
    // Masks 1 and 1 count as alpha and would otherwise turn mode 0 into 2.
    EXPECT_EQ(fixed.m_blendMode, 0);

    // Alpha in bin 13 (type 39): bin 18 with the cut-out masks and nothing else changed.
    ModelMaterial cutout = MakeModelMaterial(Record(3, 3, 5, 0, 0x400 | 39));
    EXPECT_EQ(cutout.m_renderBin, 18);
    EXPECT_EQ(cutout.m_mask0, 0x81);
    EXPECT_EQ(cutout.m_mask1, 0);
    EXPECT_EQ(cutout.m_byte2, 0);
    EXPECT_EQ(cutout.m_flagByte, 1);
    // Still the mode that 0x400 gave; outside bin 13 alpha would have made it 5.
    EXPECT_EQ(cutout.m_blendMode, 1);
    EXPECT_EQ(cutout.m_byte7, 5);

    // Alpha elsewhere: mode 0 -> 2, 1 -> 5 with flag 0x10, 3 -> 5.
    EXPECT_EQ(MakeModelMaterial(Record(1, 1, 0, 0, 1)).m_blendMode, 2);
    const ModelMaterial blended = MakeModelMaterial(Record(1, 1, 0, 0, 0x400 | 1));
    EXPECT_EQ(blended.m_blendMode, 5);
    EXPECT_EQ(blended.m_renderFlags, RenderFlag::kTwoSided);
    EXPECT_EQ(MakeModelMaterial(Record(1, 1, 0, 0, 0x10000 | 1)).m_blendMode, 5);
    // Without alpha the modes stay.
    EXPECT_EQ(MakeModelMaterial(Record(0, 0, 0, 0, 0x400 | 1)).m_blendMode, 1);
}

TEST(ModelMaterialTest, Bin20IsADecal)
{
    // Type 20 with alpha and blending: mode 5 with flag 0x10 only... stays 5; byte 2 becomes 4.
    const ModelMaterial blended = MakeModelMaterial(Record(1, 1, 7, 0, 0x400 | 20));
    EXPECT_EQ(blended.m_renderBin, 20);
    EXPECT_EQ(blended.m_blendMode, 5);
    EXPECT_EQ(blended.m_byte2, 4);
    // Alpha, no blending: mode 2 becomes 0 unless the flags are exactly 0x10.
    EXPECT_EQ(MakeModelMaterial(Record(1, 1, 0, 0, 20)).m_blendMode, 0);
    // Without alpha the blend-off flag is not among the flags a material can carry, but a Z-write one stays.
    const ModelMaterial zWriteOff = MakeModelMaterial(Record(0, 0, 0, 0, 0x8000 | 20));
    EXPECT_EQ(zWriteOff.m_renderFlags, RenderFlag::kZWriteOff02);
    EXPECT_EQ(zWriteOff.m_blendMode, 3);
    EXPECT_EQ(zWriteOff.m_byte2, 4);
}

TEST(ModelMaterialTest, ScannedBins)
{
    // The values probe the edges of two ranges, 57 to 71 and 76 to 82, with 72 and 75 in the gap
    // between them. The cast to int makes a failure print a number, since a uint8_t streams as a
    // character.
    for (uint8_t bin : {57, 64, 71, 76, 82})
        EXPECT_TRUE(IsScannedMaterialBin(bin)) << int(bin);
    for (uint8_t bin : {0, 56, 72, 75, 83})
        EXPECT_FALSE(IsScannedMaterialBin(bin)) << int(bin);
}
}
