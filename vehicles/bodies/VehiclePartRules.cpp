/*
 * Sorts model nodes into groups by kind, id and flag word, and looks up hinge axes, joint limits
 * and node lists. The functions keep no state and can be called in any order. The detachable and
 * hinged rules test excluded ids first, so no flag can bring them back; then the flags, and last a
 * fixed id list for body nodes.
 */
#include "vehicles/bodies/VehiclePartRules.h"

#include "vehicles/VehicleDefinition.h"

#include <initializer_list>
#include <numbers>

namespace
{
constexpr uint32_t kFlagBreakable = 1u << 0;
constexpr uint32_t kFlagDetachable = 1u << 1;
/// Any of these marks a part as hinged (together with the breakable bit).
constexpr uint32_t kFlagHingeBits = 0x3Fu << 16;
constexpr uint32_t kFlagFront = 1u << 22;
constexpr uint32_t kFlagRear = 1u << 23;
constexpr float kOneOverRootThree = 0.5774f;

bool IdIn(uint16_t id, std::initializer_list<uint16_t> ids)
{
    for (const uint16_t listed : ids)
        if (listed == id)
            return true;
    return false;
}

bool IdInRange(uint16_t id, uint16_t first, uint16_t last)
{
    return id >= first && id <= last;
}

bool IsBodyKind(uint16_t kind)
{
    return kind == kPartNodeKindBody;
}
} // namespace

bool IsWreckExempt(uint16_t kind, uint16_t id, uint32_t /*flags*/)
{
    // The same id under another kind is not exempt: 72 is exempt as a switched node but not as a
    // body node.
    return (IsBodyKind(kind) && IdInRange(id, 66, 69)) || (kind == kPartNodeKindSwitched && IdInRange(id, 72, 77));
}

bool IsBreakablePart(uint16_t kind, uint16_t id, uint32_t flags)
{
    if (IsWreckExempt(kind, id, flags))
        return false;
    if (IsBodyKind(kind) && (id == 45 || IdInRange(id, 61, 65) || IdIn(id, {87, 88, 89})))
        return false;
    return (flags & kFlagBreakable) != 0;
}

bool IsDetachablePart(uint16_t kind, uint16_t id, uint32_t flags)
{
    if (kind == kPartNodeKindWheel)
        return false;
    if (IsBodyKind(kind) && (IdInRange(id, 58, 65) || IdIn(id, {87, 88, 89})))
        return false;
    if ((flags & kFlagDetachable) != 0)
        return true;
    // Without the flag the id decides, for body nodes only: id 4 with flags 0 is detachable as a
    // body node, not as a switched one.
    return IsBodyKind(kind) && (IdIn(id, {1, 2, 40, 41}) || IdInRange(id, 4, 7) || IdInRange(id, 31, 36) ||
                                IdInRange(id, 52, 57));
}

bool IsHingedPart(uint16_t kind, uint16_t id, uint32_t flags)
{
    if (kind == kPartNodeKindWheel)
        return false;
    if (IsBodyKind(kind) && (IdIn(id, {45, 84, 85, 87, 88, 89}) || IdInRange(id, 58, 65)))
        return false;
    // A hinge bit needs the breakable bit beside it: 0x10001 is enough for any id left here, while
    // 0x10000 falls through to the id list.
    if ((flags & kFlagHingeBits) != 0 && (flags & kFlagBreakable) != 0)
        return true;
    return IsBodyKind(kind) && (IdIn(id, {4, 5, 31, 32, 35, 36}) || IdInRange(id, 52, 57));
}

bool IsFrontPart(uint16_t kind, uint16_t id, uint32_t flags)
{
    // The flag counts for any kind, wheels included. The rear rule is tested apart, so a node with
    // both bits belongs to both groups.
    if ((flags & kFlagFront) != 0)
        return true;
    return (IsBodyKind(kind) || kind == kPartNodeKindSwitched) &&
           IdIn(id, {2, 4, 6, 9, 14, 33, 34, 35, 37, 50, 51, 70, 71, 112});
}

bool IsRearPart(uint16_t kind, uint16_t id, uint32_t flags)
{
    if ((flags & kFlagRear) != 0)
        return true;
    return (IsBodyKind(kind) || kind == kPartNodeKindSwitched) &&
           (IdIn(id, {5, 15, 36, 39, 78, 79, 113}) || IdInRange(id, 10, 13) || IdInRange(id, 46, 49) ||
            IdInRange(id, 54, 57));
}

bool IsSirenLamp(uint16_t kind, uint16_t id, uint32_t /*flags*/)
{
    return kind == kPartNodeKindSwitched && IdInRange(id, 80, 83);
}

bool IsHeavyHingePart(uint16_t kind, uint16_t id, uint32_t /*flags*/)
{
    return IsBodyKind(kind) && (id == 1 || IdInRange(id, 31, 57));
}

bool IsLidPart(uint16_t kind, uint16_t id)
{
    return IsBodyKind(kind) && (id == 35 || id == 36);
}

bool IsDamageRedirected(uint16_t kind, uint16_t id, uint32_t /*flags*/)
{
    return IsBodyKind(kind) && IdIn(id, {2, 33, 34, 37});
}

bool IsShapeCarryingPart(uint16_t kind, uint16_t id, uint32_t /*flags*/)
{
    return IsBodyKind(kind) && !IdInRange(id, 58, 60);
}

Vector4 HingeAxisOfNode(uint16_t id)
{
    if (IdIn(id, {31, 52, 54, 56}))
        return {1.0f, 0.0f, 0.0f, 0.0f};
    if (IdIn(id, {32, 53, 55, 57, 58}))
        return {-1.0f, 0.0f, 0.0f, 0.0f};
    if (IdIn(id, {4, 35, 36, 59, 115, 116, 144}))
        return {0.0f, 1.0f, 0.0f, 0.0f};
    if (id == 5)
        return {0.0f, -1.0f, 0.0f, 0.0f};
    if (IdIn(id, {39, 120, 143}))
        return {0.0f, 0.0f, 1.0f, 0.0f};
    // Ids without an axis of their own get a diagonal of about unit length, so a caller never
    // receives a zero axis.
    return {kOneOverRootThree, kOneOverRootThree, kOneOverRootThree, 0.0f};
}

HingeLimits HingeLimitsOfNode(uint16_t id, bool loose)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    // Ids 39 and 115 keep their own limits whether loose or not, so they are tested before it.
    if (id == 39)
        return {-2.0f * kPi, 2.0f * kPi, 0.0f};
    if (id == 115)
        return {0.0f, kPi / 2.0f, 0.0f};
    // Loose gives 45 degrees either way, with the third value equal to the lower limit; otherwise
    // all three are 0.
    if (loose)
        return {-kPi / 4.0f, kPi / 4.0f, -kPi / 4.0f};
    return {};
}

int32_t WheelIndexOfNode(uint16_t id)
{
    return VehicleDefinition::WheelIndexOfNode(id);
}

int32_t NodeListOfKind(uint16_t kind)
{
    switch (kind)
    {
    case kPartNodeKindWheel:
        return 1;
    case kPartNodeKindSwitched:
        return 2;
    case kPartNodeKindPoseOrder:
        return 3;
    // Body nodes and unknown kinds share list 0, so the result stays within 0 to 3.
    default:
        return 0;
    }
}
