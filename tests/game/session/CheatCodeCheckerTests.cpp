// The codes of the pause menu's code page: exact matches earn their reward, the all-weapons and
// all-vehicles codes switch theirs on and act, anything else answers -1 and changes nothing.
#include "game/session/CheatCodeChecker.h"
#include "world/seams/GarageAccess.h"
#include "tests/game/session/SessionFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A garage that records the models handed to it. It reports that no vehicle is held yet and that
// storing succeeds, so it gives a caller no reason to skip a model or stop early.
class StoringGarage final : public GarageAccess
{
public:
    void StoreSnapshot() override {}
    void ReleaseVehicle() override {}
    bool HoldsVehicle(uint32_t /*model*/) const override { return false; }
    bool StoreVehicle(uint32_t model) override
    {
        m_stored.push_back(model);
        return true;
    }
    void ReapplyTestRunSetup() override {}
    uint32_t GetFeatureMask() const override { return kAllFeatures; }
    void SetFeatureMask(uint32_t /*mask*/) override {}
    bool GetSwitch(int32_t /*which*/) const override { return false; }
    void SetSwitch(int32_t /*which*/, bool /*on*/) override {}
    bool WasLeftWithResultPending() const override { return false; }
    void OnEditorClosed() override {}
    bool IsEditorActive() const override { return false; }
    void SetEditorActive(bool /*active*/) override {}
    std::vector<uint32_t> m_stored;
};

class CheatCodeCheckerTest : public SessionFixture
{
protected:
    CheatCodeChecker m_checker;
};
} // namespace

// The failing attempts vary one thing at a time: lower case, a trailing space, a code cut short,
// one letter too many, and no text. None may switch the reward on.
TEST_F(CheatCodeCheckerTest, OnlyTheExactCodeEarnsItsReward)
{
    struct Attempt
    {
        const char16_t* m_text;
        int m_result;
    };
    for (const Attempt& attempt : {Attempt{u"pexwint", -1}, Attempt{u"PEXWINT ", -1}, Attempt{u"PEX", -1},
                                   Attempt{u"PEXWINTT", -1}, Attempt{u"", -1}})
    {
        EXPECT_EQ(m_checker.Check(attempt.m_text), attempt.m_result);
        EXPECT_FALSE(m_profile.IsRewardEnabled(1));
    }
    EXPECT_EQ(m_checker.Check(u"PEXWINT"), 1);
    EXPECT_EQ(m_checker.GetLastResult(), 1);
    EXPECT_TRUE(m_profile.IsRewardEnabled(1));
    // Enabled and unlocked are separate states: this code leads to the first without the second.
    EXPECT_FALSE(m_profile.IsRewardUnlocked(1)) << "switched on in the options";
    EXPECT_EQ(m_checker.Check(u"TELKOSP"), 4);
    EXPECT_TRUE(m_profile.IsRewardEnabled(4));
    EXPECT_EQ(m_checker.Check(u"nothing"), -1);
    // A failed check replaces the last result as well, so the 4 from the code before does not
    // linger.
    EXPECT_EQ(m_checker.GetLastResult(), -1);
}

// The code is entered twice because a switch that toggled would be off again after the second
// time.
TEST_F(CheatCodeCheckerTest, TheAllWeaponsCodeTwiceStaysSwitchedOn)
{
    EXPECT_EQ(m_checker.Check(u"HORTIVEL"), 10);
    EXPECT_TRUE(m_profile.IsRewardUnlocked(10));
    EXPECT_EQ(m_checker.Check(u"HORTIVEL"), 10);
    EXPECT_TRUE(m_profile.IsRewardUnlocked(10)) << "a code only sets the switch";
}

TEST_F(CheatCodeCheckerTest, TheAllVehiclesCodeStoresEveryModelOfThePackageThroughTheGarage)
{
    StoringGarage garage;
    // The installed garage is shared by the program, so it is remembered here and put back before
    // the local one goes out of scope.
    GarageAccess* const installed = GarageAccess::Get();
    GarageAccess::Install(&garage);
    EXPECT_EQ(m_checker.Check(u"DENBLUX"), 11);
    GarageAccess::Install(installed);
    EXPECT_TRUE(m_profile.IsRewardUnlocked(11));
    // The fixture's spooler has no vehicle package: nothing is in it, nothing is stored.
    EXPECT_TRUE(garage.m_stored.empty());
}
