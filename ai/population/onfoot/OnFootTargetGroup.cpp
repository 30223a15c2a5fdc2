/*
 * Steers the officers that surround one target. The formation pass gives the living members places
 * on a ring and manages the wait shared by the group. The behaviour pass handles one member at a
 * time: from its slot, the group's countdown and flag, and the visibility stored by its last sight
 * check, it chooses between closing in, firing bursts and going to the slot. Both passes
 * dereference the group's target, so it must be set before either is called.
 */
#include "ai/population/onfoot/OnFootTargetGroup.h"

#include "ai/population/onfoot/OnFootOfficerChecks.h"
#include "ai/population/onfoot/OnFootSteeringShared.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"

#include <cmath>

namespace
{
using namespace OnFootSteeringShared;
using namespace OnFootOfficerChecks;
// Health must exceed this to count as alive, and the same limit decides whether the target's speed
// counts as moving.
constexpr float kAlive = 0.00001f;
constexpr int32_t kSightInterval = 30;
constexpr float kSightHeight = 1.4f;
constexpr float kCloseContact = 1.5f;
constexpr float kFastTarget = 0.9f;
constexpr float kSlowTargetShare = 0.8f;
constexpr float kTargetFar = 16.0f;

} // namespace

CharacterInterface* TargetCharacterOf(const FootTargetGroup& group)
{
    return group.m_target != nullptr ? group.m_target->GetTargetCharacter() : nullptr;
}

void UpdateTargetFormation(FootTargetGroup& group)
{
    const Vector4 target = group.m_target->GetTargetPosition();
    // The living members are compacted so that the ring is divided among them alone. m_count must
    // not exceed kMembers, or these arrays overflow.
    FootCharacterRecord* living[FootTargetGroup::kMembers] = {};
    uint32_t livingCount = 0;
    for (uint32_t i = 0; i < group.m_count; ++i)
    {
        FootCharacterRecord* const member = group.m_members[i];
        if (member->m_character != nullptr && member->m_character->GetHealth() > kAlive)
            living[livingCount++] = member;
        else
            member->m_slot = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    Vector4 candidates[FootTargetGroup::kMembers];
    bool claimed[FootTargetGroup::kMembers] = {};
    for (uint32_t k = 0; k < livingCount; ++k)
    {
        // Slots are spread evenly from the start angle: three living members get slots 2.09
        // radians apart, two get them 3.14 apart.
        const float angle = group.m_startAngle + static_cast<float>(k) * kTwoPiValue / static_cast<float>(livingCount);
        // Radii are indexed by place in the full member list, not the compacted one, so the living
        // member's original index is looked up first.
        uint32_t memberIndex = 0;
        while (group.m_members[memberIndex] != living[k])
            ++memberIndex;
        const float radius = group.m_ringRadius[memberIndex];
        candidates[k] = Vector4{target.x + std::sin(angle) * radius, target.y, target.z + std::cos(angle) * radius, 1.0f};
    }
    // Members choose in list order, so an earlier one can take a slot that lies closer to a later
    // one. There are as many slots as living members, so each finds one free and best is never
    // left at -1.
    for (uint32_t m = 0; m < livingCount; ++m)
    {
        const Vector4 position = CharacterPosition(*living[m]->m_character);
        int32_t best = -1;
        float bestDistance = 0.0f;
        for (uint32_t k = 0; k < livingCount; ++k)
        {
            if (claimed[k])
                continue;
            const Vector4 d = candidates[k].Subtract(position);
            const float distance = d.Dot4(d);
            if (best < 0 || distance < bestDistance)
            {
                best = static_cast<int32_t>(k);
                bestDistance = distance;
            }
        }
        claimed[best] = true;
        living[m]->m_slot = candidates[best];
    }

    const CharacterInterface* const character = TargetCharacterOf(group);
    if (character != nullptr)
    {
        // A subdued target ends the wait and sets the flag, which bars the engaged branch of the
        // behaviour; a firing target only ends the wait.
        if (IsTargetSubdued(*character))
        {
            group.m_countdown = 0;
            group.m_flag = true;
        }
        else if (IsTargetFiring(*character))
            group.m_countdown = 0;
    }
    // One living member within range is enough, and the break limits the countdown to one step per
    // call however many are near.
    for (uint32_t m = 0; m < livingCount; ++m)
    {
        const Vector4 d = CharacterPosition(*living[m]->m_character).Subtract(target);
        if (d.x * d.x + d.y * d.y + d.z * d.z <= kTargetFar * kTargetFar)
        {
            if (group.m_countdown > 0)
                --group.m_countdown;
            break;
        }
    }
}

/// The officer's behaviour round its target.
void UpdateTargetGroupBehaviour(FootCharacterRecord& record, const Vector4& position, RandomGenerator& random,
                       FootSteerRequest& out, TargetRef*& engage)
{
    FootTargetGroup& group = *record.m_targetGroup;
    const Vector4 target = group.m_target->GetTargetPosition();
    const FlatOffset toTarget = FlatOffsetTo(position, target);
    const CharacterInterface* const targetCharacter = TargetCharacterOf(group);
    CharacterInterface& officer = *record.m_character;
    // A target without a character counts as alive but motionless, so its officers go to their
    // slots.
    const bool targetAlive = targetCharacter == nullptr || targetCharacter->GetHealth() > kAlive;
    const float targetSpeed = targetCharacter != nullptr ? targetCharacter->GetSpeed() : 0.0f;
    const bool targetMoving = targetSpeed > kAlive;
    const bool targetDown = targetCharacter != nullptr && IsTargetSubdued(*targetCharacter);
    engage = nullptr;

    // The null test on targetCharacter must stay ahead of the calls that dereference it.
    const bool engaged = officer.GetCurrentVehicle() == nullptr && !IsOfficerBusy(officer) && group.m_countdown == 0 &&
                         !group.m_flag && targetCharacter != nullptr && !IsInVehicleOrUsingOne(*targetCharacter) &&
                         !IsLockedState(*targetCharacter) &&
                         targetSpeed < kSlowTargetShare * targetCharacter->GetSpeedThresholdC();
    Vector4 leader = target;
    if (engaged)
    {
        if (targetAlive && !targetDown && targetMoving)
        {
            record.m_shortSteering.Update(position, random, target, out);
            if (out.Has(EFootSteerFlag_Engage))
            {
                // The aim reference belongs to the group, so engage points at storage shared by
                // its members.
                group.m_aim.SetObject(const_cast<CharacterInterface*>(targetCharacter));
                engage = &group.m_aim;
            }
        }
        else
            FollowLeader(position, leader, record.m_slot, record.m_follow, random, out);
        // Counts updates spent in close contact on the ground plane; stepping further away keeps
        // the count, losing sight of the target clears it.
        if (record.m_made != 0 && record.m_targetVisible != 0)
        {
            if (toTarget.m_distance <= kCloseContact)
                ++record.m_closeContact;
        }
        else
            record.m_closeContact = 0;
    }
    else if (group.m_countdown == 0 && targetAlive && !targetDown && targetMoving && record.m_targetVisible != 0)
    {
        const bool fast = targetSpeed > kFastTarget;
        FootFireTiming timing;
        timing.m_pauseBase = 15;
        timing.m_pauseSpread = fast ? 60 : 150;
        timing.m_intervalBase = 4;
        timing.m_intervalSpread = 6;
        timing.m_burstBase = fast ? 5 : 4;
        timing.m_burstSpread = fast ? 5 : 4;
        record.m_steering.Update(position, timing, random, target, out);
    }
    else
        FollowLeader(position, leader, record.m_slot, record.m_follow, random, out);

    // The look comes last, so the choices above used an earlier result, which stands until the
    // countdown runs out again.
    if (--record.m_sightCountdown <= 0)
    {
        record.m_sightCountdown = kSightInterval;
        Vector4 eye = position;
        eye.y += kSightHeight;
        record.m_targetVisible = IsLineClear(eye, target, officer, group.m_target) ? 1 : 0;
    }
}
