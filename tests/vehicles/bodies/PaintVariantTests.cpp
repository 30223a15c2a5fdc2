// The paint variants of a model: of the parts whose nodes carry the variant flag, only the one at
// the paint's variant position is shown; the others are marked unused.
#include "tests/vehicles/bodies/PartsTestVehicle.h"

#include <gtest/gtest.h>

namespace
{
class PaintVariantFixture : public PartsTest::VehicleFixture
{
protected:
    bool VariantUnused(int32_t slot) { return (Part(slot).m_flags & VehiclePartRecord::kFlagVariantUnused) != 0; }
};
} // namespace

TEST_F(PaintVariantFixture, OnlyThePartAtThePaintsVariantPositionIsShown)
{
    Initialise();
    ASSERT_TRUE(m_vehicle.AcquireParts());
    // The test car flags its four hinged parts (slots 1-4) as variants, the body (slot 0) not.
    m_vehicle.SetPaint(1);
    ASSERT_EQ(m_vehicle.GetPaintVariant(), 1);
    EXPECT_TRUE(VariantUnused(PartsTest::kLeftDoorPart));
    EXPECT_FALSE(VariantUnused(PartsTest::kRightDoorPart)) << "the second flagged part is variant 1";
    EXPECT_TRUE(VariantUnused(PartsTest::kBonnetPart));
    EXPECT_TRUE(VariantUnused(PartsTest::kBootPart));
    EXPECT_FALSE(VariantUnused(PartsTest::kBodyPart)) << "a part without the flag is never a variant";

    // A new paint moves the shown variant: it is not left to the part flags of the old one.
    // With four variants, paint 2 selects the third.
    m_vehicle.SetPaint(2);
    ASSERT_EQ(m_vehicle.GetPaintVariant(), 2);
    EXPECT_TRUE(VariantUnused(PartsTest::kLeftDoorPart));
    EXPECT_TRUE(VariantUnused(PartsTest::kRightDoorPart));
    EXPECT_FALSE(VariantUnused(PartsTest::kBonnetPart));
    // Paint 9 acts as paint 1, paint 5 selects variant 5 mod 4.
    m_vehicle.SetPaint(9);
    EXPECT_EQ(m_vehicle.GetPaint(), 1);
    EXPECT_EQ(m_vehicle.GetPaintVariant(), 1);
    m_vehicle.SetPaint(5);
    EXPECT_EQ(m_vehicle.GetPaintVariant(), 1);
}
