/*
 * Supplies the tactic presets and the formation geometry a pursuit group draws on. A preset is
 * weighed with PresetWeight; a chosen step goes through ResolveStep, which fills its placeholders,
 * and then StepOrders, which turns it into a list of slots to visit. Resolving comes first,
 * because StepOrders would take a leftover placeholder as an ordinary value. Slots are numbered 3
 * × ring + side, and the path and order code here computes slots from that rule.
 */
#include "ai/pursuit/manager/VehicleAiGroupPreset.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr PresetStep kDefault{};

VehicleAiGroupPreset Preset(PresetStep first, PresetStep second, uint8_t count, float floor, float matchB, float matchA)
{
    return VehicleAiGroupPreset{{first, second, kDefault}, count, floor, matchB, matchA};
}

std::array<VehicleAiGroupPreset, kPresetCount> BuildPresets()
{
    // A row's position is its preset index, so moving a row changes what an index means. The
    // counts used are 0, 1 and 2: three or more free members therefore get a weight of 0 from
    // every preset.
    return {
        Preset(kDefault, kDefault, 0, 0.0f, 0.0f, 0.0f),
        Preset({1, 1, 1, 0, 3, 0}, kDefault, 1, 0.5f, 0.0f, 1.0f),
        Preset({2, 4, 3, 3, 3, 0}, kDefault, 1, 0.5f, 0.0f, 0.6f),
        Preset({3, 4, 3, 3, 3, 0}, kDefault, 1, 0.8f, 0.1f, 0.6f),
        Preset({4, 4, 3, 3, 3, 0}, kDefault, 1, 0.9f, 0.2f, 0.6f),
        Preset({5, 4, 0, 1, 0, 3}, kDefault, 1, 1.0f, 0.3f, 0.4f),
        Preset({4, 0, 3, 3, 3, 2}, {4, 2, 3, 3, 3, 2}, 2, 1.0f, 0.4f, 0.4f),
        Preset({5, 0, 0, 1, 0, 3}, {5, 2, 0, 1, 0, 3}, 2, 1.0f, 0.6f, 0.3f),
        Preset({5, 4, 0, 1, 0, 3}, {1, 1, 3, 3, 3, 1}, 2, 1.0f, 0.6f, 0.3f),
        Preset({4, 0, 3, 3, 3, 0}, {2, 2, 3, 3, 3, 0}, 2, 0.6f, 0.5f, 0.5f),
    };
}

std::array<FormationSlot, kFormationSlotCount> BuildSlots()
{
    std::array<FormationSlot, kFormationSlotCount> slots{};
    slots[0] = {0, 0};
    for (int32_t i = 0; i < 4; ++i)
    {
        // Side runs fastest, so slot = 3 × ring + side: with i = 2 these lines write slots 7, 8
        // and 9 as {2, 1}, {2, 2} and {3, 0}.
        slots[1 + 3 * i] = {i, 1};
        slots[2 + 3 * i] = {i, 2};
        slots[3 + 3 * i] = {i + 1, 0};
    }
    slots[13] = {4, 1};
    slots[14] = {4, 2};
    return slots;
}

constexpr float kRingOffsets[5] = {-10.0f, -2.5f, 1.0f, 4.0f, 7.0f};
constexpr float kSideOffsets[3] = {2.5f, 0.0f, -2.5f};
// The pair is reused here: m_ring is the ring approached and m_side is the final ring, not a side.
// Behaviour 1 is approached at ring 0 and ends at ring 3.
constexpr FormationSlot kBehaviourRings[6] = {{0, 1}, {0, 3}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
} // namespace

const std::array<VehicleAiGroupPreset, kPresetCount>& GetGroupPresets()
{
    static const std::array<VehicleAiGroupPreset, kPresetCount> presets = BuildPresets();
    return presets;
}

const std::array<FormationSlot, kFormationSlotCount>& GetFormationSlots()
{
    static const std::array<FormationSlot, kFormationSlotCount> slots = BuildSlots();
    return slots;
}

Vector4 FormationSlotPosition(uint32_t slot, const Vector4& targetPosition, float heading, float speed)
{
    const FormationSlot& place = GetFormationSlots()[std::min(slot, kFormationSlotCount - 1)];
    const float across = kSideOffsets[place.m_side];
    // The whole formation slides forward with speed: at 20, ring 1 lies 7.5 ahead of the target
    // instead of 2.5 behind it.
    const float along = kRingOffsets[place.m_ring] + 0.5f * speed;
    // Side 0 lies along (cos h, 0, −sin h); travel along (sin h, 0, cos h).
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    return Vector4{targetPosition.x + across * c + along * s, targetPosition.y,
                   targetPosition.z - across * s + along * c, targetPosition.w};
}

FormationSlot BehaviourRings(int32_t behaviour)
{
    return kBehaviourRings[std::clamp(behaviour, 0, 5)];
}

uint32_t ApproachSlots(uint32_t fromSlot, int32_t behaviour, int32_t side, uint32_t* out, uint32_t capacity)
{
    uint32_t count = 0;
    const auto add = [&](int32_t ring, int32_t onSide) {
        if (count < capacity)
            out[count++] = static_cast<uint32_t>(3 * ring + onSide);
    };
    const FormationSlot from = GetFormationSlots()[std::min(fromSlot, kFormationSlotCount - 1)];
    const int32_t targetRing = BehaviourRings(behaviour).m_ring;
    const int32_t targetSide = std::clamp(side, 0, 2);
    // A member in the middle needs no crossing. From slot 11 (ring 3, side 2) to behaviour 4 on
    // side 0, the path is 8, 5, 1, 0, 3, 6, 9.
    const bool crossing = from.m_side != targetSide && from.m_side != 1;
    if (crossing)
        for (int32_t ring = from.m_ring - 1; ring >= 1; --ring)
            add(ring, from.m_side);
    if (targetSide == 1)
    {
        add(targetRing, targetSide);
        return count;
    }
    if (crossing)
        add(0, 1);
    const bool onSide = from.m_side == targetSide;
    int32_t ring = onSide ? from.m_ring : 0;
    if (!onSide)
        add(ring, targetSide);
    while (ring != targetRing)
    {
        ring += ring < targetRing ? 1 : -1;
        add(ring, targetSide);
    }
    return count;
}

float TacticProbability(float felony)
{
    // Below the threshold the base would be negative, and so would its fifth power. At 0.6 the
    // result is 0.5^5, about 0.03, and at 1.0 it is 1.
    if (felony <= 0.2f)
        return 0.0f;
    return std::pow((felony - 0.2f) * 1.25f, 5.0f);
}

float PresetWeight(const VehicleAiGroupPreset& preset, uint32_t freeMembers, float felony, float intensityA,
                   float intensityB)
{
    if (preset.m_stepCount != freeMembers)
        return 0.0f;
    // m_matchA is held against intensityB and m_matchB against intensityA; a perfect fit on both
    // gives 2.
    const float match =
        (1.0f - std::fabs(preset.m_matchA - intensityB)) + (1.0f - std::fabs(preset.m_matchB - intensityA));
    // The minimum keeps a preset drawable below its felony floor: with a match of 2 and a floor of
    // 0.5, felony 0.8 gives 0.6 and felony 0.3 gives 0.01.
    return match * std::max(felony - preset.m_felonyFloor, 0.005f);
}

PresetStep ResolveStep(const PresetStep& step, const StepChoice& choice)
{
    PresetStep resolved = step;
    if (resolved.m_side == 4)
        resolved.m_side = choice.m_side;
    if (resolved.m_p2 == 3)
        resolved.m_p2 = choice.m_p2;
    if (resolved.m_p3 == 3)
        resolved.m_p3 = choice.m_p3;
    if (resolved.m_p4 == 3)
        resolved.m_p4 = choice.m_p4;
    return resolved;
}

uint32_t StepOrders(uint32_t fromSlot, const PresetStep& step, TimedOrder* out, uint32_t capacity)
{
    if (capacity == 0)
        return 0;
    std::array<uint32_t, kMaxTimedOrders> slots{};
    // One place is held back for the step's own slot, written last.
    const uint32_t approach = ApproachSlots(fromSlot, step.m_behaviour, step.m_side, slots.data(),
                                            std::min<uint32_t>(capacity - 1, kMaxTimedOrders));
    for (uint32_t i = 0; i < approach; ++i)
        out[i] = TimedOrder{slots[i], 2.0f, 1.0f, TimedOrder::kForever, 10};
    const int32_t finalRing = BehaviourRings(step.m_behaviour).m_side;
    TimedOrder own;
    if (step.m_side == 1)
    {
        own.m_slot = static_cast<uint32_t>(3 * finalRing + 1);
        own.m_driveScale = 2.0f;
        own.m_steerScale = 1.0f;
    }
    else
    {
        // The own slot lies in the middle when p2 is 0 and otherwise on the side opposite the
        // approach: behaviour 2 on side 0 with p2 of 1 comes up through slot 3 and ends at slot 5.
        const int32_t across = step.m_p2 == 0 ? 1 : (step.m_side == 0 ? 2 : 0);
        own.m_slot = static_cast<uint32_t>(3 * finalRing + across);
        own.m_driveScale = 1.0f;
        own.m_steerScale = 1.5f;
    }
    own.m_slot = std::min(own.m_slot, kFormationSlotCount - 1);
    own.m_timeLimit = step.m_p3 != 0 ? 600 : 240;
    own.m_duration = step.m_p5 != 0 ? TimedOrder::kForever : 0;
    out[approach] = own;
    return approach + 1;
}

int32_t StepOrderKind(const PresetStep& step)
{
    return step.m_p4 == 1 ? 5 : 1;
}

uint32_t NearestFormationSlot(const Vector4& point, const Vector4& targetPosition, float heading, float speed)
{
    uint32_t nearest = 0;
    float best = 0.0f;
    for (uint32_t slot = 0; slot < kFormationSlotCount; ++slot)
    {
        const Vector4 at = FormationSlotPosition(slot, targetPosition, heading, speed);
        const float dx = at.x - point.x;
        const float dz = at.z - point.z;
        const float d2 = dx * dx + dz * dz;
        if (slot == 0 || d2 < best)
        {
            best = d2;
            nearest = slot;
        }
    }
    return nearest;
}
