/*
 * Checks the two objects that describe how a vehicle is set up. VehicleSetup gathers fitted parts
 * as bits of one word: FitPart turns a group and value into a bit, and HasPart reads the bits back
 * through different group numbers, with group 242 answered from the choice instead.
 * VehicleSetupRecord carries body state with a flag for each item present, filled by setters or
 * from a physics body and written back by ApplyToBody. The record tests need a small physics
 * world, which the fixture builds and shuts down.
 */
#include "vehicles/VehicleSetup.h"
#include "vehicles/VehicleSetupRecord.h"

#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <new>
#include <tuple>

namespace
{
TEST(VehicleSetupTest, ResetTakesKindFourAndTheDefaultFactors)
{
    VehicleSetup setup;
    setup.FitPart(271, 16);
    setup.SetTuningFactor(3, 1.2f);
    setup.SetChoice(5);
    setup.Reset();
    EXPECT_EQ(setup.GetKind(), 4);
    EXPECT_EQ(setup.GetFittedParts(), 0u);
    EXPECT_EQ(setup.GetChoice(), 0);
    // One expected value per tuning factor. The loop runs to kVehicleTuningFactorCount, so this
    // list must grow along with that constant.
    const float defaults[] = {1.0f, 1.0f, 1.0f, 1.1f, 1.1f, 1.1f};
    for (int32_t i = 0; i < kVehicleTuningFactorCount; ++i)
        EXPECT_FLOAT_EQ(setup.GetTuningFactor(i), defaults[i]) << "factor " << i;
}

/// FitPart (group, value) and the bit it sets.
struct FitCase
{
    int32_t m_group;
    uint32_t m_value;
    int32_t m_bit; ///< -1: no bit
};

class VehicleSetupFitTest : public testing::TestWithParam<FitCase>
{
};

TEST_P(VehicleSetupFitTest, SetsExactlyItsBit)
{
    VehicleSetup setup;
    setup.FitPart(GetParam().m_group, GetParam().m_value);
    // The whole word is compared, so a stray second bit fails too. The -1 case is kept away from
    // the shift, because shifting by a negative amount is undefined.
    EXPECT_EQ(setup.GetFittedParts(), GetParam().m_bit < 0 ? 0u : 1u << GetParam().m_bit);
}

// Bits 0, 5, 7 and 8 are each reached by one value of group 271 and three of group 272; the other
// bits have a single source. The last four cases set nothing, among them group 240, which HasPart
// reads but FitPart does not take.
INSTANTIATE_TEST_SUITE_P(
    Options, VehicleSetupFitTest,
    testing::Values(FitCase{271, 4096, 0}, FitCase{272, 0x8000, 0}, FitCase{272, 0x10000, 0}, FitCase{272, 0x20000, 0},
                    FitCase{271, 16, 1}, FitCase{271, 32, 2}, FitCase{271, 64, 3}, FitCase{273, 1, 4},
                    FitCase{271, 2048, 5}, FitCase{272, 1, 5}, FitCase{272, 2, 5}, FitCase{272, 4, 5},
                    FitCase{271, 1, 6}, FitCase{271, 8192, 7}, FitCase{272, 8, 7}, FitCase{272, 16, 7},
                    FitCase{272, 32, 7}, FitCase{271, 0x4000, 8}, FitCase{272, 64, 8}, FitCase{272, 128, 8},
                    FitCase{272, 256, 8}, FitCase{271, 2, 9}, FitCase{271, 4, 10}, FitCase{271, 8, 11},
                    FitCase{271, 128, 12}, FitCase{273, 8, 13}, FitCase{273, 2, 14}, FitCase{273, 4, 15},
                    FitCase{240, 16, -1}, FitCase{271, 256, -1}, FitCase{273, 16, -1}, FitCase{272, 512, -1}));

/// HasPart (group, value) against the fitted bit it reads.
struct HeldCase
{
    int32_t m_group;
    uint32_t m_value;
    int32_t m_bit; ///< -1: answers false whatever is fitted
};

class VehicleSetupHasPartTest : public testing::TestWithParam<HeldCase>
{
};

TEST_P(VehicleSetupHasPartTest, AnswersOnlyForItsBit)
{
    // Each of the sixteen bits is tried alone. A case with bit -1 never equals the loop variable,
    // so it expects false every time.
    for (int32_t bit = 0; bit < 16; ++bit)
    {
        VehicleSetup setup;
        setup.SetFittedParts(1u << bit);
        EXPECT_EQ(setup.HasPart(GetParam().m_group, GetParam().m_value), bit == GetParam().m_bit) << "bit " << bit;
    }
}

// Reading uses groups 240 and 243 where fitting uses 271 and 273, with the same values: fitting
// 271 with 16 sets bit 1, and 240 with 16 reads it. Asking with the fitting group, 271, answers
// false.
INSTANTIATE_TEST_SUITE_P(Options, VehicleSetupHasPartTest,
                         testing::Values(HeldCase{240, 16, 1}, HeldCase{240, 32, 2}, HeldCase{240, 64, 3},
                                         HeldCase{243, 1, 4}, HeldCase{240, 1, 6}, HeldCase{240, 2, 9},
                                         HeldCase{240, 4, 10}, HeldCase{240, 8, 11}, HeldCase{240, 128, 12},
                                         HeldCase{243, 8, 13}, HeldCase{243, 2, 14}, HeldCase{243, 4, 15},
                                         HeldCase{240, 4096, -1}, HeldCase{240, 256, -1}, HeldCase{271, 16, -1},
                                         HeldCase{241, 1, -1}));

TEST(VehicleSetupTest, BothFittedFormsOfOnePartSetTheSameBit)
{
    VehicleSetup a;
    VehicleSetup b;
    a.FitPart(272, 2);
    b.FitPart(271, 2048);
    EXPECT_EQ(a.GetFittedParts(), b.GetFittedParts());
    EXPECT_EQ(a.GetFittedParts(), 1u << 5);
}

TEST(VehicleSetupTest, ChoiceOptionHoldsExactlyAtItsChoice)
{
    for (uint8_t choice = 0; choice < 6; ++choice)
    {
        VehicleSetup setup;
        setup.SetChoice(choice);
        // Option 0x100000 belongs to choice 2 alone. The next check asks for the current choice's
        // own value, and the last for a value that none of the six choices has.
        EXPECT_EQ(setup.HasPart(242, 0x100000), choice == 2) << "choice " << int(choice);
        EXPECT_TRUE(setup.HasPart(242, VehicleSetup::kChoiceValues[choice]));
        EXPECT_FALSE(setup.HasPart(242, 0x1000000));
    }
}

/// A small physics world with one dynamic body to place.
class SetupRecordWorld : public testing::Test
{
protected:
    // The world is built inside m_block, so the size is worked out from the same counts that
    // Create receives. If creation fails the pointers stay null, and each test asserts m_body
    // before using it.
    SetupRecordWorld()
        : m_size(PhysicsWorld::GetMemorySize(4, 1, 1, 1, 1)), m_block(new (std::align_val_t{16}) uint8_t[m_size])
    {
        PhysicsWorld::Create(m_block, m_size, 4, 1, {0.0f, -10.0f, 0.0f, 0.0f}, 1.0f / 120.0f, m_world, 1, 1, 1);
        if (m_world != nullptr)
            m_world->AddBody(nullptr, {1.0f, 2.0f, 3.0f, 0.0f}, Quaternion::Identity(), m_body);
    }
    ~SetupRecordWorld() override
    {
        // The world has to shut down before its memory goes. The block came from the aligned form
        // of new, so it must be released with the matching aligned delete.
        if (m_world != nullptr)
            PhysicsWorld::Shutdown(m_world);
        ::operator delete[](m_block, std::align_val_t{16});
    }

    // m_size must stay declared before m_block: members are initialised in declaration order, and
    // the allocation reads it.
    size_t m_size;
    uint8_t* m_block;
    PhysicsWorld* m_world = nullptr;
    PhysicsBody* m_body = nullptr;
};

TEST_F(SetupRecordWorld, OrientationAloneRotatesInPlace)
{
    ASSERT_NE(m_body, nullptr);
    const Vector4 before = m_body->GetPosition();
    VehicleSetupRecord record;
    const Quaternion turned = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
    record.SetOrientation(turned);
    // Only the orientation flag is set, so applying the record must leave the body where it
    // stands, at 1, 2, 3.
    EXPECT_EQ(record.GetFlags(), VehicleSetupRecord::kOrientation);
    record.ApplyToBody(*m_body);
    const Vector4 after = m_body->GetPosition();
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
    EXPECT_NEAR(m_body->GetOrientation().y, turned.y, 1e-6f);
    EXPECT_NEAR(m_body->GetOrientation().w, turned.w, 1e-6f);
}

TEST_F(SetupRecordWorld, FillFromBodyTakesWhatTheMaskAsksAndAppliesBack)
{
    ASSERT_NE(m_body, nullptr);
    m_body->SetLinearVelocity({4.0f, 0.0f, -2.0f, 0.0f});
    VehicleSetupRecord record;
    record.SetSwitch80(true);
    // Filling adds to the flags already there, so the switch set above survives. The 0x40 in the
    // mask is not something a body can supply, and it does not appear in the result.
    record.FillFromBody(*m_body, VehicleSetupRecord::kPosition | VehicleSetupRecord::kLinearVelocity | 0x40);
    EXPECT_EQ(record.GetFlags(),
              VehicleSetupRecord::kSwitch80 | VehicleSetupRecord::kPosition | VehicleSetupRecord::kLinearVelocity);
    EXPECT_FLOAT_EQ(record.GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(record.GetPosition().z, 3.0f);
    EXPECT_EQ(record.GetPosition().w, 0.0f);
    EXPECT_FLOAT_EQ(record.GetLinearVelocity().x, 4.0f);

    // The body is moved and stopped first, so the old position and velocity can only come back
    // from the record.
    m_body->SetPosition({9.0f, 9.0f, 9.0f, 0.0f});
    m_body->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    record.ApplyToBody(*m_body);
    EXPECT_FLOAT_EQ(m_body->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(m_body->GetLinearVelocity().z, -2.0f);
}

TEST(VehicleSetupRecordTest, SettersSetTheirBitsAndFlagsClear)
{
    VehicleSetupRecord record;
    record.SetValueB(3.0f);
    record.SetValueC(4.0f);
    record.SetSwitch100(true);
    // TestFlag answers true when at least one of the given bits is set; only one of these two is.
    EXPECT_TRUE(record.TestFlag(VehicleSetupRecord::kValueB | VehicleSetupRecord::kValueA));
    EXPECT_FALSE(record.TestFlag(VehicleSetupRecord::kValueA));
    EXPECT_EQ(record.GetFlags(), 0x160u);
    // From 0x160 this clears 0x100 and 0x20 and leaves 0x40, whose value can still be read.
    record.SetFlag(0x120, false);
    EXPECT_EQ(record.GetFlags(), 0x40u);
    EXPECT_FLOAT_EQ(record.GetValueC(), 4.0f);
}
} // namespace
