#pragma once

#include "physics/dynamics/MultibodySpatialMatrix.h"
#include "physics/dynamics/MultibodySpatialTransform.h"
#include "physics/dynamics/MultibodySpatialVector.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct Articulation;
struct ArticulationSystem;
struct PhysicsBody;

/// Joint torque models of a link (`ArticulationLink::m_motorMode`).
enum EJointMotorMode : int32_t
{
    /// A damped spring towards the rest angle.
    EJointMotorMode_Spring = 0,
    /// Integrates the error towards the motor target.
    EJointMotorMode_Servo = 1,
    /// Drives towards the motor target, cancelling the bias; its torque ramps up after each start.
    EJointMotorMode_Motor = 2,
};

/// One body of an articulation, the root included (reached through PhysicsBody::m_link). Besides the
/// joint that ties it to its parent (or, for a world-jointed root, to the world) it holds the working
/// values of the articulated-body algorithm. Vectors are in the link's own axes unless said otherwise.
struct ArticulationLink
{
    // The link's own joint description, as given when it was joined.
    /// Joint origin on the parent side, in the parent's axes (the world's for a world-jointed root).
    Vector4 m_parentOrigin;
    /// Normalised parent-side axis.
    Vector4 m_parentAxis;
    /// Parent-side reference made perpendicular to the axis.
    Vector4 m_parentReference;
    /// The lever term of the set-up: the link's linear velocity per unit hinge rate (zero otherwise).
    Vector4 m_leverTerm;
    /// Inverse of the child-side joint frame: link coordinates to the joint's coordinates.
    Matrix44 m_invertedChildFrame;

    /// Parent-side joint frame: the joint's coordinates to the parent's.
    Matrix44 m_parentFrame;
    /// The joint axis (hinge axis or slide direction) in the link's axes: the child-side axis, which
    /// the joint's motion leaves fixed in both bodies.
    Vector4 m_jointAxis;
    /// Moves motion vectors from the parent's axes into the link's (for a free root: world to root).
    SpatialTransform m_parentToLink;
    /// The link's pose relative to its parent (for a free root: its pose in the world); moves force
    /// vectors from the link into the parent.
    SpatialTransform m_jointFrame;
    /// Linear velocity of the link's centre per unit hinge rate.
    Vector4 m_jointLever;
    /// Times the squared hinge rate: the centre's centripetal acceleration about the hinge.
    Vector4 m_centripetalVector;

    SpatialMatrix m_articulatedInertia;
    SpatialVector m_biasForce;
    /// c: the velocity-product acceleration.
    SpatialVector m_velocityProduct;
    /// s: the joint's motion per unit rate.
    SpatialVector m_spatialAxis;
    SpatialVector m_acceleration;
    /// U = I s.
    SpatialVector m_inertiaTimesAxis;
    SpatialVector m_inertiaTimesVelocityProduct;
    /// U' = I s with the impulse inertias.
    SpatialVector m_impulseInertiaTimesAxis;
    /// s / D' with the impulse inertias.
    SpatialVector m_impulseAxisOverD;
    /// Velocity change of the last impulse response, kept apart from the acceleration that the
    /// sub-steps between two solves reuse.
    SpatialVector m_velocityChange;

    ArticulationSystem* m_system;
    Articulation* m_articulation;
    /// Position in the articulation's arrays (link 0 is the root; parents come first).
    int32_t m_index;
    /// Null for the root.
    PhysicsBody* m_parent;
    /// EJointType.
    int32_t m_jointType;
    /// Position among the parent's children; -1 for the root.
    int32_t m_childIndex;
    int32_t m_childCount;
    /// Per child slot (the system's children-per-link capacity): the child body and its joint's
    /// child-side description (origin, unit axis, perpendicular reference, lever term).
    PhysicsBody** m_children;
    Vector4* m_childOrigins;
    Vector4* m_childAxes;
    Vector4* m_childReferences;
    Vector4* m_childLevers;

    float m_jointStiffness;
    float m_jointDamping;
    /// Limits relative to the rest angle.
    float m_jointLowerLimit;
    float m_jointUpperLimit;
    float m_jointRestAngle;
    float m_jointLimitRestitution;
    float m_jointHighSpeedFactor;
    /// Non-zero: contact and game impulses on this link stop here and do not reach its parent.
    int32_t m_blocksImpulses;

    /// 1 / D.
    float m_inverseD;
    /// u.
    float m_jointBias;
    /// τ.
    float m_jointTorque;
    /// q̈.
    float m_jointAcceleration;
    /// Joint-rate change of the last impulse response.
    float m_rateChange;

    /// EJointMotorMode.
    int32_t m_motorMode;
    float m_motorTarget;
    float m_motorGain;
    float m_motorDamping;
    /// Share (0-1) of the motor torque applied; rises by a step per solve.
    float m_motorRamp;
    float m_motorError;
    /// Non-zero when the joint was moved from outside since the last solve (the motor restarts).
    float m_motorStarted;

    bool IsJointed() const;
    PhysicsBody* GetChild(int32_t slot) const { return m_children[slot]; }
    ArticulationLink* GetParentLink() const;
};
