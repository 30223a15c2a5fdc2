// The police group's own rules: the vehicle limit, how a spawn is brought forward, the flags of its
// map markers, what it answers while nothing can be made, and the police types its picks find.
#include "ai/pursuit/police/PoliceResponseGroup.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/CharacterTypeTable.h"

#include <gtest/gtest.h>

#include <cstdint>

// Asking for more than five gives five, while five or fewer is taken as asked: 7 becomes 5, 2
// stays 2 and 0 stays 0. The same group takes all four requests, so a new limit must also be able
// to lower the last one.
TEST(PoliceResponseGroupRules, TheVehicleLimitIsFive)
{
    PoliceResponseGroup group;
    group.Configure(1, true);
    for (const auto& [asked, kept] : {std::pair{7u, 5u}, std::pair{5u, 5u}, std::pair{2u, 2u}, std::pair{0u, 0u}})
    {
        group.SetMaxVehicles(asked);
        EXPECT_EQ(group.GetMaxVehicles(), kept) << asked;
    }
}

// The countdown becomes the smaller of its present value and a fresh draw from 360 to 719. The
// draw is made even when it loses, which is why the third call meets the third draw.
TEST(PoliceResponseGroupRules, HasteningBringsTheSpawnForwardOnlyWhenSooner)
{
    PoliceResponseGroup group;
    group.Configure(0, true);
    // The group's generator starts from its own seed: the draws are known.
    RandomGenerator same(PoliceResponseGroup::kRandomSeed);
    // The remainder is 0 to 359, so the sum is 360 to 719. These three draws must be taken in the
    // same order as the group's three calls below.
    const int32_t first = 360 + static_cast<int32_t>(same.Next() % 360u);
    const int32_t second = 360 + static_cast<int32_t>(same.Next() % 360u);
    const int32_t third = 360 + static_cast<int32_t>(same.Next() % 360u);
    group.SetSpawnCountdown(2000);
    group.HastenSpawn();
    EXPECT_EQ(group.GetSpawnCountdown(), first);
    // A sooner spawn stays as it is, though the draw is made.
    group.SetSpawnCountdown(100);
    group.HastenSpawn();
    EXPECT_EQ(group.GetSpawnCountdown(), 100);
    // One above the draw is the smallest countdown it can still shorten, so the result must be
    // exactly the third draw.
    group.SetSpawnCountdown(third + 1);
    group.HastenSpawn();
    EXPECT_EQ(group.GetSpawnCountdown(), third) << "the second draw " << second << " went to the sooner spawn";
    // The countdown counts one a step.
    group.Maintain();
    EXPECT_EQ(group.GetSpawnCountdown(), third - 1);
}

// Bit 0 tells the alert and bit 1 an officer on foot. Channel 1 has bit 0 set even without an
// alert, so its unalerted officer on foot gives 1 + 2 = 3.
TEST(PoliceResponseGroupRules, MarkerFlagsTellTheAlertAndOfficersOnFoot)
{
    struct Case
    {
        int32_t m_channel;
        bool m_alerted;
        int32_t m_state;
        uint32_t m_flags;
    };
    const Case cases[] = {
        {0, false, EPoliceMemberState_Driving, 0u}, {0, true, EPoliceMemberState_Driving, 1u},
        {0, false, EPoliceMemberState_OnFoot, 2u},  {0, true, EPoliceMemberState_OnFoot, 3u},
        {1, false, EPoliceMemberState_Driving, 1u}, {1, false, EPoliceMemberState_OnFoot, 3u},
    };
    // The index is the channel each group is configured with, so a case's m_channel also picks its
    // group.
    PoliceResponseGroup groups[2];
    groups[0].Configure(0, true);
    groups[1].Configure(1, true);
    for (const Case& c : cases)
    {
        PoliceDataRecordA member;
        member.m_state = c.m_state;
        EXPECT_EQ(groups[c.m_channel].MarkerFlags(member, c.m_alerted), c.m_flags)
            << "channel " << c.m_channel << " alerted " << c.m_alerted << " state " << c.m_state;
    }
}

TEST(PoliceResponseGroupRules, WithoutTheWorldNothingIsMadeAndNothingIsHeld)
{
    PoliceResponseGroup group;
    group.Configure(0, true);
    const Vector4 here{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(group.AddPoliceVehicle(here, 0.0f, Vector4{}, 0, false), nullptr) << "no definition loaded";
    EXPECT_EQ(group.AddPoliceVehicle(here, 0.0f, Vector4{}, 0, true), nullptr);
    EXPECT_EQ(group.AddPoliceUnit(here, 0.0f), nullptr);
    EXPECT_EQ(group.GetVehicleCount(), 0u);
    EXPECT_EQ(group.GetVehicleRecordCount(), 0u);
    // Index 0 already lies past the end of an empty group, so the lookups have to answer null, and
    // the removal below false, instead of reading an element.
    EXPECT_EQ(group.GetMember(0), nullptr);
    EXPECT_EQ(group.GetVehicle(0), nullptr);
    EXPECT_FALSE(group.RemovePoliceUnit(0));
    EXPECT_EQ(group.SubmitHudMarkers(true), 0u);
}

TEST(PoliceResponseGroupRules, TheRosterGivesEachEraItsPoliceToThePicks)
{
    struct Era
    {
        int32_t m_officer;
        int32_t m_passenger;
    };
    for (const Era era : {Era{CharacterTypeTable::kPoliceNow, CharacterTypeTable::kPolicePassengerNow},
                          Era{CharacterTypeTable::kPoliceThen, CharacterTypeTable::kPolicePassengerThen}})
    {
        // A new roster for each era keeps the types of the era before from answering these picks.
        CharacterModelRoster roster;
        roster.OnLoaded(era.m_officer, 1);
        roster.OnLoaded(era.m_passenger, 1);
        for (int n = 0; n < 8; ++n)
        {
            // Both types are loaded at once, so the required and excluded masks alone must tell
            // the officer from the passenger.
            EXPECT_EQ(roster.PickType(0, PoliceResponseGroup::kOfficerRequired, PoliceResponseGroup::kOfficerExcluded,
                                      false, false),
                      era.m_officer);
            EXPECT_EQ(roster.PickType(0, PoliceResponseGroup::kPassengerRequired,
                                      PoliceResponseGroup::kPassengerExcluded, false, false),
                      era.m_passenger);
        }
    }
}
