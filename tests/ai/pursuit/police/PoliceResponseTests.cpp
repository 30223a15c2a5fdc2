// The police response: the raise rule on an offender's felonies, contacts and their cooldown, the
// detectors, offenders added, evicted and removed, vehicles entered and left, recognition, the
// district and heading sample and the police mode.
#include "tests/ai/pursuit/police/PoliceTestDoubles.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "core/app/timing/GameClock.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
// It points to no object and only has to differ from null, so nothing that runs under these tests
// may dereference it.
Weapon* const kAnyWeapon = reinterpret_cast<Weapon*>(uintptr_t{16});

/// An impulse whose squared length is exactly `squared` for the sums used here.
Vector4 Impulse(float x, float y, float z)
{
    // With w at zero the squared length is x² + y² + z², whether or not a sum takes in the fourth
    // component.
    return Vector4{x, y, z, 0.0f};
}
} // namespace

// ---- Raise rule ---------------------------------------------------------------------------------

TEST_F(PoliceResponseTest, FiringRowsRaiseTheirFeloniesByTheRule)
{
    // Raise marks the row on the record, and the evaluation after it moves the felony. The killed
    // officer adds 0.4 here, from 0.10 to 0.50.
    OffenderRecord& record = TrackPlayer();
    FelonyChannel& police = record.m_channels[0];
    police.m_footFelony = 0.10f;
    PoliceResponseService::Raise(record, EOffenceTable_OnFoot, EFootOffence_ShotKilledOfficer);
    m_police->EvaluateOffences(record);
    EXPECT_NEAR(police.m_footFelony, 0.50f, 1e-6f);
    EXPECT_EQ(police.m_active, 1) << "an on-foot offence makes the offender active";
    EXPECT_EQ(police.m_offenceMark, 1);
    EXPECT_EQ(m_police->GetRadio().GetOffence().m_table, EOffenceTable_OnFoot);
    EXPECT_EQ(m_police->GetRadio().GetOffence().m_row, EFootOffence_ShotKilledOfficer);

    // Driving 0.8 and a foot raise to 0.4 lowers driving to 0.6.
    OffenderRecord& second = record;
    // This is the same record under another name. The row latched by the first half is wiped, so
    // the evaluation below deals with the new one alone. The two felonies sum to 1.0 before it
    // (0.8 + 0.2) and after it (0.6 + 0.4).
    second.m_footOffences = {};
    police.m_drivingFelony = 0.8f;
    police.m_footFelony = 0.2f;
    PoliceResponseService::Raise(second, EOffenceTable_OnFoot, EFootOffence_FiredWeapon);
    m_police->EvaluateOffences(second);
    EXPECT_NEAR(police.m_footFelony, 0.4f, 1e-6f);
    EXPECT_NEAR(police.m_drivingFelony, 0.6f, 1e-6f);
}

// Firing a row and raising a felony are separate results. With the foot felony already full there
// is nothing to add, yet the row still latches and reaches the radio.
TEST_F(PoliceResponseTest, ACappedRowFiresAndIsToldButChangesNothing)
{
    OffenderRecord& record = TrackPlayer();
    FelonyChannel& police = record.m_channels[0];
    police.m_footFelony = 1.0f;
    police.m_drivingFelony = 0.0f;
    // Starts at zero so that a write would show: an on-foot row that does raise its felony sets it
    // to 1.
    police.m_offenceMark = 0;
    PoliceResponseService::Raise(record, EOffenceTable_OnFoot, EFootOffence_ShotKilledOfficer);
    m_police->EvaluateOffences(record);
    EXPECT_FLOAT_EQ(police.m_footFelony, 1.0f);
    EXPECT_EQ(police.m_offenceMark, 0) << "offenceMark stays as it was";
    EXPECT_EQ(m_police->GetRadio().GetOffence().m_row, EFootOffence_ShotKilledOfficer) << "still told to the radio";
    EXPECT_EQ(record.m_footOffences[EFootOffence_ShotKilledOfficer].m_latched, 1) << "and latched";
}

// The same row is worth 0.5 both times, and the anonymous flag decides where it goes: to the
// vehicle's felony while the driver is unknown, to the driving felony once the flag is cleared.
TEST_F(PoliceResponseTest, WhileAnonymousTrafficRowsRaiseTheVehiclesFelony)
{
    PoliceTestVehicle car;
    // The vehicle is set before the player is tracked, because being in one at the moment of
    // adding is what makes the record anonymous.
    m_player.m_vehicle = &car;
    OffenderRecord& record = TrackPlayer();
    FelonyChannel& police = record.m_channels[0];
    ASSERT_EQ(police.m_anonymous, 1) << "added in a vehicle: anonymous";
    PoliceResponseService::Raise(record, EOffenceTable_Traffic, ETrafficOffence_HitCivilian);
    m_police->EvaluateOffences(record);
    EXPECT_NEAR(police.m_vehicleFelony, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(police.m_drivingFelony, 0.0f);
    police.m_anonymous = 0;
    // Wipes the latch left by the first evaluation, so the same row can fire a second time.
    record.m_trafficOffences = {};
    PoliceResponseService::Raise(record, EOffenceTable_Traffic, ETrafficOffence_HitCivilian);
    m_police->EvaluateOffences(record);
    EXPECT_NEAR(police.m_drivingFelony, 0.5f, 1e-6f);
}

// ---- Contacts -----------------------------------------------------------------------------------

class PoliceContactTest : public PoliceResponseTest
{
protected:
    // The base set-up comes first. The player is then put in the car before being tracked, so
    // these tests start with an anonymous record.
    void SetUp() override
    {
        PoliceResponseTest::SetUp();
        m_player.m_vehicle = &m_own;
        m_record = &TrackPlayer();
        // Stands for a witness on channel 0. Without it a contact raises no row, as the world
        // contact test shows.
        m_record->m_channels[0].m_near = 1;
    }
    // Reads the raw flag, which the report itself sets, so a test can ask straight after a contact
    // without evaluating.
    bool Raised(int32_t row) const { return m_record->m_trafficOffences[row].m_raw != 0; }

    PoliceTestVehicle m_own;
    PoliceTestVehicle m_other;
    // Borrowed from the police service. A test that adds another offender looks it up again.
    OffenderRecord* m_record = nullptr;
};

// The measure t is a hundredth of the squared length, and landing on the lower bound is not
// enough. 400² + 200² = 200000 gives 2000 and no row, and another 10² gives 2001 and the light
// row. 1000² + 10² gives 10001 and the hard one.
TEST_F(PoliceContactTest, TheSquaredImpulseChoosesNoRowTheLightOrTheHardOne)
{
    struct Case
    {
        Vector4 m_impulse;
        // -1 stands for no row, 0 for the light contact and 1 for the hard one. It is not an index
        // into the traffic table.
        int32_t m_row;
    };
    // Squared lengths 200000, 200100 and 1000100: t 2000, 2001 and 10001.
    for (const Case& c : {Case{Impulse(400.0f, 200.0f, 0.0f), -1}, Case{Impulse(400.0f, 200.0f, 10.0f), 0},
                          Case{Impulse(1000.0f, 0.0f, 10.0f), 1}})
    {
        m_record->m_trafficOffences = {};
        m_police->OnVehicleContact(&m_own, &m_other, c.m_impulse);
        EXPECT_EQ(Raised(ETrafficOffence_LightContact), c.m_row == 0) << c.m_impulse.x;
        EXPECT_EQ(Raised(ETrafficOffence_HardContact), c.m_row == 1) << c.m_impulse.x;
        // None of these contacts starts a cooldown, so the next case is not held back by it. The
        // contact excused by a much faster other car does start one, as the test of ramming from
        // behind shows.
        EXPECT_EQ(m_record->m_contactCooldown, 0);
    }
    // The contact only sets the raw flag: felony waits for the update's evaluation.
    EXPECT_FLOAT_EQ(m_record->m_channels[0].m_vehicleFelony, 0.0f);
    m_police->EvaluateOffences(*m_record);
    EXPECT_GT(m_record->m_channels[0].m_vehicleFelony, 0.0f);
}

// A contact is excused when one vehicle answers as a trailer and the other as a tractor, in either
// order. Two tractors, or a tractor and a plain car, still offend. The impulse is the same hard
// one in all cases, so the kinds alone decide.
TEST_F(PoliceContactTest, WhichVehiclesCountAsPoliceAndWhichCouplingExcusesAContact)
{
    enum EKind
    {
        EKind_Plain,
        EKind_Police,
        // Adopted by the group like EKind_Police, but with the record's m_taken set.
        EKind_TakenPolice,
        EKind_Trailer,
        EKind_Tractor,
    };
    struct Case
    {
        const char* m_what;
        EKind m_own;
        EKind m_other;
        bool m_offence;
    };
    const Case cases[] = {
        {"a plain car rams a police car", EKind_Plain, EKind_Police, true},
        {"a police car the player has taken rams a police car", EKind_TakenPolice, EKind_Police, true},
        {"a taken police car rams a plain car", EKind_TakenPolice, EKind_Plain, true},
        {"the truck reversed onto its trailer", EKind_Tractor, EKind_Trailer, false},
        {"a trailer pushed onto its truck", EKind_Trailer, EKind_Tractor, false},
        {"the truck rams a plain car", EKind_Tractor, EKind_Plain, true},
        {"the truck rams another truck", EKind_Tractor, EKind_Tractor, true},
        {"a trailer rams a police car", EKind_Trailer, EKind_Police, true},
    };
    PoliceDataRecordB ownRecord;
    PoliceDataRecordB otherRecord;
    PoliceResponseGroup& group = m_police->GetGroup(0);
    const auto make = [&group](PoliceTestVehicle& vehicle, PoliceDataRecordB& record, EKind kind) {
        // The same two vehicles serve all the cases, so kinds without a hitch must set the answer
        // back to 0 or they would keep the one from the case before.
        vehicle.m_hitchAnswer = kind == EKind_Trailer   ? EVehicleHitchMessage_IsTrailer
                                : kind == EKind_Tractor ? EVehicleHitchMessage_IsTractor
                                                        : 0;
        record.m_vehicle = &vehicle;
        record.m_taken = kind == EKind_TakenPolice ? 1 : 0;
        if (kind == EKind_Police || kind == EKind_TakenPolice)
        {
            // A failed ASSERT leaves only the function it stands in, here the lambda, so the loop
            // would go on to report the contact.
            ASSERT_TRUE(group.AdoptVehicleRecord(&record));
        }
    };
    for (const Case& c : cases)
    {
        m_record->m_trafficOffences = {};
        // A cooldown left by one case could hide the offence expected from the next.
        m_record->m_contactCooldown = 0;
        make(m_own, ownRecord, c.m_own);
        make(m_other, otherRecord, c.m_other);
        m_police->OnVehicleContact(&m_own, &m_other, Impulse(1000.0f, 0.0f, 10.0f));
        EXPECT_EQ(Raised(ETrafficOffence_HardContact), c.m_offence) << c.m_what;
        // The group keeps pointers to these local records, so they are taken out before they are
        // reused or go out of scope. The call is also made for records that were never adopted,
        // such as a plain car's.
        group.DisownVehicleRecord(&ownRecord);
        group.DisownVehicleRecord(&otherRecord);
    }
}

TEST_F(PoliceContactTest, RammedFromBehindByAFasterCarIsNotTheOffendersFault)
{
    m_own.m_speed = 10.0f;
    m_other.m_speed = 15.5f;
    m_police->OnVehicleContact(&m_other, &m_own, Impulse(1000.0f, 0.0f, 10.0f));
    EXPECT_FALSE(Raised(ETrafficOffence_HardContact));
    // The squared length 1000100 gives t 10001, and 10001 × 0.025 = 250.025 is cut to 250.
    EXPECT_EQ(m_record->m_contactCooldown, static_cast<uint16_t>(10001.0f * 0.025f));
    // Told from the other side, the same contact finds the same fault.
    m_police->OnVehicleContact(&m_own, &m_other, Impulse(1000.0f, 0.0f, 10.0f));
    EXPECT_FALSE(Raised(ETrafficOffence_HardContact));
    // Less than 5 m/s apart: both are at fault.
    m_record->m_contactCooldown = 0;
    m_other.m_speed = 14.9f;
    m_police->OnVehicleContact(&m_other, &m_own, Impulse(1000.0f, 0.0f, 10.0f));
    EXPECT_TRUE(Raised(ETrafficOffence_HardContact));
}

// A squared length of 1e12 gives t 1e10 and a cooldown of 2.5e8, far beyond 16 bits. It has to be
// clamped before the conversion, since converting an out-of-range float to an integer is
// undefined.
TEST_F(PoliceContactTest, AHugeImpulseClampsTheCooldownAndNotANumberSetsNothing)
{
    // The other car is much the faster, which takes the contact down the path that sets the
    // cooldown.
    m_other.m_speed = 30.0f;
    m_police->OnVehicleContact(&m_own, &m_other, Impulse(1.0e6f, 0.0f, 0.0f));
    EXPECT_EQ(m_record->m_contactCooldown, 65535);
    m_record->m_contactCooldown = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_police->OnVehicleContact(&m_own, &m_other, Impulse(nan, 0.0f, 0.0f));
    // Taking the speed away tries not-a-number on the other path as well, the one that raises
    // rows. Ordinary comparisons with it are false, so neither bound may count as passed.
    m_other.m_speed = 0.0f;
    m_police->OnVehicleContact(&m_own, &m_other, Impulse(nan, 0.0f, 0.0f));
    EXPECT_EQ(m_record->m_contactCooldown, 0);
    EXPECT_FALSE(Raised(ETrafficOffence_LightContact) || Raised(ETrafficOffence_HardContact));
}

// A squared length of 1000000 gives t exactly 10000, which is not enough. Ten more along z gives
// 10001, which is.
TEST_F(PoliceContactTest, AWorldContactNeedsAHardImpulseNoCooldownAndAWitness)
{
    m_police->OnWorldContact(&m_own, Impulse(1000.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Raised(ETrafficOffence_WorldContact)) << "t 10000 is not above 10000";
    m_police->OnWorldContact(&m_own, Impulse(1000.0f, 0.0f, 10.0f));
    EXPECT_TRUE(Raised(ETrafficOffence_WorldContact));
    m_record->m_trafficOffences = {};
    m_record->m_contactCooldown = 3;
    m_police->OnWorldContact(&m_own, Impulse(1000.0f, 0.0f, 10.0f));
    EXPECT_FALSE(Raised(ETrafficOffence_WorldContact)) << "not while the cooldown runs";
    m_record->m_contactCooldown = 0;
    m_record->m_channels[0].m_near = 0;
    // Goes in through ReportStaticContact this time. The cooldown was cleared first, so the
    // missing witness is the one reason left for raising nothing.
    m_police->ReportStaticContact(&m_own, Impulse(1000.0f, 0.0f, 10.0f));
    EXPECT_FALSE(Raised(ETrafficOffence_WorldContact)) << "nobody saw it";
}

// The reach lies between the two distances tried: 1.9 from the car raises the row and 2.1 does
// not.
TEST_F(PoliceContactTest, AVehicleNearAPedestrianOffendsOffTheRoadOnly)
{
    m_own.m_at = Vector4{10.0f, 0.0f, 10.0f, 1.0f};
    m_police->ReportVehicleNearPedestrian(Vector4{11.9f, 0.0f, 10.0f, 1.0f});
    EXPECT_TRUE(Raised(ETrafficOffence_NearPedestrian));
    m_record->m_trafficOffences = {};
    m_police->ReportVehicleNearPedestrian(Vector4{12.1f, 0.0f, 10.0f, 1.0f});
    EXPECT_FALSE(Raised(ETrafficOffence_NearPedestrian));
    // The next point is only 1.0 away, well within reach, so it is this flag that stops the
    // offence.
    m_record->m_onSection = 1;
    m_police->ReportVehicleNearPedestrian(Vector4{11.0f, 0.0f, 10.0f, 1.0f});
    EXPECT_FALSE(Raised(ETrafficOffence_NearPedestrian));
}

// ---- Detectors ----------------------------------------------------------------------------------

TEST_F(PoliceContactTest, SpeedingIsNoOffenceWhilePursued)
{
    struct Case
    {
        float m_speed;
        bool m_pursued;
        int32_t m_row;
    };
    // The lower bound lies between 31.2919 and 31.3 and the upper between 37.99732 and 38. The
    // sign is dropped, so reversing at 38 counts like driving at 38. The two rows exclude each
    // other: 38 raises the fast one without the plain one.
    for (const Case& c :
         {Case{31.2919f, false, -1}, Case{31.3f, false, ETrafficOffence_Speeding},
          Case{37.99732f, false, ETrafficOffence_Speeding}, Case{38.0f, false, ETrafficOffence_FastSpeeding},
          Case{-38.0f, false, ETrafficOffence_FastSpeeding}, Case{38.0f, true, -1}, Case{33.0f, true, -1}})
    {
        m_record->m_trafficOffences = {};
        m_own.m_speed = c.m_speed;
        // The last two cases are fast enough for a row each, so the pursuit is what silences them.
        m_record->m_channels[0].m_pursued = c.m_pursued ? 1 : 0;
        m_police->RunDetectors(*m_record, nullptr, false);
        EXPECT_EQ(Raised(ETrafficOffence_Speeding), c.m_row == ETrafficOffence_Speeding) << c.m_speed;
        EXPECT_EQ(Raised(ETrafficOffence_FastSpeeding), c.m_row == ETrafficOffence_FastSpeeding) << c.m_speed;
    }
}

// The squeal is held at one value: 240 steps pass without the row latching and the 241st latches
// it. Checking at each step makes the test fail on a latch that comes too early as well as on one
// that never comes.
TEST_F(PoliceContactTest, ASkidLatchesRow12AfterItsOnset)
{
    StandardVehicleTestDynamics dynamics;
    m_own.m_dynamics = &dynamics;
    dynamics.m_squeal = 0.4f;
    OffenceEvent& skid = m_record->m_trafficOffences[ETrafficOffence_Skid];
    m_police->EvaluateOffences(*m_record);
    for (int32_t step = 1; step <= 241; ++step)
    {
        m_police->RunDetectors(*m_record, nullptr, false);
        m_police->EvaluateOffences(*m_record);
        ASSERT_EQ(skid.m_latched != 0, step == 241) << step;
        if (skid.m_latched != 0)
            break;
    }
    // The record is still anonymous, so the 0.05 goes to the vehicle's felony.
    EXPECT_NEAR(m_record->m_channels[0].m_vehicleFelony, 0.05f, 1e-6f);
    // The dynamics object is local while the car belongs to the fixture, so the pointer is dropped
    // before it dangles.
    m_own.m_dynamics = nullptr;
}

// At recognition 0.5 the armed player counts as someone in the car, and both occupants get the
// row. At 1.0 the player is known, and the row moves to the on-foot table although the player is
// still in the car.
TEST_F(PoliceContactTest, ArmedAndSeenIsRow0OnFootWhenRecognisedElseFromTheVehicleForEveryone)
{
    PoliceTestCharacter& passenger = m_people[0];
    passenger.m_vehicle = &m_own;
    ASSERT_TRUE(m_police->AddOffender(&passenger, 0.0f, 0.0f, 0, 0, false));
    // Looked up again after the insertion, so the test does not depend on the pointer from SetUp
    // surviving it.
    m_record = m_police->FindRecord(&m_player);
    m_player.m_weapon = kAnyWeapon;
    m_record->m_channels[0].m_seen = 1;
    m_record->m_channels[0].m_recognition = 0.5f;
    m_police->RunDetectors(*m_record, nullptr, false);
    EXPECT_EQ(m_record->m_vehicleAssaultOffences[0].m_raw, 1);
    EXPECT_EQ(m_police->FindRecord(&passenger)->m_vehicleAssaultOffences[0].m_raw, 1);
    EXPECT_EQ(m_record->m_footOffences[0].m_raw, 0);
    m_record->m_channels[0].m_recognition = 1.0f;
    // Cleared so that the zero checked below shows the second run left the vehicle row alone.
    m_record->m_vehicleAssaultOffences = {};
    m_police->RunDetectors(*m_record, nullptr, false);
    EXPECT_EQ(m_record->m_footOffences[0].m_raw, 1);
    EXPECT_EQ(m_record->m_vehicleAssaultOffences[0].m_raw, 0);
}

// ---- Offenders ----------------------------------------------------------------------------------

TEST_F(PoliceResponseTest, ASixthOffenderNeedsPriorityAndEvictsTheFirstWithout)
{
    std::array<PoliceTestCharacter, 6>& people = m_people;
    // The people lie in one array and so in rising address order. The first without priority is
    // therefore people[0], ahead of the protected one at index 2.
    const uint32_t prioritised = 2;
    for (uint32_t n = 0; n < 5; ++n)
        ASSERT_TRUE(m_police->AddOffender(&people[n], 0.0f, 0.0f, 0, 0, n == prioritised));
    EXPECT_EQ(m_police->GetOffenderCount(), 5u);
    EXPECT_FALSE(m_police->AddOffender(&people[5], 0.0f, 0.0f, 0, 0, false));
    // Map order is address order: the first record without priority goes.
    CharacterInterface* const first =
        m_police->GetOffender(0) == &people[prioritised] ? m_police->GetOffender(1) : m_police->GetOffender(0);
    // The one to be evicted has to be read before this call, because the positions change with it.
    // The 0.3 and the 7 handed in are read back below.
    ASSERT_TRUE(m_police->AddOffender(&people[5], 0.3f, 0.0f, 7, 0, true));
    EXPECT_FALSE(m_police->IsOffender(first));
    EXPECT_TRUE(m_police->IsOffender(&people[prioritised]));
    EXPECT_TRUE(static_cast<PoliceTestCharacter*>(first)->m_listeners.empty()) << "the evicted one is not heard";
    EXPECT_NEAR(m_police->GetPoliceFelony(&people[5]), 0.3f, 1e-6f);
    EXPECT_EQ(m_police->GetFelonyTicks0(&people[5]), 7);
    // Written as n + 1 < count because the count is unsigned, and count - 1 would wrap round on an
    // empty table.
    for (uint32_t n = 0; n + 1 < m_police->GetOffenderCount(); ++n)
        EXPECT_LT(reinterpret_cast<uintptr_t>(m_police->GetOffender(n)),
                  reinterpret_cast<uintptr_t>(m_police->GetOffender(n + 1)));
}

// The steps follow one felony from the player to the car and on to the next driver, and each
// builds on the state the last one left.
TEST_F(PoliceResponseTest, EnteringUnseenMakesAnonymousAndLeavingHangsTheFelonyOnTheCar)
{
    OffenderRecord& record = TrackPlayer();
    ASSERT_EQ(record.m_onFoot, 1);
    ASSERT_EQ(m_player.m_listeners.size(), 1u);
    PoliceTestVehicle car;
    // The vehicle is set before the entry is told and cleared only after the exit is told, so the
    // listener can still reach the car in both events.
    m_player.m_vehicle = &car;
    // Starts above zero so that the reset on entering shows. The seen flag is not set, which makes
    // this an unseen entry.
    record.m_channels[0].m_recognition = 0.7f;
    m_player.Tell(PoliceResponseService::kEventGotIn, 0);
    EXPECT_EQ(record.m_onFoot, 0);
    EXPECT_TRUE(m_police->IsAnonymous(&m_player, 0));
    EXPECT_FLOAT_EQ(m_police->GetRecognition(&m_player, 0), 0.0f);
    // Adding one wraps an all-ones unsigned tick to zero, so this fails only while the tick still
    // holds that value.
    EXPECT_GT(m_police->GetRadio().GetVehicleEntryTick() + 1, 0u);

    // Left with vehicle felony: the car keeps it.
    record.m_channels[0].m_vehicleFelony = 0.6f;
    m_player.Tell(PoliceResponseService::kEventGotOut, 0);
    m_player.m_vehicle = nullptr;
    EXPECT_NEAR(m_police->GetFelony(&car, 0), 0.6f, 1e-6f);
    // Through a const reference only const member functions can be called, so this read cannot go
    // through a non-const lookup.
    const PoliceResponse& seen = *m_police;
    EXPECT_NEAR(seen.GetFelony(&car, 0), 0.6f, 1e-6f) << "what the missions' vehicle watch reads";
    EXPECT_FALSE(m_police->IsAnonymous(&m_player, 0));
    EXPECT_EQ(record.m_onFoot, 1);

    // The next offender seen getting in takes half as driving and half as foot felony, recognised.
    PoliceTestCharacter& thief = m_people[0];
    ASSERT_TRUE(m_police->AddOffender(&thief, 0.0f, 0.0f, 0, 0, false));
    OffenderRecord& taker = *m_police->FindRecord(&thief);
    // Being seen is what separates this entry from the player's: the driver is recognised at once
    // and takes over the car's 0.6 as 0.3 and 0.3.
    taker.m_channels[0].m_seen = 1;
    thief.m_vehicle = &car;
    thief.Tell(PoliceResponseService::kEventGotIn, 0);
    EXPECT_NEAR(taker.m_channels[0].m_drivingFelony, 0.3f, 1e-6f);
    EXPECT_NEAR(taker.m_channels[0].m_footFelony, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(taker.m_channels[0].m_recognition, 1.0f);
    EXPECT_EQ(taker.m_channels[0].m_anonymous, 0);
    EXPECT_FLOAT_EQ(m_police->GetFelony(&car, 0), 0.0f) << "the entry left the map";
    PoliceTestVehicle untracked;
    // A car with no entry reads as zero, so callers need not check for one first.
    EXPECT_FLOAT_EQ(m_police->GetFelony(&untracked, 0), 0.0f);
}

// Leaving the car makes it last wanted and the target of an investigation once it carries felony,
// its driver is known and a search is running. Those three are set by hand between entering and
// leaving.
TEST_F(PoliceResponseTest, AForgottenVehicleLeavesTheMapTheLastWantedAndTheInvestigation)
{
    OffenderRecord& record = TrackPlayer();
    PoliceTestVehicle car;
    m_player.m_vehicle = &car;
    m_player.Tell(PoliceResponseService::kEventGotIn, 0);
    // Entering unseen has just made the record anonymous, so that is undone here.
    record.m_channels[0].m_anonymous = 0;
    record.m_channels[0].m_vehicleFelony = 0.4f;
    record.m_channels[0].m_searchTimer = 100;
    m_player.Tell(PoliceResponseService::kEventGotOut, 0);
    EXPECT_EQ(m_police->GetLastWantedVehicle(), &car);
    EXPECT_EQ(m_police->GetInvestigationState(), 0) << "abandoned unseen while searched for: investigated";
    // The service refers to the car in three places, and all must let go before the car is
    // destroyed or a pointer would dangle.
    m_police->ForgetEntity(&car);
    EXPECT_EQ(m_police->GetVehicleFelonyCount(), 0u);
    EXPECT_EQ(m_police->GetLastWantedVehicle(), nullptr);
    // State 3 goes with the empty target below, where state 0 had the car to look into.
    EXPECT_EQ(m_police->GetInvestigationState(), 3);
    EXPECT_EQ(m_police->GetInvestigationTarget().m_kind, EAiTargetKind_None);
}

// Values from outside are brought into 0 to 1: 1.7 becomes 1 and -0.5 becomes 0. A vehicle's
// felony is clamped the same way, from 2.0 to 1.
TEST_F(PoliceResponseTest, FelonyHandedInIsClampedAndSetFelonySplitsIt)
{
    TrackPlayer();
    m_police->SetFelony(&m_player, 1.7f, 0);
    EXPECT_FLOAT_EQ(m_police->GetPoliceFelony(&m_player), 1.0f);
    EXPECT_FLOAT_EQ(m_police->GetRecognition(&m_player, 0), 1.0f) << "on foot: recognised";
    // Not-a-number fails ordinary comparisons, so a plain range check could let it through. It
    // must end as zero and not leave the earlier 1.0 standing.
    m_police->SetFelony(&m_player, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_FLOAT_EQ(m_police->GetPoliceFelony(&m_player), 0.0f);
    m_police->SetFelony(&m_player, -0.5f, 1);
    EXPECT_FLOAT_EQ(m_police->GetChannel1Felony(&m_player), 0.0f);
    m_police->SetDrivingFelony(&m_player, 0.6f, 0);
    // The total handed in takes account of the driving part already there: 0.6 on top of 0.6 reads
    // as 0.6, not 1.2.
    m_police->SetFelony(&m_player, 0.6f, 0);
    EXPECT_NEAR(m_police->GetPoliceFelony(&m_player), 0.6f, 1e-6f);
    PoliceTestVehicle car;
    m_police->SetVehicleFelony(&car, 2.0f, 0);
    EXPECT_FLOAT_EQ(m_police->GetFelony(&car, 0), 1.0f);
    // Never added as an offender, so the queries have no record to read and must answer zero and
    // ignored.
    PoliceTestCharacter stranger;
    EXPECT_FLOAT_EQ(m_police->GetPoliceFelony(&stranger), 0.0f);
    EXPECT_TRUE(m_police->IsIgnored(&stranger, 0));
}

// The basic rise is 1/600 a step, and model kinds 7 and 8 double it. For an active offender it
// scales with 625 over the squared distance, so 2500 gives a quarter, 1/2400. Sitting in a vehicle
// cuts it to a fifth. While inactive, even 999999 changes nothing.
TEST_F(PoliceResponseTest, RecognitionRisesWhenSeenAndFadesUnseen)
{
    OffenderRecord& record = TrackPlayer();
    FelonyChannel& channel = record.m_channels[0];
    struct Case
    {
        int32_t m_modelKind;
        bool m_active;
        float m_distanceSq;
        bool m_inVehicle;
        float m_rise;
    };
    PoliceTestVehicle car;
    for (const Case& c :
         {Case{0, false, 999999.0f, false, 1.0f / 600.0f}, Case{7, false, 999999.0f, false, 1.0f / 300.0f},
          Case{8, false, 999999.0f, false, 1.0f / 300.0f}, Case{0, true, 625.0f, false, 1.0f / 600.0f},
          Case{0, true, 2500.0f, false, 1.0f / 2400.0f}, Case{0, true, 625.0f, true, 0.2f / 600.0f}})
    {
        s_modelKind = c.m_modelKind;
        // The active cases are unarmed and the inactive ones armed, so the effect of distance is
        // measured without a weapon.
        m_player.m_weapon = c.m_active ? nullptr : kAnyWeapon;
        m_player.m_vehicle = c.m_inVehicle ? &car : nullptr;
        channel = FelonyChannel{};
        channel.m_seen = 1;
        channel.m_active = c.m_active ? 1 : 0;
        channel.m_nearestPoliceDistanceSq = c.m_distanceSq;
        // Starts halfway so that neither end of the range clips the small change being measured.
        channel.m_recognition = 0.5f;
        m_police->UpdateRecognition(record, 0);
        EXPECT_NEAR(channel.m_recognition, 0.5f + c.m_rise, 1e-7f) << c.m_modelKind << " " << c.m_distanceSq;
    }
    // Reaching 1 ends anonymity; unseen it falls by 1/2400 a step.
    channel = FelonyChannel{};
    m_player.m_weapon = kAnyWeapon;
    m_player.m_vehicle = nullptr;
    channel.m_seen = 1;
    channel.m_anonymous = 1;
    // One rise of 1/600 would give about 1.0016, so the value also has to stop at 1.
    channel.m_recognition = 0.9999f;
    m_police->UpdateRecognition(record, 0);
    EXPECT_FLOAT_EQ(channel.m_recognition, 1.0f);
    EXPECT_EQ(channel.m_anonymous, 0);
    channel.m_seen = 0;
    m_police->UpdateRecognition(record, 0);
    EXPECT_NEAR(channel.m_recognition, 1.0f - 1.0f / 2400.0f, 1e-7f);
}

// Removal drops the record, the remembered player record and the listener on the character. A
// listener left behind would go on passing events for an offender who is no longer tracked.
// Removing twice answers false.
TEST_F(PoliceResponseTest, RemovingAnOffenderUnhooksItAndForgetsThePlayer)
{
    TrackPlayer();
    ASSERT_NE(m_police->GetPlayerRecord(), nullptr);
    EXPECT_TRUE(m_police->RemoveOffender(&m_player));
    EXPECT_EQ(m_police->GetPlayerRecord(), nullptr);
    EXPECT_TRUE(m_player.m_listeners.empty());
    EXPECT_FALSE(m_police->RemoveOffender(&m_player));
}

// ---- District, heading, mode and dispatch ---------------------------------------------------------

TEST(PoliceDistricts, EachPlaceHasItsDistrict)
{
    struct Case
    {
        float m_x;
        float m_z;
        int32_t m_district;
    };
    // One point stands for each district from 0 to 5. Both coordinates matter: at x 2000 the
    // district goes from 4 to 5 as z goes from 0 to 2500, and at z 2500 it goes from 3 to 5 as x
    // goes from 0 to 2000.
    for (const Case& c : {Case{-800.0f, 0.0f, 0}, Case{0.0f, -2000.0f, 2}, Case{1200.0f, -3000.0f, 1},
                          Case{2000.0f, 0.0f, 4}, Case{0.0f, 2500.0f, 3}, Case{2000.0f, 2500.0f, 5}})
        EXPECT_EQ(PoliceResponseService::DistrictAt(c.m_x, c.m_z), c.m_district) << c.m_x << ", " << c.m_z;
}

TEST(PoliceDistricts, TheEightHeadingSectorsMeetAtTheirBounds)
{
    // Each bound belongs to the sector above it.
    const float bounds[] = {-2.7488937f, -1.9634955f, -1.1780972f, -0.3926991f,
                            0.3926991f,  1.1780972f,  1.9634955f,  2.7488937f};
    // Each entry repeats the one before it in the list below, and the first equals the last:
    // sector 1 spans the ends of the angle range, where the angle wraps round.
    const int32_t below[] = {1, 0, 7, 6, 5, 4, 3, 2};
    const int32_t at[] = {0, 7, 6, 5, 4, 3, 2, 1};
    for (size_t n = 0; n < std::size(bounds); ++n)
    {
        // The nearest float under the bound leaves no gap in which a slightly wrong constant could
        // pass.
        EXPECT_EQ(PoliceResponseService::HeadingSectorOfAngle(std::nextafter(bounds[n], -4.0f)), below[n]) << bounds[n];
        EXPECT_EQ(PoliceResponseService::HeadingSectorOfAngle(bounds[n]), at[n]) << bounds[n];
    }
    // The first argument points east and the second north. The angle is zero at north and grows
    // towards east, so east is 1.5708, between 1.1781 and 1.9635, which is sector 3.
    EXPECT_EQ(PoliceResponseService::HeadingSector(-1.0f, 0.0f), 7) << "west";
    EXPECT_EQ(PoliceResponseService::HeadingSector(0.0f, 1.0f), 5) << "north";
    EXPECT_EQ(PoliceResponseService::HeadingSector(1.0f, 0.0f), 3) << "east";
    EXPECT_EQ(PoliceResponseService::HeadingSector(0.0f, -1.0f), 1) << "south";
}

TEST(PoliceModes, TheListedMissionsSwitchTheMode)
{
    for (int32_t id : {2, 3, 4, 24, 39, 90, 97, 104, 111, 158, 159, 350, 361, 362, 363, 364, 375, 376, 377, 378})
        EXPECT_EQ(PoliceModeForMission(id), 2) << id;
    // Besides -1 and 0 these are the neighbours of the listed runs: 1 and 5 around 2 to 4, 360 and
    // 365 around 361 to 364, 374 and 379 around 375 to 378.
    for (int32_t id : {-1, 0, 1, 5, 360, 365, 374, 379})
        EXPECT_EQ(PoliceModeForMission(id), 0) << id;
}

// 48 steps at one dispatch in twelve make four dispatches, which take the channels in turn.
TEST_F(PoliceResponseTest, DispatchRunsEveryTwelveStepsOnChannelsZeroThenOne)
{
    OffenderRecord& record = TrackPlayer();
    // One of the missions that switch to mode 2, so the updates must also carry the mode's spawn
    // rate to the group.
    s_mission = 350;
    std::vector<int32_t> channels;
    for (int32_t step = 0; step < 48; ++step)
    {
        // The countdown and the channel are read before the update, because the update moves both
        // on.
        const bool dispatch = m_police->GetDispatchCountdown() == 0;
        const int32_t channel = m_police->GetDispatchChannel();
        record.m_channels[channel].m_seen = 1;
        m_police->Update(nullptr);
        if (dispatch)
        {
            channels.push_back(channel);
            EXPECT_EQ(step % 12, 0) << step;
            EXPECT_EQ(record.m_channels[channel].m_seen, 0) << "no police member: nobody sees the offender";
        }
    }
    EXPECT_EQ(channels, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(m_police->GetPoliceMode(), 2);
    EXPECT_FLOAT_EQ(m_police->GetGroup(0).GetSpawnRate(), 0.9f) << "the mode's spawn rate";
    // The period is 1440 divided by the rate: 1440 / 0.9 = 1600.
    EXPECT_EQ(m_police->GetGroup(0).GetSpawnPeriod(), 1600);
}

TEST(PoliceResponseGroups, TheTwoGroupsAreConfiguredAndThePeriodStaysBounded)
{
    PoliceResponseGroup police;
    police.Configure(0, true);
    EXPECT_FLOAT_EQ(police.GetSpawnRate(), 0.7f);
    EXPECT_EQ(police.GetMaxVehicles(), 3u);
    EXPECT_FLOAT_EQ(police.GetAiFactor(), 2.0f);
    ASSERT_EQ(police.VehicleModels(false).Count(), 1u);
    EXPECT_EQ(police.VehicleModels(false)[0], 11);
    EXPECT_EQ(police.VehicleModels(true)[0], 89);
    EXPECT_EQ(police.Weapons()[0], 7);
    EXPECT_EQ(police.GetSpawnCountdown(), police.GetSpawnPeriod());
    // Configuring again must replace the lists and not add to them, or the first model would still
    // be 11.
    police.Configure(0, false);
    EXPECT_EQ(police.VehicleModels(false)[0], 45);
    EXPECT_EQ(police.Weapons()[0], 0);
    PoliceResponseGroup pursuers;
    pursuers.Configure(1, true);
    EXPECT_EQ(pursuers.GetMaxVehicles(), 0u);
    EXPECT_FLOAT_EQ(pursuers.GetAiFactor(), 8.0f);
    EXPECT_EQ(pursuers.VehicleModels(false).Count(), 0u);
    // The same period that a zero or unusable rate gets below.
    EXPECT_EQ(pursuers.GetSpawnPeriod(), 1);
    EXPECT_EQ(pursuers.GetMemberCount(), 0u);
    // With no character manager and no vehicle definition loaded, the groups make nobody.
    const Vector4 here{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(police.AddPoliceVehicle(here, 0.0f, Vector4{}, 0, false), nullptr);
    EXPECT_EQ(police.AddOfficerOnFoot(here, 0.0f), nullptr);
    EXPECT_EQ(police.GetVehicleCount(), 0u);
    EXPECT_EQ(police.CollectMembersNear(here, 1000.0f, nullptr, 0), 0u);
    // None of these rates gives a usable quotient, so the period falls back to the smallest one,
    // 1.
    for (float rate : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f})
        EXPECT_EQ(PoliceResponseGroup::SpawnPeriodFor(rate), 1) << rate;
    // The quotient is about 1.4e33, far above what 32 bits hold, so it must be capped before it is
    // converted to an integer.
    EXPECT_EQ(PoliceResponseGroup::SpawnPeriodFor(1.0e-30f), INT32_MAX);
    // 1440 / 0.7 is about 2057.14, and the fraction is dropped.
    EXPECT_EQ(PoliceResponseGroup::SpawnPeriodFor(0.7f), 2057);
}

// ---- Reports --------------------------------------------------------------------------------------

TEST_F(PoliceResponseTest, UnwitnessedHarmIsInvestigatedAndWitnessedHarmRaisesItsRows)
{
    OffenderRecord& record = TrackPlayer();
    PoliceTestCharacter& victim = m_people[0];
    victim.m_at = Vector4{30.0f, 0.0f, -40.0f, 1.0f};
    struct Case
    {
        bool m_attack;
        // Zero and anything below pick the killed row, and 0.5 the injured one.
        float m_health;
        int32_t m_row;
    };
    for (const Case& c :
         {Case{false, 0.5f, EFootOffence_ShotInjuredCivilian}, Case{false, 0.0f, EFootOffence_ShotKilledCivilian},
          Case{true, 0.5f, EFootOffence_AttackInjuredCivilian}, Case{true, -1.0f, EFootOffence_AttackKilledCivilian}})
    {
        victim.m_health = c.m_health;
        record.m_channels[0].m_near = 0;
        record.m_footOffences = {};
        // A report during a running investigation is not told to the radio again, so each case
        // starts without one.
        m_police->ResetInvestigation();
        c.m_attack ? m_police->ReportAttackHitCharacter(&m_player, &victim)
                   : m_police->ReportShotHitCharacter(&m_player, &victim);
        EXPECT_EQ(m_police->GetInvestigationState(), 0) << c.m_row;
        EXPECT_EQ(m_police->GetInvestigationTarget().m_kind, EAiTargetKind_Point);
        // The point is where the victim stands, not the attacker.
        EXPECT_FLOAT_EQ(m_police->GetInvestigationTarget().m_point.x, 30.0f);
        EXPECT_EQ(m_police->GetRadio().GetInvestigationReport().m_row, c.m_row);
        EXPECT_EQ(record.m_footOffences[c.m_row].m_raw, 0) << "nobody saw it";
        // The same report is made again with only the witness changed, so the raw flag must come
        // from that.
        record.m_channels[0].m_near = 1;
        c.m_attack ? m_police->ReportAttackHitCharacter(&m_player, &victim)
                   : m_police->ReportShotHitCharacter(&m_player, &victim);
        EXPECT_EQ(record.m_footOffences[c.m_row].m_raw, 1) << c.m_row;
    }
    // From a car, the shooter raises the row from the vehicle, and so does the other one in it.
    PoliceTestVehicle& car = m_cars[0];
    m_player.m_vehicle = &car;
    // No entry event is told here, so the flag is cleared by hand to match the car just assigned.
    record.m_onFoot = 0;
    PoliceTestCharacter& passenger = m_people[1];
    passenger.m_vehicle = &car;
    ASSERT_TRUE(m_police->AddOffender(&passenger, 0.0f, 0.0f, 0, 0, false));
    OffenderRecord& shooter = *m_police->FindRecord(&m_player);
    // The shooter has no witness of their own and the passenger is seen. One witnessed occupant is
    // enough, and the row goes to both records.
    shooter.m_channels[0].m_near = 0;
    m_police->FindRecord(&passenger)->m_channels[0].m_seen = 1;
    victim.m_health = 0.5f;
    m_police->ReportShotHitCharacter(&m_player, &victim);
    EXPECT_EQ(shooter.m_vehicleAssaultOffences[EFootOffence_ShotInjuredCivilian].m_raw, 1)
        << "witnessed through the other";
    EXPECT_EQ(m_police->FindRecord(&passenger)->m_vehicleAssaultOffences[EFootOffence_ShotInjuredCivilian].m_raw, 1);
}

TEST_F(PoliceContactTest, OfficersAreNoCiviliansWhenRunOverShotOrHit)
{
    // An officer on foot of the police, and a passer-by.
    PoliceTestCharacter& officer = m_people[0];
    PoliceTestCharacter& civilian = m_people[1];
    AiControlRecord control;
    control.BindCharacter(&officer);
    PoliceDataRecordA member;
    // The member names no character itself. The officer is reached through its control record, so
    // these links are made before the group adopts the member.
    member.m_control = &control;
    member.m_state = EPoliceMemberState_OnFoot;
    ASSERT_TRUE(m_police->GetGroup(0).AdoptMember(&member));
    struct Case
    {
        PoliceTestCharacter* m_victim;
        int32_t m_trafficRow;
        int32_t m_shotRow;
    };
    for (const Case& c : {Case{&officer, ETrafficOffence_HitOfficer, EFootOffence_ShotInjuredOfficer},
                          Case{&civilian, ETrafficOffence_HitCivilian, EFootOffence_ShotInjuredCivilian}})
    {
        m_record->m_trafficOffences = {};
        m_record->m_vehicleAssaultOffences = {};
        // Off foot, the player's shots go to the vehicle assault table, which is indexed with the
        // same rows as the on-foot one.
        m_record->m_onFoot = 0;
        m_police->ReportVehicleHitCharacter(&m_own, c.m_victim);
        EXPECT_EQ(m_record->m_trafficOffences[c.m_trafficRow].m_raw, 1) << c.m_trafficRow;
        // The sum of the two rows less the expected one is the other row, which must stay clear.
        EXPECT_EQ(m_record->m_trafficOffences[ETrafficOffence_HitOfficer + ETrafficOffence_HitCivilian - c.m_trafficRow]
                      .m_raw,
                  0);
        c.m_victim->m_health = 0.5f;
        m_police->ReportShotHitCharacter(&m_player, c.m_victim);
        EXPECT_EQ(m_record->m_vehicleAssaultOffences[c.m_shotRow].m_raw, 1) << c.m_shotRow;
    }
    // The member is a local of this test, so the group must give up its pointer before it goes.
    m_police->GetGroup(0).DisownMember(&member);
}

TEST_F(PoliceResponseTest, TheViewersVelocityIsReadFromItsTravelBetweenDispatchSteps)
{
    PoliceResponseService::SetSurroundings({[] { return s_player; }, nullptr, [] { return s_mission; }, nullptr});
    GameClock clock{0.0f, 0};
    ServiceTable[EService_GameClock] = &clock;
    CityStreamer streamer;
    streamer.Setup("", nullptr, nullptr);
    ServiceTable[EWorldService_CityStreamer] = &streamer;
    StreamViewer viewer;
    viewer.AttachTo(&streamer, 0.0f, 0.0f, 40.0f, true);
    // North at 20 m/s: 2 m in each dispatch period of 12 world steps.
    for (int32_t period = 0; period < 30; ++period)
    {
        // 2 m at 20 m/s takes 0.1 s, so the twelve steps stand for a tenth of a second. The move
        // comes before them, so each dispatch period sees one displacement.
        viewer.SetPosition(0.0f, 2.0f * static_cast<float>(period));
        streamer.Update(0.0084f, true);
        for (int32_t step = 0; step < PoliceResponseService::kDispatchPeriod; ++step)
            m_police->Update(nullptr);
    }
    const Vector4 velocity = m_police->GetViewerVelocity();
    EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
    // The velocity is approached gradually, so after thirty periods a range is checked and not a
    // value. It may lag behind 20 but not overshoot it.
    EXPECT_GT(velocity.z, 15.0f) << "most of the way to 20 m/s";
    EXPECT_LE(velocity.z, 20.0f + 1e-3f);
    // The table outlives this test's streamer and clock, so both entries are cleared before those
    // are destroyed.
    ServiceTable[EWorldService_CityStreamer] = nullptr;
    ServiceTable[EService_GameClock] = nullptr;
}

TEST_F(PoliceResponseTest, AShotUnseenIsInvestigatedWhereItWasFired)
{
    TrackPlayer();
    // The shooter's own position becomes the point to investigate, so z 7 is expected below.
    m_player.m_at = Vector4{-12.0f, 0.0f, 7.0f, 1.0f};
    m_police->ReportWeaponFired(&m_player);
    EXPECT_EQ(m_police->GetInvestigationState(), 0);
    EXPECT_FLOAT_EQ(m_police->GetInvestigationTarget().m_point.z, 7.0f);
    EXPECT_EQ(m_police->GetRadio().GetInvestigationReport().m_table, EOffenceTable_OnFoot);
    EXPECT_EQ(m_police->GetRadio().GetInvestigationReport().m_row, EFootOffence_FiredWeapon);
    // Once an investigation is under way, a new point moves it without a new report.
    const uint32_t reportTick = m_police->GetRadio().GetInvestigationReport().m_tick;
    m_police->Update(nullptr);
    m_player.m_at = Vector4{5.0f, 0.0f, 5.0f, 1.0f};
    m_police->ReportWeaponFired(&m_player);
    EXPECT_FLOAT_EQ(m_police->GetInvestigationTarget().m_point.z, 5.0f);
    // The point has moved from 7 to 5 while the report keeps its tick, so the radio was not told a
    // second time.
    EXPECT_EQ(m_police->GetRadio().GetInvestigationReport().m_tick, reportTick);
}
