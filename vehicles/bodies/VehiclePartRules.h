#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

// How the vehicle code recognises the nodes of a model: which are breakable, detachable or hinged
// parts, which belong to the front or the rear, which hinge axis and limits a part swings with and
// which wheel a wheel node is. Each rule takes the node's kind, id and flag word; ids the model
// makers use beyond these rules are theirs.

/// Node kinds the rules name.
inline constexpr uint16_t kPartNodeKindBody = 1;
inline constexpr uint16_t kPartNodeKindWheel = 2;
inline constexpr uint16_t kPartNodeKindSwitched = 8;
inline constexpr uint16_t kPartNodeKindPoseOrder = 31;

/// Parts the wreck leaves as they are.
bool IsWreckExempt(uint16_t kind, uint16_t id, uint32_t flags);
bool IsBreakablePart(uint16_t kind, uint16_t id, uint32_t flags);
/// Parts that impacts and the wreck tear off.
bool IsDetachablePart(uint16_t kind, uint16_t id, uint32_t flags);
/// Parts that impacts swing open.
bool IsHingedPart(uint16_t kind, uint16_t id, uint32_t flags);
/// The front and rear groups of the corner damage.
bool IsFrontPart(uint16_t kind, uint16_t id, uint32_t flags);
bool IsRearPart(uint16_t kind, uint16_t id, uint32_t flags);
bool IsSirenLamp(uint16_t kind, uint16_t id, uint32_t flags);
/// Parts that take twice the damage to swing open.
bool IsHeavyHingePart(uint16_t kind, uint16_t id, uint32_t flags);
/// The side-hung lids (ids 35 and 36), which swing from the edge away from a hit.
bool IsLidPart(uint16_t kind, uint16_t id);
/// Parts whose impact damage goes to the definition's designated part.
bool IsDamageRedirected(uint16_t kind, uint16_t id, uint32_t flags);
/// Swinging parts whose shapes join the body's shape set.
bool IsShapeCarryingPart(uint16_t kind, uint16_t id, uint32_t flags);

/// The direction a part hinges about in its rest frame.
Vector4 HingeAxisOfNode(uint16_t id);

/// A hinge's joint limits and its third value.
struct HingeLimits
{
    float m_lower = 0.0f;
    float m_upper = 0.0f;
    float m_third = 0.0f;
};
HingeLimits HingeLimitsOfNode(uint16_t id, bool loose);

/// The wheel index of a wheel node's id: 30, 27, 29, 43, 42, 137, 138 are wheels 1-7, every
/// other id wheel 0.
int32_t WheelIndexOfNode(uint16_t id);

/// Which of the definition's four node lists holds nodes of a kind (kinds 1, 2, 8, 31; any other
/// kind the first list).
int32_t NodeListOfKind(uint16_t kind);
