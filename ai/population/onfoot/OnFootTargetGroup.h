#pragma once

#include "ai/population/onfoot/OnFootOfficerAi.h"

class CharacterInterface;
struct TargetRef;

// The officers round a target: their ring of slots and what each does about the target.

/// The target's character (none for a target without one).
CharacterInterface* TargetCharacterOf(const FootTargetGroup& group);

/// Places the living members on the ring round the target, each taking the nearest free slot (a
/// dead one gets none); the target's own states stop the group's wait, which otherwise counts
/// down while a member is within 16 of the target.
void UpdateTargetFormation(FootTargetGroup& group);

/// One member's behaviour: closing in on a target on foot, firing bursts at a moving visible one,
/// or following to its slot; every 30 updates it looks whether the target can be seen. `engage`
/// is the aim target when the member engages.
void UpdateTargetGroupBehaviour(FootCharacterRecord& record, const Vector4& position, RandomGenerator& random,
                                FootSteerRequest& out, TargetRef*& engage);
