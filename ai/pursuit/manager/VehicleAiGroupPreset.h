#pragma once

#include "core/maths/Vector4.h"

#include <array>
#include <cstdint>

/// One behaviour step of a preset; side 4 and p2-p4 of 3 take the caller's value.
struct PresetStep
{
    int32_t m_behaviour = 7;
    int32_t m_side = 4;
    int32_t m_p2 = 3;
    int32_t m_p3 = 3;
    int32_t m_p4 = 3;
    int32_t m_p5 = 5;
};

/// A tactic: up to three steps, for as many free members, with the felony and intensities it fits.
struct VehicleAiGroupPreset
{
    std::array<PresetStep, 3> m_steps{};
    uint8_t m_stepCount = 0;
    float m_felonyFloor = 0.0f;
    float m_matchB = 0.0f;
    float m_matchA = 0.0f;
};

inline constexpr uint32_t kPresetCount = 10;
inline constexpr uint32_t kFormationSlotCount = 15;

/// The ten tactic presets.
const std::array<VehicleAiGroupPreset, kPresetCount>& GetGroupPresets();

/// A formation slot: ring 0-4 along the direction of travel, side 0-2 across it.
struct FormationSlot
{
    int32_t m_ring = 0;
    int32_t m_side = 0;
};
const std::array<FormationSlot, kFormationSlotCount>& GetFormationSlots();
/// The position of a slot about a target at the position, heading and speed.
Vector4 FormationSlotPosition(uint32_t slot, const Vector4& targetPosition, float heading, float speed);
/// The approach and final rings of a behaviour (0-5).
FormationSlot BehaviourRings(int32_t behaviour);
/// The slots a member at `fromSlot` passes on its way to the approach slot of a behaviour on a
/// side, at most `capacity`, written to `out`; answers how many. A member on another side than the
/// target's (other than the middle) first moves inward along its own side to ring 0 and crosses
/// through slot 1; from ring 0 it takes every ring of the new side in turn, and a member already on
/// that side moves on from its own ring.
uint32_t ApproachSlots(uint32_t fromSlot, int32_t behaviour, int32_t side, uint32_t* out, uint32_t capacity);
/// One order of a member's tactic: the formation slot to hold, how hard to drive and steer there,
/// the world steps it may spend away from the slot before it gives up, and the world steps it
/// stays at the slot before moving on.
struct TimedOrder
{
    static constexpr uint32_t kForever = 999999999;

    uint32_t m_slot = 0;
    float m_driveScale = 1.0f;
    float m_steerScale = 1.0f;
    uint32_t m_timeLimit = kForever;
    uint32_t m_duration = 0;
};
inline constexpr uint32_t kMaxTimedOrders = 12;
/// The caller's values for a step's placeholders: the side, p2, p3 and p4.
struct StepChoice
{
    int32_t m_side = 0;
    int32_t m_p2 = 1;
    int32_t m_p3 = 1;
    int32_t m_p4 = 0;
};
/// The step with its placeholders (side 4, p2-p4 of 3) filled from the caller's values.
PresetStep ResolveStep(const PresetStep& step, const StepChoice& choice);
/// The orders a resolved step gives a member at `fromSlot`: the approach slots (driven hard,
/// never given up, ten steps each) then the step's own slot; answers how many were written.
uint32_t StepOrders(uint32_t fromSlot, const PresetStep& step, TimedOrder* out, uint32_t capacity);
/// The order kind of a resolved step: 5 when p4 is 1, else 1.
int32_t StepOrderKind(const PresetStep& step);
/// The formation slot nearest the point about a target at the position, heading and speed.
uint32_t NearestFormationSlot(const Vector4& point, const Vector4& targetPosition, float heading, float speed);
/// The chance of drawing a tactic at the felony: ((felony − 0.2) × 1.25)^5, 0 at or below 0.2.
float TacticProbability(float felony);
/// The preset's weight for f free members and the group's felony and intensities (0 unless its
/// step count is f).
float PresetWeight(const VehicleAiGroupPreset& preset, uint32_t freeMembers, float felony, float intensityA,
                   float intensityB);
