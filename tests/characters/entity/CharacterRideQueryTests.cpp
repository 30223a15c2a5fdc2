// The queries a character answers by the controller of its ride mode: for each ride mode (on foot,
// at the wheel of a car, on a motorbike) and query, the real controller in a state that makes the
// answer true and in one that makes it false.
#include "characters/ProximityList.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/support/TestNames.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Runs each entry of a case table through two newly built worlds: one is put in a state where the
// query must answer true, the other in a state where it must answer false. An entry holds the
// query, the ride mode and a setup function for each state, and the fixture builds the world for
// that mode and passes it to the setup. The setups write straight into the controllers, so no
// simulation step is run. The ride mode is checked after each setup, because the answer only
// counts if it came from the intended controller.
struct RideQueryWorld
{
    Character* m_character = nullptr;
    VehicleBody* m_car = nullptr;
    // Both worlds of a case point at the fixture's one pistol, which is not renewed between them.
    Weapon* m_pistol = nullptr;
    /// Puts another character on foot at a position.
    std::function<Character*(const Vector4&)> m_placeOther;
};

using RideQuerySetup = std::function<void(RideQueryWorld&)>;
using RideQuery = std::function<bool(const Character&)>;

struct RideQueryCase
{
    // Joined with the ride mode to form the test's name, so a query may appear only once for each
    // mode.
    const char* m_query;
    int32_t m_rideMode;
    RideQuery m_ask;
    // The two setups run on different characters, so the second starts from a new character and
    // need not undo the first.
    RideQuerySetup m_makeTrue;
    RideQuerySetup m_makeFalse;
};

CharacterBody& Body(RideQueryWorld& w)
{
    return w.m_character->GetBody();
}
// Sets the mode of the on-foot controller whatever the ride mode. The car case of IsTakenDown uses
// it too, because that query looks at the on-foot mode even at the wheel.
void FullBody(RideQueryWorld& w, int32_t mode)
{
    Body(w).m_onFoot.SetFullBodyMode(mode);
}
void Arm(RideQueryWorld& w)
{
    w.m_character->SetHeldWeapon(w.m_pistol);
}
// Mode, sub-mode and channel are set together, so a case states all three. The channel decides
// IsFiring: with the same mode and sub-mode, 2 counts as firing and 1 does not.
void CarModes(RideQueryWorld& w, int32_t mode, int32_t subMode, int32_t channel0)
{
    Body(w).m_carRide.SetModes(mode, subMode, channel0);
}
// Used where a new character must already answer false, which also shows that the true setup is
// what changes the answer.
void Nothing(RideQueryWorld& /*w*/) {}
/// Someone standing a step in front of the character.
void SomeoneInFront(RideQueryWorld& w)
{
    const Matrix44& matrix = Body(w).m_worldMatrix;
    // Row 2 is the forward row, so the other character stands 0.8 ahead whichever way this one
    // faces.
    const Vector4 ahead = matrix.m_rows[3].Add3(matrix.m_rows[2].Scale3(0.8f));
    // A failed assertion here leaves only this helper. The test goes on and then fails on the
    // query as well.
    ASSERT_NE(w.m_placeOther(Vector4{ahead.x, ahead.y, ahead.z, 1.0f}), nullptr);
}

// The false state is mostly a close neighbour of the true one, so a query that reads the wrong
// field is caught. On foot, IsFiring needs the first countdown and IsReloading the second, so the
// same pairs (3, 0) and (0, 3) serve both with their roles swapped. In the car, AimAtTarget and
// AimFree do the same for IsAiming and IsWeaponRaised.
const RideQueryCase kCases[] = {
    // On foot.
    {"IsAiming", ERideMode_OnFoot, [](const Character& c) { return c.IsAiming(); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_AimMove); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_Stand); }},
    {"IsWeaponRaised", ERideMode_OnFoot, [](const Character& c) { return c.IsWeaponRaised(); }, Arm, Nothing},
    {"IsFiring", ERideMode_OnFoot, [](const Character& c) { return c.IsFiring(); },
     [](RideQueryWorld& w) { Body(w).m_onFoot.SetCountdowns(3, 0); },
     [](RideQueryWorld& w) { Body(w).m_onFoot.SetCountdowns(0, 3); }},
    {"CanUseWeapon", ERideMode_OnFoot, [](const Character& c) { return c.CanUseWeapon(); }, Arm, Nothing},
    {"IsReloading", ERideMode_OnFoot, [](const Character& c) { return c.IsReloading(); },
     [](RideQueryWorld& w) { Body(w).m_onFoot.SetCountdowns(0, 3); },
     [](RideQueryWorld& w) { Body(w).m_onFoot.SetCountdowns(3, 0); }},
    {"IsTakenDown", ERideMode_OnFoot, [](const Character& c) { return c.IsTakenDown(); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_KnockedOut); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_Takedown); }},
    {"IsPuttingAwayWeapon", ERideMode_OnFoot, [](const Character& c) { return c.IsPuttingAwayWeapon(); },
     [](RideQueryWorld& w) { Body(w).m_clipHandles[OnFootAnimController::kOverlayHandle].m_animation = 94; },
     [](RideQueryWorld& w) { Body(w).m_clipHandles[OnFootAnimController::kOverlayHandle].m_animation = 93; }},
    {"IsTakingDown", ERideMode_OnFoot, [](const Character& c) { return c.IsTakingDown(); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_Takedown); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_TakenDown); }},
    {"IsLowPose", ERideMode_OnFoot, [](const Character& c) { return c.IsLowPose(); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_Crouch); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_CrouchUp); }},
    {"GetSupportVehicle", ERideMode_OnFoot,
     [](const Character& c) {
         // The vehicle comes back through the argument, so it starts as null and staying null
         // counts as the false answer.
         const PositionedObject* support = nullptr;
         c.GetSupportVehicle(support);
         return support != nullptr;
     },
     [](RideQueryWorld& w) {
         // An attached vehicle alone is not enough: the false setup attaches the same car but
         // leaves this flag unset.
         Body(w).m_onSeatPoint = true;
         Body(w).m_attachedVehicle = w.m_car;
     },
     [](RideQueryWorld& w) { Body(w).m_attachedVehicle = w.m_car; }},
    {"IsBusy", ERideMode_OnFoot, [](const Character& c) { return c.IsBusy(); }, Arm, Nothing},
    {"HasTakedownVictim", ERideMode_OnFoot, [](const Character& c) { return c.HasTakedownVictim(); }, SomeoneInFront,
     Nothing},
    // At the wheel of a car.
    {"IsAiming", ERideMode_Car, [](const Character& c) { return c.IsAiming(); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_AimAtTarget, 0); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_AimFree, 0); }},
    {"IsWeaponRaised", ERideMode_Car, [](const Character& c) { return c.IsWeaponRaised(); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_AimFree, 0); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_AimAtTarget, 0); }},
    {"IsFiring", ERideMode_Car, [](const Character& c) { return c.IsFiring(); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_AimAtTarget, 2); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_AimAtTarget, 1); }},
    {"CanUseWeapon", ERideMode_Car, [](const Character& c) { return c.CanUseWeapon(); },
     [](RideQueryWorld& w) {
         Arm(w);
         CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_None, 0);
     },
     [](RideQueryWorld& w) {
         // Armed here as well, so the false answer comes from putting the weapon away and not from
         // empty hands.
         Arm(w);
         CarModes(w, ECarRideMode_PuttingAwayWeapon, ECarRideSubMode_None, 0);
     }},
    {"IsChangingWeapon", ERideMode_Car, [](const Character& c) { return c.IsChangingWeapon(); },
     [](RideQueryWorld& w) { Body(w).m_carRide.SetWeaponToEquip(w.m_pistol, false); }, Nothing},
    {"IsReloading", ERideMode_Car, [](const Character& c) { return c.IsReloading(); },
     [](RideQueryWorld& w) {
         Arm(w);
         CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_Reloading, 0);
     },
     [](RideQueryWorld& w) {
         // The weapon is held in both states, which leaves the sub-mode as the only difference.
         Arm(w);
         CarModes(w, ECarRideMode_WheelSeated, ECarRideSubMode_AimFree, 0);
     }},
    {"IsReloadingInSeat", ERideMode_Car, [](const Character& c) { return c.IsReloadingInSeat(); },
     [](RideQueryWorld& w) {
         Arm(w);
         // Equips the weapon the body already holds, with the flag set. The false state passes the
         // fixture's pistol, a separate object, with the flag clear.
         Body(w).m_carRide.SetWeaponToEquip(&Body(w).m_heldWeapon, true);
     },
     [](RideQueryWorld& w) {
         Arm(w);
         Body(w).m_carRide.SetWeaponToEquip(w.m_pistol, false);
     }},
    {"IsPuttingAwayWeapon", ERideMode_Car, [](const Character& c) { return c.IsPuttingAwayWeapon(); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_PuttingAwayWeapon, ECarRideSubMode_None, 0); },
     [](RideQueryWorld& w) { CarModes(w, ECarRideMode_DrawingWeapon, ECarRideSubMode_None, 0); }},
    {"IsTakenDown", ERideMode_Car, [](const Character& c) { return c.IsTakenDown(); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_TakenDown); },
     [](RideQueryWorld& w) { FullBody(w, EFullBodyMode_None); }},
    // On a motorbike.
    {"IsAiming", ERideMode_Bike, [](const Character& c) { return c.IsAiming(); },
     [](RideQueryWorld& w) {
         Body(w).m_bikeRide.SetModes(EBikeFullBodyMode_Riding, EBikeOverlayMode_Aiming, 0);
         // The aiming overlay alone does not make IsAiming true on a motorbike: the false setup
         // has the same modes but no aim point. IsWeaponRaised, in contrast, is true from the
         // overlay alone.
         w.m_character->SetAimPoint(Vector4{0.0f, 1.0f, 20.0f, 1.0f});
     },
     [](RideQueryWorld& w) { Body(w).m_bikeRide.SetModes(EBikeFullBodyMode_Riding, EBikeOverlayMode_Aiming, 0); }},
    {"IsWeaponRaised", ERideMode_Bike, [](const Character& c) { return c.IsWeaponRaised(); },
     [](RideQueryWorld& w) { Body(w).m_bikeRide.SetModes(EBikeFullBodyMode_Riding, EBikeOverlayMode_Aiming, 0); },
     [](RideQueryWorld& w) { Body(w).m_bikeRide.SetModes(EBikeFullBodyMode_Riding, EBikeOverlayMode_Armed, 0); }},
    {"IsFiring", ERideMode_Bike, [](const Character& c) { return c.IsFiring(); },
     [](RideQueryWorld& w) { Body(w).m_bikeRide.SetModes(EBikeFullBodyMode_Riding, EBikeOverlayMode_Aiming, 4); },
     [](RideQueryWorld& w) { Body(w).m_bikeRide.SetModes(EBikeFullBodyMode_Riding, EBikeOverlayMode_Aiming, 0); }},
    {"CanUseWeapon", ERideMode_Bike, [](const Character& c) { return c.CanUseWeapon(); }, Arm, Nothing},
};

const char* RideName(int32_t mode)
{
    return mode == ERideMode_Car ? "Car" : (mode == ERideMode_Bike ? "Bike" : "OnFoot");
}

// Keeps at most one tested character and one other at a time. Their pointers are set back to null
// on removal, so that none is handed to the manager twice.
class CharacterRideQueryTest : public CharacterWorldTest, public ::testing::WithParamInterface<RideQueryCase>
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        // The cast stores the address of the service interface, which can differ from that of the
        // whole list object.
        ServiceTable[EWorldService_ProximityList] = static_cast<ProximityListService*>(&m_proximity);
        m_pistol = Weapon(FixedWeaponDefinition(2), 10, 7, false, 0);
    }
    void TearDown() override
    {
        // The characters go first, while the manager and the proximity list are still in place;
        // the base fixture is torn down last.
        RemoveOther();
        if (m_character != nullptr)
            m_manager->RemoveCharacter(m_character);
        ServiceTable[EWorldService_ProximityList] = nullptr;
        CharacterWorldTest::TearDown();
    }
    /// A fresh character in the ride mode of the case, with a car parked beside it.
    RideQueryWorld Fresh(int32_t rideMode)
    {
        RemoveOther();
        if (m_character != nullptr)
            m_manager->RemoveCharacter(m_character);
        // Cleared before anything new is built, so that a failure on the way cannot leave a
        // removed character for TearDown to remove again.
        m_character = nullptr;
        RideQueryWorld w;
        w.m_pistol = &m_pistol;
        // The other character is also kept in the fixture, because the setup that asks for it has
        // no means of removing it.
        w.m_placeOther = [this](const Vector4& at) { return m_other = OnFoot(1, at); };
        // Cars are not removed between worlds, so each new one stands 8 further along x: the first
        // at 0, the second at 8. People on foot use z = -10 and motorbikes z = 30, clear of the
        // cars at z = 10.
        w.m_car = Spawn(Vector4{float(m_spawned) * 8.0f, 0.0f, 10.0f, 1.0f});
        ++m_spawned;
        if (rideMode == ERideMode_OnFoot)
            m_character = OnFoot(1, Vector4{float(m_spawned) * 8.0f, 0.0f, -10.0f, 1.0f});
        else if (rideMode == ERideMode_Car)
            m_character = AtWheel(w.m_car, 1);
        else
            m_character = AtWheel(SpawnBike(Vector4{float(m_spawned) * 8.0f, 0.0f, 30.0f, 1.0f}), 1);
        w.m_character = m_character;
        return w;
    }

    void RemoveOther()
    {
        if (m_other != nullptr)
            m_manager->RemoveCharacter(m_other);
        m_other = nullptr;
    }

    ProximityList m_proximity;
    Weapon m_pistol;
    Character* m_character = nullptr;
    Character* m_other = nullptr;
    // Counts on through both worlds of a test and is not reset, since the spacing depends on it.
    int32_t m_spawned = 0;
};
} // namespace

TEST_P(CharacterRideQueryTest, TheControllerOfTheRideModeAnswers)
{
    const RideQueryCase& c = GetParam();
    RideQueryWorld yes = Fresh(c.m_rideMode);
    ASSERT_NE(yes.m_character, nullptr);
    ASSERT_NE(yes.m_car, nullptr);
    ASSERT_EQ(yes.m_character->GetRideMode(), c.m_rideMode);
    c.m_makeTrue(yes);
    // Asked again because a setup that changed the ride mode would have the query answered by
    // another controller.
    ASSERT_EQ(yes.m_character->GetRideMode(), c.m_rideMode);
    EXPECT_TRUE(c.m_ask(*yes.m_character)) << c.m_query << " " << RideName(c.m_rideMode);

    // Building the second world removes the first character, so the pointers to characters in
    // `yes` must not be used from here on.
    RideQueryWorld no = Fresh(c.m_rideMode);
    ASSERT_NE(no.m_character, nullptr);
    c.m_makeFalse(no);
    ASSERT_EQ(no.m_character->GetRideMode(), c.m_rideMode);
    EXPECT_FALSE(c.m_ask(*no.m_character)) << c.m_query << " " << RideName(c.m_rideMode);
}

INSTANTIATE_TEST_SUITE_P(RideModes, CharacterRideQueryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RideQueryCase>& entry) {
                             // The mode has to be part of the name: IsAiming, for one, is tested
                             // in all three modes, and test names within a suite must be unique.
                             return TestNames::Join(RideName(entry.param.m_rideMode), entry.param.m_query);
                         });
