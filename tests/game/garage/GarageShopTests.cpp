// The garage's till: the price list with its "Now" factor, free garages, repairs by damage, paying,
// the confirmation's outcomes, nitro refills, the stats bars and gang warfare while inside.
#include "tests/game/garage/GarageFixture.h"

#include "game/garage/GarageShop.h"
#include "game/garage/GarageStatsBars.h"
#include "sound/SoundSystem.h"
#include "sound/SoundVoice.h"
#include "tests/sound/SoundSystemFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Tests the garage's till, mostly as a table of named cases that run against a fresh fixture each.
// A purchase takes two calls: a request picks type, item and price index and answers which screen
// to open, and a confirmation then checks the money, takes it and fits the item. The cases follow
// that path into the account, the editor's setup and the profile's slot, and also cover the stats
// bars and the gang warfare reward. A derived fixture adds a sound system to listen to the
// purchase sound.
struct PriceCase
{
    const char* m_name;
    // The fixture is only declared here, since it needs this struct as its parameter type and is
    // defined after it.
    std::function<void(class GarageShopTest&)> m_check;
};

// The members are public because the cases are lambdas outside the class and reach them through a
// reference.
class GarageShopTest : public GarageFixture, public ::testing::WithParamInterface<PriceCase>
{
public:
    /// A damaged or sound vehicle of model 12 bound to slot 1, taking every group-240 upgrade.
    GarageTestVehicle& Bind(float damage)
    {
        GarageTestVehicle& vehicle = MakeVehicle(12);
        vehicle.m_damage = damage;
        Handling(vehicle).SetWord(240, 0x7FF);
        // The editor has to hold a vehicle before a case can fit anything or ask for a repair
        // price that depends on damage.
        EXPECT_TRUE(m_editor.BindVehicle(1, true, &vehicle));
        return vehicle;
    }
    GarageShop m_shop{m_editor};
};

const PriceCase kPriceCases[] = {
    {"SpringsCost200And2000InTheNowGarage",
     [](GarageShopTest& test) {
         EXPECT_EQ(test.m_shop.GetPrice(12), 200);
         test.m_shop.SetNowGarage(true);
         EXPECT_EQ(test.m_shop.GetPrice(12), 2000);
         // The list ends at 34, so 35 and -1 lie just outside it on either side and must answer 0
         // rather than read past the table.
         EXPECT_EQ(test.m_shop.GetPrice(35), 0) << "no such price";
         EXPECT_EQ(test.m_shop.GetPrice(-1), 0);
     }},
    {"ARepairCostsByDamageWithin50To200",
     [](GarageShopTest& test) {
         struct Row
         {
             float m_damage;
             int32_t m_price;
         };
         // One damage for each part of the range: 0.05 is lifted to the minimum of 50, 0.3 falls
         // between the limits at 150, and 1.0 is held at the maximum of 200.
         for (const Row& row : {Row{0.05f, 50}, Row{0.3f, 150}, Row{1.0f, 200}})
         {
             test.Bind(row.m_damage);
             test.m_shop.SetNowGarage(false);
             EXPECT_EQ(test.m_shop.GetPrice(GarageShop::kRepairPrice), row.m_price) << row.m_damage;
             test.m_shop.SetNowGarage(true);
             // The factor comes after the limits: full damage costs 200 × 10 = 2000 and is not cut
             // back to 200.
             EXPECT_EQ(test.m_shop.GetPrice(GarageShop::kRepairPrice), row.m_price * 10) << row.m_damage;
         }
     }},
    {"Reward6Reward17OrTheTutorialMakeEveryPriceZero",
     [](GarageShopTest& test) {
         test.m_shop.SetNowGarage(true);
         // Way 0 is reward 6, way 1 is reward 17 and way 2 the tutorial. The rewards are cleared
         // on each pass, so each way has to make the prices zero on its own.
         for (int way = 0; way < 3; ++way)
         {
             test.m_account.m_on.clear();
             GarageFlags::SetTutorial(way == 2);
             if (way < 2)
                 test.m_account.m_on.insert(way == 0 ? 6 : 17);
             for (int32_t index = 0; index < GarageShop::kPriceCount; ++index)
                 EXPECT_EQ(test.m_shop.GetPrice(index), 0) << way << " " << index;
         }
         // The flag is static and the last pass left it on; without this the price below would
         // still be 0.
         GarageFlags::SetTutorial(false);
         test.m_account.m_on = {7, 14};
         // The "Now" factor from the top of the case still applies, so 3000 is ten times a base
         // price of 300.
         EXPECT_EQ(test.m_shop.GetPrice(5), 3000) << "other rewards change nothing";
     }},
    {"TooLittleMoneyOpensNotEnouAndBuysNothing",
     [](GarageShopTest& test) {
         test.Bind(0.0f);
         // One short of the 200 that springs cost.
         test.m_account.m_money = 199;
         // The request does not look at the money: it still answers with the confirmation, and the
         // shortage only shows when that is confirmed.
         ASSERT_EQ(test.m_shop.RequestPurchase(GarageShop::EPurchase_Suspension, 0, 12), GarageShop::EOutcome_Confirm);
         EXPECT_STREQ(GarageShop::ScreenOf(GarageShop::EOutcome_Confirm), "BuyConf");
         const GarageShop::EOutcome outcome = test.m_shop.ConfirmPurchase();
         EXPECT_EQ(outcome, GarageShop::EOutcome_NotEnough);
         EXPECT_STREQ(GarageShop::ScreenOf(outcome), "NotEnou");
         EXPECT_EQ(test.m_account.m_money, 199);
         EXPECT_FALSE(test.m_editor.GetSetup().HasPart(240, GarageEditor::kSprings));
         // A failed confirmation also ends the purchase, so the player has to request it again
         // even after getting more money.
         EXPECT_EQ(test.m_shop.ConfirmPurchase(), GarageShop::EOutcome_Nothing) << "the purchase was dropped";
     }},
    {"BuyingSpringsTakesTheMoneyAndFitsThemInTheSlot",
     [](GarageShopTest& test) {
         test.Bind(0.0f);
         test.m_account.m_money = 5000;
         test.m_shop.RequestPurchase(GarageShop::EPurchase_Suspension, 0, 12);
         EXPECT_EQ(test.m_shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
         EXPECT_EQ(test.m_account.m_money, 4800);
         EXPECT_EQ(test.m_editor.GetUpgradeState(240, GarageEditor::kSprings), 3);
         VehicleSetup stored;
         // Reads the setup from the profile's bytes instead of asking the editor, which proves
         // that the purchase was written through to slot 1.
         std::memcpy(static_cast<void*>(&stored),
                     test.m_account.m_block.data() + GarageLayout::SlotOffset(1) + GarageLayout::kSetup, sizeof stored);
         EXPECT_TRUE(stored.HasPart(240, GarageEditor::kSprings)) << "the slot keeps what was bought";
     }},
    {"ADamagedCarsEngineOpensDamagedButARefillIsOffered",
     [](GarageShopTest& test) {
         test.Bind(0.2f);
         const GarageShop::EOutcome outcome = test.m_shop.RequestPurchase(GarageShop::EPurchase_Engine, 1, 8);
         EXPECT_EQ(outcome, GarageShop::EOutcome_Damaged);
         EXPECT_STREQ(GarageShop::ScreenOf(outcome), "Damaged");
         // A refused request leaves nothing pending, so a later confirmation cannot buy the engine
         // part after all.
         EXPECT_EQ(test.m_shop.GetPurchaseType(), GarageShop::EPurchase_None);
         for (const int32_t type : {GarageShop::EPurchase_Suspension, GarageShop::EPurchase_Accessory,
                                    GarageShop::EPurchase_Paint, GarageShop::EPurchase_Body})
             EXPECT_EQ(test.m_shop.RequestPurchase(type, 0, 3), GarageShop::EOutcome_Damaged) << type;
         // These types stay on offer for a damaged car, repair among them, or the car could never
         // get out of that state. None is confirmed here, so a pending purchase must not block the
         // next request.
         for (const int32_t type : {GarageShop::EPurchase_NitroRefill, GarageShop::EPurchase_Repair,
                                    GarageShop::EPurchase_Identity, GarageShop::EPurchase_Ammunition})
             EXPECT_EQ(test.m_shop.RequestPurchase(type, 0, 2), GarageShop::EOutcome_Confirm) << type;
     }},
    {"TheLargeRefillAt30Of40FillsTo40",
     [](GarageShopTest& test) {
         test.Bind(0.0f);
         test.m_account.m_money = 1000;
         // Fitted directly, past the till, so the 400 missing at the end were paid for the refill
         // alone.
         test.m_editor.FitUpgrade(240, GarageEditor::kNitroKit);
         test.m_editor.GetSetup().SetBoostTime(30.0f);
         test.m_shop.RequestPurchase(GarageShop::EPurchase_NitroRefill, 2, 18);
         EXPECT_EQ(test.m_shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
         EXPECT_EQ(test.m_editor.GetSetup().GetBoostTime(), 40.0f);
         EXPECT_EQ(test.m_account.m_money, 600);
         EXPECT_EQ(GarageStatsBars::Nitro(40.0f, 1.0f), 100.0f);
         // A second argument of 0 has to give an empty bar even with all 40 left.
         EXPECT_EQ(GarageStatsBars::Nitro(40.0f, 0.0f), 0.0f);
     }},
    {"TheSpeedBarAnswers100ForACarAndNeverANaN",
     [](GarageShopTest&) {
         // Both blocks start zeroed, so any word not set below reads as 0. The check on h[0]
         // further down relies on that.
         HandlingBlock h{};
         HandlingBlock b{};
         h.SetFloat(18, 50.0f);
         h.SetFloat(13, 1.0f);
         b.SetFloat(GarageEditor::kSpeedScale, 1.0f);
         b.SetFloat(GarageEditor::kAccelScale, 1.0f);
         EXPECT_EQ(GarageStatsBars::Speed(h, b, false), 100.0f);
         h.SetFloat(13, 0.0f);
         EXPECT_EQ(GarageStatsBars::Speed(h, b, false), 0.0f) << "h[13] of 0";
         EXPECT_EQ(GarageStatsBars::Acceleration(h, b, false), 0.0f) << "h[0] of 0";
         EXPECT_EQ(GarageStatsBars::Acceleration(h, b, true), 0.0f);
         h.SetFloat(97, 0.0f);
         EXPECT_EQ(GarageStatsBars::Speed(h, b, true), 0.0f) << "no cubic without h[97]";
         // With h[0] no longer 0, the NaN in h[18] is the only thing left that can spoil the
         // result. A NaN equals nothing, so the comparison with 0 would fail if it got through.
         h.SetFloat(0, 1.0f);
         h.SetFloat(18, std::numeric_limits<float>::quiet_NaN());
         EXPECT_EQ(GarageStatsBars::Acceleration(h, b, false), 0.0f);
         // A motorbike: -0.0473 × 1 × v³ + 1 × v + 19.444445 × 1 = 0 has one real root.
         h.SetFloat(97, 1.0f);
         h.SetFloat(96, 1.0f);
         h.SetFloat(43, 1.0f);
         // The root lies near v = 8.4, where 0.0473 × v³ is about 28.0 and v + 19.4 about 27.8.
         // h[18] still holds the NaN, so the motorbike's bar must come out without it.
         const float bar = GarageStatsBars::Speed(h, b, true);
         EXPECT_GT(bar, 0.0f);
         EXPECT_LT(bar, 100.0f);
     }},
    {"GangWarfareSwitchedOnIsOffInsideAndOnAgainAfter",
     [](GarageShopTest& test) {
         test.m_account.m_earned = {GarageAccount::kGangWarfareReward};
         test.m_account.m_on = {GarageAccount::kGangWarfareReward};
         test.m_shop.EnterGarage();
         EXPECT_FALSE(test.m_account.IsRewardUnlocked(GarageAccount::kGangWarfareReward));
         test.m_shop.LeaveGarage();
         EXPECT_TRUE(test.m_account.IsRewardUnlocked(GarageAccount::kGangWarfareReward));
         // The second round starts with the reward earned but switched off. Leaving has to bring
         // back the state found on entry, not simply switch the reward on.
         test.m_account.m_on.clear();
         test.m_shop.EnterGarage();
         test.m_shop.LeaveGarage();
         EXPECT_FALSE(test.m_account.IsRewardUnlocked(GarageAccount::kGangWarfareReward)) << "off stays off";
     }},
    {"ANewIdentityClearsTheVehiclesAndTheSlotsFelony",
     [](GarageShopTest& test) {
         GarageTestVehicle& vehicle = test.MakeVehicle(12);
         // Set before the vehicle is bound, because binding a new one copies its felony into the
         // slot. That is why this case does not use Bind.
         test.m_felony.m_levels[&vehicle] = 0.6f;
         ASSERT_TRUE(test.m_editor.BindVehicle(1, true, &vehicle));
         EXPECT_FLOAT_EQ(test.m_editor.GetStoredFelony(), 0.6f) << "a new vehicle's felony goes into its slot";
         test.m_account.m_money = 100;
         ASSERT_EQ(test.m_shop.RequestPurchase(GarageShop::EPurchase_Identity, 0, 1), GarageShop::EOutcome_Confirm);
         EXPECT_EQ(test.m_shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
         // The price is exactly the 100 in the account, so having just enough must pass.
         EXPECT_EQ(test.m_account.m_money, 0);
         // Both copies have to go: a level left on the vehicle or in the slot would keep the old
         // felony alive.
         EXPECT_EQ(test.m_felony.m_levels[&vehicle], 0.0f);
         EXPECT_EQ(test.m_editor.GetStoredFelony(), 0.0f);
     }},
};
} // namespace

TEST_P(GarageShopTest, Case)
{
    GetParam().m_check(*this);
}

// The case name serves as the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Prices, GarageShopTest, ::testing::ValuesIn(kPriceCases),
                         [](const ::testing::TestParamInfo<PriceCase>& param) { return param.param.m_name; });

namespace
{
/// The shop with a started sound system whose bank slot 0 holds six sounds.
class GarageShopSoundTest : public GarageShopTest
{
protected:
    GarageShopSoundTest()
    {
        // Six sounds are needed for index 5, the one a purchase plays, to exist.
        EXPECT_TRUE(m_sound.Register(GarageShop::kPurchaseSoundSlot, std::vector<TestSound>(6)));
        SetService<SoundSystem>(EService_SoundSystem, m_sound.m_system.get());
    }
    // This body runs before m_sound is destroyed, so the service table never points at a sound
    // system that is gone.
    ~GarageShopSoundTest() override { SetService<SoundSystem>(EService_SoundSystem, nullptr); }

    /// The voices that play a sound of bank slot 0, as "sound pitch volume".
    std::vector<std::string> BankZeroVoices()
    {
        std::vector<std::string> voices;
        for (int index = 0; index < SoundSystem::kVoiceCount; ++index)
        {
            const Voice& voice = m_sound.m_system->GetVoice(index);
            // A free voice is skipped, so only sounds started from this bank and still held by a
            // voice are listed.
            if (!voice.IsFree() && voice.GetBank() == GarageShop::kPurchaseSoundSlot)
                voices.push_back(std::to_string(voice.GetSound()) + " " + std::to_string(voice.GetPitch()) + " " +
                                 std::to_string(voice.GetVolume()));
        }
        return voices;
    }

    SoundSystemFixture m_sound;
};
} // namespace

// TEST_F on a parameterised fixture works as long as nothing calls GetParam, since no case is
// supplied here.
TEST_F(GarageShopSoundTest, APurchasePlaysSoundFiveOfBankZeroOnceAndTooLittleMoneyIsSilent)
{
    Bind(0.0f);
    m_account.m_money = 150;
    ASSERT_EQ(m_shop.RequestPurchase(GarageShop::EPurchase_Suspension, 0, 12), GarageShop::EOutcome_Confirm);
    EXPECT_EQ(m_shop.ConfirmPurchase(), GarageShop::EOutcome_NotEnough);
    EXPECT_TRUE(BankZeroVoices().empty()) << "not enough money: no sound";

    m_account.m_money = 500;
    // Requested anew, because the refused confirmation dropped the first purchase.
    ASSERT_EQ(m_shop.RequestPurchase(GarageShop::EPurchase_Suspension, 0, 12), GarageShop::EOutcome_Confirm);
    EXPECT_EQ(m_shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
    // Compares the whole list, so a sound played twice would fail as well. The one entry reads "5
    // 1.000000 1.000000", as std::to_string writes six decimals.
    EXPECT_EQ(BankZeroVoices(), std::vector<std::string>{"5 " + std::to_string(1.0f) + " " + std::to_string(1.0f)});
}
