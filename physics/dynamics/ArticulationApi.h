#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct Articulation;
struct PhysicsBody;
struct PhysicsWorld;

// Building articulations and setting their joints. Status answers: 2 success, 1 failure.

/// Makes the body the free root of a new articulation: 2 with the articulation, or 1 (null) when the
/// articulation or link tables are full, or the body is missing, static or already articulated.
int32_t CreateArticulation(PhysicsWorld& world, PhysicsBody* body, Articulation*& outArticulation);

/// Joins `child` below `parent` (a member of an articulation) with a joint (1 hinge, 2 slide) given
/// by its parent-side frame (origin, axis, reference in the parent's axes) and its child-side frame
/// (in the child's axes). The child is inserted right after its parent, posed at joint value 0 with
/// rate 0. 1 when no link record is free, the joint type is unknown, the child is already
/// articulated, or the articulation or the parent has no room for another link.
int32_t AddArticulationLink(PhysicsBody* child, const Vector4& parentOrigin, const Vector4& parentAxis,
                            const Vector4& parentReference, PhysicsBody* parent, const Vector4& childOrigin,
                            const Vector4& childAxis, const Vector4& childReference, int32_t jointType);

/// Gives the articulation's root a joint to the world (world-side frame, body-side frame, type), as
/// hinged world instances need; the root is posed at joint value 0 with rate 0.
void AddArticulationLinkUnchecked(Articulation* articulation, const Vector4& worldOrigin, const Vector4& worldAxis,
                                  const Vector4& worldReference, const Vector4& bodyOrigin, const Vector4& bodyAxis,
                                  const Vector4& bodyReference, int32_t jointType);

/// Detaches the body from its parent. A leaf leaves its articulation and becomes a plain body (an
/// articulation left without links is freed). A body with children becomes the free root of a new
/// articulation that takes its whole subtree (1 when no articulation is free). A root with children
/// loses only its joint to the world. 1 for a body that is not articulated.
int32_t RemoveArticulationLink(PhysicsBody* body);

/// Takes every link out, last first, removes their bodies from the world and frees the articulation.
void DestroyArticulation(PhysicsWorld& world, Articulation* articulation);

// Joint parameters of the body's own joint. Bodies without a link are left alone.
int32_t SetJointStiffness(PhysicsBody* body, float stiffness);
int32_t SetJointDamping(PhysicsBody* body, float damping);
/// Limits are relative to the rest angle.
void SetJointLowerLimit(PhysicsBody* body, float limit);
void SetJointUpperLimit(PhysicsBody* body, float limit);
void SetJointLimitRestitution(PhysicsBody* body, float restitution);
void SetJointHighSpeedFactor(PhysicsBody* body, float factor);
/// Switches the joint to the motor model; a joint coming from the spring starts at full ramp.
void SetJointMotor(PhysicsBody* body, float gain, float damping);
void SetJointMotorTarget(PhysicsBody* body, float target);
/// Contact and game impulses on the link stop at it and do not reach its parent.
void SetJointFlag(PhysicsBody* body);
void ClearJointFlag(PhysicsBody* body);
/// The body's joint value, without moving the link (its pose follows in the next step).
void SetJointAngle(PhysicsBody* body, float angle);
/// 0 for a body without a link.
float GetJointAngle(const PhysicsBody* body);

/// The free root of the body's articulation; null for a body without a link or an articulation
/// jointed to the world.
PhysicsBody* GetArticulationRoot(const PhysicsBody* body);
