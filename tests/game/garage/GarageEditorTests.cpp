// The vehicle editor model: counting and finding stored vehicles, the cube root, colour steps and
// colours read from event names, upgrade states with the engine stages' order, the nitro refills,
// binding the player's vehicle on entry and the turntable's blend.
#include "tests/game/garage/GarageFixture.h"

#include "game/garage/CubeRoot.h"
#include "game/garage/GarageExitFade.h"
#include "game/garage/GarageShop.h"
#include "game/garage/GarageTurntable.h"

#include <cmath>
#include <functional>

namespace
{
// Pairs a case name with a callback on the editor fixture; TEST_P at the end runs one table row
// per test. The cases share a single GarageEditor, which the fixture releases before and after a
// test, because the editor and a bound vehicle refer to each other and the vehicles die with the
// fixture. Most cases follow one path: make a vehicle, set its model's handling words, bind it to
// a garage slot, act through the editor, then read back the state, the slot bytes or the messages
// the vehicle received.
struct EditorCase
{
    const char* m_name;
    // The class is only declared here, inside the parameter type; its definition follows because
    // its base needs EditorCase complete.
    std::function<void(class GarageEditorTest&)> m_check;
};

class GarageEditorTest : public GarageFixture, public ::testing::WithParamInterface<EditorCase>
{
public:
    using GarageFixture::MakeVehicle;
    using GarageFixture::PutSlot;
    using GarageFixture::SlotWord;
    MemoryGarageAccount& Account() { return m_account; }
    GarageEditor& Editor() { return m_editor; }

    /// A vehicle of the model with the given group-240 upgrade mask, bound as new to a free slot.
    GarageTestVehicle& BindWithMask(uint32_t model, uint32_t mask)
    {
        GarageTestVehicle& vehicle = MakeVehicle(model);
        Handling(vehicle).SetWord(240, mask);
        // Word 271 holds the standard equipment. Clearing it means the upgrade states come from
        // the mask alone.
        Handling(vehicle).SetWord(271, 0);
        // An EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference can't do.
        EXPECT_TRUE(m_editor.BindVehicle(m_editor.FindSlotForModel(model, true), true, &vehicle));
        return vehicle;
    }
};

constexpr uint32_t kAllEngine = GarageEditor::kStage1 | GarageEditor::kStage2 | GarageEditor::kStage3;
// The three refill bits; 256 belongs to size 0, as the end of the nitro case shows.
constexpr uint32_t kRefills = 256 | 512 | 1024;

const EditorCase kEditorCases[] = {
    {"CountStoredVehiclesAnswersOneWithNoneAnd76WithAHundred",
     [](GarageEditorTest& test) {
         // The result isn't a plain count: an empty garage gives 1 and a hundred stored vehicles
         // give 76. IsAnyStored is what tells an empty garage apart.
         EXPECT_EQ(test.Editor().CountStoredVehicles(), 1);
         EXPECT_FALSE(test.Editor().IsAnyStored());
         for (int slot = 1; slot <= 100; ++slot)
             test.PutSlot(slot, uint32_t(slot));
         EXPECT_EQ(test.Editor().CountStoredVehicles(), 76);
         EXPECT_TRUE(test.Editor().IsAnyStored());
     }},
    {"TheCubeRootKeepsTheSignAndAnswersZeroForZero",
     [](GarageEditorTest&) {
         EXPECT_NEAR(CubeRoot(-27.0f), -3.0f, 1.0e-3f);
         EXPECT_NEAR(CubeRoot(8.0f), 2.0f, 1.0e-3f);
         EXPECT_NEAR(CubeRoot(1000.0f), 10.0f, 1.0e-2f);
         // Zero is compared exactly, while the other roots are allowed a small error.
         EXPECT_EQ(CubeRoot(0.0f), 0.0f);
     }},
    {"AColourStepOf10At250Gives255AndTheColourCanBeRestored",
     [](GarageEditorTest& test) {
         GarageTestVehicle& vehicle = test.BindWithMask(12, 0);
         // A paint part must be selected before the colour steps, as the channels read 0 with none
         // selected.
         test.Editor().SelectPaintPart(GarageEditor::PartIdFromName("base"));
         test.Editor().GetSetup().SetColourBytes(250, 3, 9);
         // 250 + 10 = 260 is held at 255, and in the next step 3 - 10 = -7 is held at 0. Channel 2
         // isn't stepped and stays 9.
         test.Editor().StepColour(0, 10);
         test.Editor().StepColour(1, -10);
         EXPECT_EQ(test.Editor().GetColourChannel(0), 255);
         EXPECT_EQ(test.Editor().GetColourChannel(1), 0);
         EXPECT_EQ(test.Editor().GetColourChannel(2), 9);
         EXPECT_EQ(vehicle.m_messageKinds.back(), 42) << "the vehicle hears of its new colour";
         // Restoring goes back to the colour before the first step, so channel 0 is 250 again and
         // not the clamped 255 less 10.
         test.Editor().RestoreColour();
         EXPECT_EQ(test.Editor().GetColourChannel(0), 250);
         test.Editor().SelectPaintPart(GarageEditor::kPartNone);
         EXPECT_EQ(test.Editor().GetColourChannel(2), 0) << "no part selected";
     }},
    {"ColoursFromEventNamesClampAndKeepChannelsTheyCannotRead",
     [](GarageEditorTest&) {
         struct Row
         {
             const char* m_text;
             float m_expected[3];
         };
         // The starting value differs from the clamped ends 0 and 1, so a channel that was left
         // alone can be told from one that was written.
         const float kept = 0.5f;
         // Values are divided by 255, so 51 gives 0.2 and 102 gives 0.4. Finite numbers out of
         // range are clamped (300 to 1, -4 to 0), while nan, inf and letters leave the channel as
         // it was.
         for (const Row& row : {Row{"r=255 g=0 b=51", {1.0f, 0.0f, 0.2f}}, Row{"g=102", {kept, 0.4f, kept}},
                                Row{"r=nan g=inf b=300", {kept, kept, 1.0f}}, Row{"r=-4 b=x", {0.0f, kept, kept}},
                                Row{"", {kept, kept, kept}}})
         {
             float colour[3] = {kept, kept, kept};
             GarageEditor::ParseColour(row.m_text, colour);
             for (int channel = 0; channel < 3; ++channel)
                 EXPECT_NEAR(colour[channel], row.m_expected[channel], 1.0e-5f) << row.m_text << " " << channel;
         }
         EXPECT_EQ(GarageEditor::PartIdFromName("fspoiler"), 35);
         EXPECT_EQ(GarageEditor::PartIdFromName("rbumper"), 36);
         // Text that names no part gives 999, so a colour text isn't mistaken for a part.
         EXPECT_EQ(GarageEditor::PartIdFromName("r=3"), 999);
     }},
    {"StageThreeIsOfferedOnlyAfterStageTwo",
     [](GarageEditorTest& test) {
         test.BindWithMask(12, kAllEngine);
         GarageEditor& editor = test.Editor();
         EXPECT_FALSE(editor.IsEngineOrderSwapped());
         // State 1 means the upgrade is offered, 3 that it is fitted and 0 that it can't be had
         // now. All three stage bits are in the mask, so the zeros below come from the stage
         // order.
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage1), 1);
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage2), 0);
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage3), 0);
         editor.FitUpgrade(240, GarageEditor::kStage1);
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage1), 3);
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage2), 1);
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage3), 0);
         editor.FitUpgrade(240, GarageEditor::kStage2);
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage3), 1);
     }},
    {"OnASwappedModelStageBits32And64TradePlaces",
     [](GarageEditorTest& test) {
         // The mask has bit 64 but not bit 32, and that gap is what marks the engine order as
         // swapped.
         test.BindWithMask(12, GarageEditor::kStage1 | GarageEditor::kStage3);
         GarageEditor& editor = test.Editor();
         EXPECT_TRUE(editor.IsEngineOrderSwapped());
         // Stage 1 has to be fitted first, or the second stage would not be offered in either
         // order.
         editor.FitUpgrade(240, GarageEditor::kStage1);
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage2), 1) << "stage 2 is the model's bit 64";
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage3), 0) << "bit 32 is not the model's";
         // The account starts with no money, so the purchase needs funds before it is requested.
         test.Account().m_money = 5000;
         GarageShop shop(editor);
         ASSERT_EQ(shop.RequestPurchase(GarageShop::EPurchase_Engine, 2, 9), GarageShop::EOutcome_Confirm);
         // Item 2 was requested, but the shop holds item 3: the swap is applied when the request
         // is made, before it is confirmed.
         EXPECT_EQ(shop.GetPurchaseItem(), 3);
         EXPECT_EQ(shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
         // The set-up records the model's own bit, 64. Asking for kStage2 afterwards is translated
         // to the same bit and so reads as fitted.
         EXPECT_TRUE(editor.GetSetup().HasPart(240, GarageEditor::kStage3));
         EXPECT_EQ(editor.GetUpgradeState(240, GarageEditor::kStage2), 3);
     }},
    {"UpgradeStatesWithoutAVehicleOutsideTheGroupsAndForStandardEquipment",
     [](GarageEditorTest& test) {
         // Asked before a vehicle is bound, so the answer is -1 even for a valid group.
         EXPECT_EQ(test.Editor().GetUpgradeState(240, GarageEditor::kSprings), -1);
         GarageTestVehicle& vehicle = test.BindWithMask(12, GarageEditor::kSprings | GarageEditor::kDampers);
         // 239 and 244 lie outside the upgrade groups and give -1, unlike a valid group whose
         // model lacks the part, which gives 0.
         EXPECT_EQ(test.Editor().GetUpgradeState(244, GarageEditor::kSprings), -1);
         EXPECT_EQ(test.Editor().GetUpgradeState(239, GarageEditor::kSprings), -1);
         EXPECT_EQ(test.Editor().GetUpgradeState(240, GarageEditor::kBrakes), 0);
         // Must come after BindWithMask, which clears word 271. State 2 stands for standard
         // equipment and wins over the offer in word 240.
         GarageFixture::Handling(vehicle).SetWord(271, GarageEditor::kDampers);
         EXPECT_EQ(test.Editor().GetUpgradeState(240, GarageEditor::kDampers), 2) << "any standard bit counts";
         GarageFixture::Handling(vehicle).SetWord(241, GarageEditor::kPaintBase);
         EXPECT_EQ(test.Editor().GetUpgradeState(241, GarageEditor::kPaintBase), 1);
         EXPECT_EQ(test.Editor().GetUpgradeState(241, 32), 0);
     }},
    {"NitroRefillsFollowTheTanksSizes",
     [](GarageEditorTest& test) {
         // The model accepts the kit and all three refills, so until the last check a refusal
         // comes from the missing kit or from the amount in the tank.
         test.BindWithMask(12, GarageEditor::kNitroKit | kRefills);
         GarageEditor& editor = test.Editor();
         EXPECT_FALSE(editor.CanBuyNitro(0)) << "no kit fitted";
         editor.FitUpgrade(240, GarageEditor::kNitroKit);
         struct Row
         {
             float m_amount;
             bool m_factorTwo;
             bool m_sizes[3];
         };
         // Each row gives the nitro left, whether the doubling reward is on, and whether sizes 0,
         // 1 and 2 may be bought. At 35 the plain tank takes only size 0, but the doubled one
         // takes size 1 too; the plain tank refuses all sizes at 40 and the doubled one at 80.
         for (const Row& row : {Row{0.0f, false, {true, true, true}}, Row{15.0f, false, {true, true, false}},
                                Row{30.0f, false, {true, true, false}}, Row{35.0f, false, {true, false, false}},
                                Row{40.0f, false, {false, false, false}}, Row{35.0f, true, {true, true, false}},
                                Row{10.0f, true, {true, true, true}}, Row{50.0f, true, {true, true, false}},
                                Row{80.0f, true, {false, false, false}}})
         {
             // The reward is switched through the unlocked set, and each row sets or clears it so
             // nothing carries over from the row before.
             if (row.m_factorTwo)
                 test.Account().m_on.insert(GarageAccount::kDoubleNitroReward);
             else
                 test.Account().m_on.erase(GarageAccount::kDoubleNitroReward);
             editor.GetSetup().SetBoostTime(row.m_amount);
             for (int size = 0; size < 3; ++size)
                 EXPECT_EQ(editor.CanBuyNitro(size), row.m_sizes[size]) << row.m_amount << " size " << size;
         }
         // With no reward and an empty tank all sizes would fit, so the refusal below can only
         // come from the model's mask.
         test.Account().m_on.clear();
         editor.GetSetup().SetBoostTime(0.0f);
         // The mask changes after binding and takes effect at once, so the editor reads the
         // model's handling rather than a copy taken when it bound the vehicle.
         GarageFixture::Handling(*static_cast<GarageTestVehicle*>(editor.GetVehicle()))
             .SetWord(240, GarageEditor::kNitroKit | 256);
         EXPECT_TRUE(editor.CanBuyNitro(0));
         EXPECT_FALSE(editor.CanBuyNitro(1)) << "the model does not take the medium refill";
     }},
    {"EnteringInAStoredModelBindsSlotZeroWithAnOverwritePending",
     [](GarageEditorTest& test) {
         test.PutSlot(9, 12);
         GarageTestVehicle& vehicle = test.MakeVehicle(12);
         // Model 12 is already stored in slot 9, so the vehicle is bound to slot 0 and the stored
         // one stays untouched until the overwrite is confirmed.
         test.Editor().TakePlayerVehicle(&vehicle);
         EXPECT_EQ(test.Editor().GetVehicle(), &vehicle);
         EXPECT_EQ(test.Editor().GetSlot(), 0);
         EXPECT_TRUE(test.Editor().IsOverwritePending());
         EXPECT_EQ(test.SlotWord(0), 12u);
         // With true the search gives the slot the model is stored in; with false a stored model
         // gives slot 0, the one used while an overwrite is pending.
         EXPECT_EQ(test.Editor().FindSlotForModel(12, true), 9);
         EXPECT_EQ(test.Editor().FindSlotForModel(12, false), 0);
         EXPECT_EQ(test.Editor().FindStoredSlot(12), 9);
         EXPECT_EQ(vehicle.m_messageKinds.back(), 57);
         // The vehicle holds a pointer to the editor's own set-up, not a copy, so the editor has
         // to take it back when it lets the vehicle go.
         EXPECT_EQ(vehicle.GetSetup(), &test.Editor().GetSetup());
     }},
    {"EnteringInANewModelStoresItInTheFirstFreeSlot",
     [](GarageEditorTest& test) {
         // Slot 1 is taken by another model, which makes slot 2 the first free one.
         test.PutSlot(1, 12);
         GarageTestVehicle& vehicle = test.MakeVehicle(13);
         test.Editor().TakePlayerVehicle(&vehicle);
         EXPECT_EQ(test.Editor().GetSlot(), 2);
         EXPECT_FALSE(test.Editor().IsOverwritePending());
         EXPECT_EQ(test.SlotWord(2), 13u);
         EXPECT_EQ(test.Editor().GetEntryModelWord(), 13u);
         // Passing null means the player has no vehicle: the editor releases the one it holds and
         // clears that vehicle's set-up pointer.
         test.Editor().TakePlayerVehicle(nullptr);
         EXPECT_EQ(test.Editor().GetVehicle(), nullptr) << "on foot nothing is edited";
         EXPECT_EQ(vehicle.GetSetup(), nullptr) << "the released vehicle dropped the garage's set-up";
     }},
    {"TheTurntablesBlendReachesTheNewPoseAfter120Ticks",
     [](GarageEditorTest& test) {
         GarageTestVehicle& vehicle = test.MakeVehicle(12);
         HandlingBlock& handling = GarageFixture::Handling(vehicle);
         handling.SetFloat(GarageTurntable::kCameraAzimuth, 30.0f);
         handling.SetFloat(GarageTurntable::kCameraElevation, 20.0f);
         handling.SetFloat(GarageTurntable::kCameraDistance, 6.0f);
         handling.SetFloat(GarageTurntable::kCameraHeight, 1.0f);
         GarageTurntable turntable;
         turntable.Reset(1);
         const float before = turntable.GetAzimuth();
         turntable.SetVehicle(&vehicle);
         // The camera's azimuth is relative to the garage: its heading turned by 180 degrees, plus
         // the model's 30.
         const float target = GarageData::GetGarageHeading(1) + 180.0f + 30.0f;
         // Runs one tick short of the full 120, so the azimuth must still be between the old and
         // new pose. The next update ends the blend.
         for (int tick = 0; tick < 119; ++tick)
             turntable.Update();
         EXPECT_GT(turntable.GetBlend(), 0.0f);
         EXPECT_NE(turntable.GetAzimuth(), target);
         EXPECT_NE(turntable.GetAzimuth(), before);
         turntable.Update();
         // The blend counts down and is exactly 0 when finished, at which point the azimuth is the
         // target itself.
         EXPECT_EQ(turntable.GetBlend(), 0.0f);
         EXPECT_FLOAT_EQ(turntable.GetAzimuth(), target);
         EXPECT_FLOAT_EQ(turntable.GetDistance(), 6.0f);
         const Vector4 lookAt = turntable.GetLookAt();
         EXPECT_FLOAT_EQ(lookAt.y, GarageData::GetGaragePosition(1).y + 1.0f + 0.5f + 0.8f);
         const Vector4 camera = turntable.GetCameraPosition();
         const float dx = camera.x - lookAt.x;
         const float dy = camera.y - lookAt.y;
         const float dz = camera.z - lookAt.z;
         // Turns the azimuth into the angle used with cosine for x and sine for z, which is 90
         // degrees further on.
         const float radians = (target + 90.0f) * 3.14159265f / 180.0f;
         EXPECT_NEAR(dx, 6.0f * std::cos(radians), 1.0e-3f) << "no world to pull the camera in";
         EXPECT_NEAR(dz, 6.0f * std::sin(radians), 1.0e-3f);
         // The elevation adds height without shortening the horizontal radius: that stays 6 while
         // the camera rises by 6 * sin(20°), about 2.05.
         EXPECT_NEAR(dy, 6.0f * std::sin(20.0f * 3.14159265f / 180.0f), 1.0e-3f);
     }},
    {"TheExitFadeHoldsWhileFrozenThenFadesInASecond",
     [](GarageEditorTest&) {
         GarageExitFade fade;
         // The freeze is a global flag, so the case has to clear it again itself. While it is set,
         // 300 updates leave the fade at full alpha.
         GarageFlags::SetFreezeCountdown(true);
         for (int tick = 0; tick < 300; ++tick)
             EXPECT_TRUE(fade.Update());
         EXPECT_EQ(fade.GetAlpha(), 1.0f);
         GarageFlags::SetFreezeCountdown(false);
         int ticks = 0;
         // The limit of 1000 keeps the loop from running forever if the fade doesn't end.
         while (fade.Update() && ticks < 1000)
             ++ticks;
         // The update that ends the fade returns false and isn't counted, so a fade of 120 updates
         // gives 119, with one tick allowed either way.
         EXPECT_NEAR(ticks, 119, 1);
     }},
    {"TheExitIsTheTestPositionTheVehicleExitOrTheOnFootExit",
     [](GarageEditorTest& test) {
         GarageTestVehicle& vehicle = test.MakeVehicle(12);
         // No preview vehicle is set yet, so the exit is the one on foot. The steps below add
         // first a vehicle and then a test run, and each takes precedence over what came before.
         const Vector4 foot = test.Editor().GetExitPosition(2);
         EXPECT_EQ(foot.x, GarageData::GetOnFootExitPosition(2).x);
         test.Editor().SetPreviewVehicle(&vehicle);
         EXPECT_EQ(test.Editor().GetExitPosition(2).z, GarageData::GetVehicleExitPosition(2).z);
         test.Editor().SetTestRunPosition(Vector4{1.0f, 2.0f, 3.0f, 1.0f});
         // The stored position is used while this flag is on. The flag is global, so it is cleared
         // at the end of the case.
         GarageFlags::SetTestRunActive(true);
         EXPECT_EQ(test.Editor().GetExitPosition(2).y, 2.0f);
         GarageFlags::SetTestRunActive(false);
     }},
    {"TuningStatsAnswerZeroForAZeroModelValue",
     [](GarageEditorTest& test) {
         GarageTestVehicle& vehicle = test.BindWithMask(12, 0);
         // A model value of zero must give a factor and a stat of exactly 0; an infinity or a NaN
         // from dividing by it would fail these comparisons.
         GarageFixture::Handling(vehicle).SetFloat(27, 0.0f);
         test.Editor().ComputeStatFactors();
         test.Editor().ApplyTuning();
         EXPECT_EQ(test.Editor().GetStatFactor(3), 0.0f);
         EXPECT_EQ(test.Editor().GetTuningStat(27), 0.0f);
         GarageFixture::Handling(vehicle).SetFloat(18, 2.0f);
         // The factors are computed again, and before the tuning is applied, because the model
         // value has just changed.
         test.Editor().ComputeStatFactors();
         test.Editor().ApplyTuning();
         const float stat = test.Editor().GetTuningStat(18);
         EXPECT_TRUE(stat > 0.0f && stat <= 1.0f) << stat;
     }},
    {"RebindingTheEditedVehicleToAnotherSlotTakesWhatWasBought",
     [](GarageEditorTest& test) {
         // Storing model 12 beforehand makes the entry below use slot 0 with an overwrite pending.
         test.PutSlot(4, 12);
         GarageTestVehicle& vehicle = test.MakeVehicle(12);
         GarageFixture::Handling(vehicle).SetWord(240, GarageEditor::kSprings);
         test.Editor().TakePlayerVehicle(&vehicle);
         ASSERT_EQ(test.Editor().GetSlot(), 0);
         // The purchase is made while the vehicle is still in slot 0, so slot 4 knows nothing of
         // it yet.
         test.Editor().FitUpgrade(240, GarageEditor::kSprings);
         // The overwrite confirmed: the vehicle goes into the stored model's slot.
         ASSERT_TRUE(test.Editor().BindVehicle(test.Editor().FindSlotForModel(12, true), false, &vehicle));
         EXPECT_EQ(test.Editor().GetSlot(), 4);
         // The vehicle was bound as not new, yet the springs are fitted: the edited set-up was
         // carried into slot 4 instead of being replaced by what the slot held.
         EXPECT_EQ(test.Editor().GetUpgradeState(240, GarageEditor::kSprings), 3);
         // Reads the set-up out of the profile's bytes, which shows that the purchase reached the
         // block and not just the editor's state.
         VehicleSetup stored;
         std::memcpy(static_cast<void*>(&stored),
                     test.Account().m_block.data() + GarageLayout::SlotOffset(4) + GarageLayout::kSetup, sizeof stored);
         EXPECT_TRUE(stored.HasPart(240, GarageEditor::kSprings));
         // A load lets go of the vehicle; the tracked slot binds it again.
         test.Editor().SetTrackedSlot(&vehicle);
         test.Editor().ReleaseVehicle();
         EXPECT_EQ(test.Editor().RebindSavedVehicle(&vehicle), 4);
         EXPECT_EQ(test.Editor().RebindSavedVehicle(&vehicle), -1) << "a vehicle is edited already";
     }},
    {"AVehicleDeletedAtALevelsEndIsForgottenAndTheTrackedSlotBindsItsSuccessor",
     [](GarageEditorTest& test) {
         GarageTestVehicle& vehicle = test.BindWithMask(12, 0);
         test.Editor().SetTrackedSlot(&vehicle);
         test.Editor().SetPreviewVehicle(&vehicle);
         // Read before the vehicle is forgotten, so it can be compared with the slot the successor
         // gets.
         const int slot = test.Editor().GetSlot();
         // Both the edited and the preview pointer must be dropped, since either would otherwise
         // point to a deleted vehicle.
         test.Editor().ForgetVehicle(vehicle);
         EXPECT_EQ(test.Editor().GetVehicle(), nullptr);
         EXPECT_EQ(test.Editor().GetPreviewVehicle(), nullptr);
         test.Editor().UpdateTrackedRecord();   // reads no vehicle
         GarageTestVehicle& successor = test.MakeVehicle(12);
         // The successor is a different object of the same model, so the match rests on the
         // tracked slot and not on the old vehicle's address.
         EXPECT_EQ(test.Editor().RebindSavedVehicle(&successor), slot);
     }},
    {"ANewVehicleTakesAFreshSetUpAndAModelWithoutAVehicleIsRefused",
     [](GarageEditorTest& test) {
         uint8_t* const slot = test.Account().m_block.data() + GarageLayout::SlotOffset(6);
         // Fills the slot's set-up with leftovers, so having no fitted parts shows that binding as
         // new started afresh.
         std::memset(slot + GarageLayout::kSetup, 0x33, GarageLayout::kSetupSize);
         GarageTestVehicle& vehicle = test.MakeVehicle(14);
         // Paint 3 takes its colour from word 142 + 3 = 145. The channels are read from the top
         // byte down, 0x11, 0x22 and 0x33, and the lowest byte, 0x44, isn't used.
         GarageFixture::Handling(vehicle).SetWord(142 + 3, 0x11223344u);
         vehicle.SetPaint(3);
         ASSERT_TRUE(test.Editor().BindVehicle(6, true, &vehicle));
         EXPECT_EQ(test.Editor().GetSetup().GetFittedParts(), 0u);
         test.Editor().SelectPaintPart(GarageEditor::kPartBase);
         EXPECT_EQ(test.Editor().GetColourChannel(0), 0x11) << "the model's colour for the vehicle's paint";
         EXPECT_EQ(test.Editor().GetColourChannel(1), 0x22);
         EXPECT_EQ(test.Editor().GetColourChannel(2), 0x33);
         EXPECT_EQ(test.SlotWord(6), 14u);
         // The last slot is 127, so 128 is refused even with a valid vehicle.
         EXPECT_FALSE(test.Editor().BindVehicle(128, true, &vehicle));
         GarageTestVehicle bare;
         EXPECT_FALSE(test.Editor().BindVehicle(7, true, &bare)) << "no definition";
     }},
    {"ACategoryIsStoredWhenAStoredModelsRecordNamesIt",
     [](GarageEditorTest& test) {
         // The last value of each row is the category asked for below. The row for 199 keeps the
         // table at 200 models, as in the fixture.
         test.m_scope.SetRows({DemoVehicleData::VehicleRow{12, "Sports", 1, 0, 5},
                               DemoVehicleData::VehicleRow{13, "Race", 1, 0, 7},
                               DemoVehicleData::VehicleRow{199, "Last", 1, 0, 0}});
         EXPECT_FALSE(test.Editor().IsCategoryStored(5));
         // The word is 4108, body variant 1 of model 12, and the record is looked up by the model
         // bits alone.
         test.PutSlot(3, (1u << 12) | 12u);
         // Slot kind 1 isn't a usable kind, so model 13 doesn't make category 7 count as stored.
         test.PutSlot(4, 13, 1);
         EXPECT_TRUE(test.Editor().IsCategoryStored(5));
         EXPECT_FALSE(test.Editor().IsCategoryStored(7)) << "slot 4 holds nothing usable";
     }},
    {"AStoredVehicleTakesItsSlotsFelonyBackAndASavesNonsenseCountsAsClean",
     [](GarageEditorTest& test) {
         struct Row
         {
             float m_stored;
             float m_police;
         };
         // Only 0.25 is a usable level. NaN, 7 and -1 all become 0, so a value above the range
         // isn't clamped to its upper end.
         for (const Row& row : {Row{0.25f, 0.25f}, Row{std::nanf(""), 0.0f}, Row{7.0f, 0.0f}, Row{-1.0f, 0.0f}})
         {
             test.PutSlot(5, 12);
             std::memcpy(test.Account().m_block.data() + GarageLayout::SlotOffset(5) + GarageLayout::kFelony,
                         &row.m_stored, sizeof row.m_stored);
             GarageTestVehicle& vehicle = test.MakeVehicle(12);
             // Binding as not new is what makes the editor read the felony back from the slot.
             ASSERT_TRUE(test.Editor().BindVehicle(5, false, &vehicle));
             EXPECT_EQ(test.m_felony.m_levels[&vehicle], row.m_police) << row.m_stored;
             // Lets go of the vehicle so that the next row starts with nothing being edited and
             // binds from the slot again.
             test.Editor().ReleaseVehicle();
         }
     }},
};
} // namespace

TEST_P(GarageEditorTest, Case)
{
    GetParam().m_check(*this);
}

INSTANTIATE_TEST_SUITE_P(Editor, GarageEditorTest, ::testing::ValuesIn(kEditorCases),
                         [](const ::testing::TestParamInfo<EditorCase>& param) { return param.param.m_name; });
