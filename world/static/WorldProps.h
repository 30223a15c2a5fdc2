#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/ResourceListener.h"
#include "world/static/PropHit.h"
#include "world/static/PropModelTable.h"
#include "world/static/AttachedEffects.h"

#include <cstdint>

class RenderView;
class VisibilitySet;
struct ContactReport;
struct Articulation;
struct PhysicsBody;
struct PhysicsWorld;
struct Prop;
struct ShapeSet;

/// A reference to a prop: valid while the prop's serial equals the handle's.
struct PropHandle
{
    Prop* m_prop = nullptr;
    uint32_t m_serial = 0;

    bool IsNull() const { return m_prop == nullptr; }
    static PropHandle Null() { return {}; }
    bool operator==(const PropHandle&) const = default;
};

/// What a hit reached, as the physics bodies' owners name it.
struct PropHitTarget
{
    enum EKind : uint32_t
    {
        EKind_None = 0,
        EKind_StaticInstance = 1,
        EKind_WorldInstance = 2,
        EKind_Prop = 3,
    };
    uint32_t m_kind = EKind_None;
    const void* m_object = nullptr;
    uint32_t m_index = 0;
};

/// The one who placed a prop and hears what happens to it.
class PropOwner
{
public:
    virtual ~PropOwner() = default;
    virtual void OnCreated(Prop*, uint32_t /*serial*/, uint32_t /*context*/) {}
    virtual void OnOverrideApplied(Prop*, uint32_t /*serial*/, const PhysicsOverride&, uint32_t /*context*/) {}
    virtual void OnReleased(Prop*, uint32_t /*serial*/, uint32_t /*context*/) {}
    virtual bool AllowHit(Prop*, uint32_t /*serial*/, const PropImpact&, uint32_t /*context*/) { return true; }
    virtual void OnHit(Prop*, uint32_t /*serial*/, const PropImpact&, uint32_t /*context*/) {}
};

class PropVisitor
{
public:
    virtual ~PropVisitor() = default;
    /// False stops the visit.
    virtual bool Visit(Prop* prop, uint32_t serial, float distanceSquared) = 0;
};

/// A hit on a world object: 0 static instance, 1 world instance, 2 prop.
struct WorldHitEvent
{
    uint32_t m_kind = 0;
    PropImpact m_impact;
    PropHitTarget m_target;
};

class WorldHitListener
{
public:
    virtual ~WorldHitListener() = default;
    virtual void OnWorldHit(const WorldHitEvent& event, uint32_t context) = 0;
};

/// What a prop is made from.
struct PropSpawnParams
{
    static constexpr uint32_t kNoModel = 0xCCCCCCCCu;
    static constexpr uint32_t kNoSource = 0xFFFFFFFFu;
    static constexpr uint8_t kFlagDisposable = 0x01;

    Matrix44 m_matrix = Matrix44::Identity();
    /// Per tick.
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_modelId = kNoModel;
    uint32_t m_source = kNoSource;
    PhysicsOverride m_override;
    PropOwner* m_owner = nullptr;
    uint32_t m_ownerContext = 0;
    uint8_t m_flags = 0;

    void Init() { *this = PropSpawnParams{}; }
};

/// What the animators and other users read of a live prop.
struct PropState
{
    /// The prop's matrix (its body's frame).
    Matrix44 m_matrix = Matrix44::Identity();
    /// The model's frame relative to its body, and its inverse (identity when the model has no body).
    Matrix44 m_bodyRelative = Matrix44::Identity();
    Matrix44 m_inverseBodyRelative = Matrix44::Identity();
    uint32_t m_modelId = 0;
    uint32_t m_ticksSinceMove = 0;
};

/// One pooled prop.
struct Prop
{
    static constexpr uint8_t kFlagActive = 0x01;
    static constexpr uint8_t kFlagDisposable = 0x02;

    Prop* m_previous = nullptr;
    Prop* m_next = nullptr;
    Matrix44 m_matrix = Matrix44::Identity();
    Matrix44 m_previousMatrix = Matrix44::Identity();
    Matrix44 m_movedMatrix = Matrix44::Identity();
    /// Per tick.
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    PropDescription m_description;
    PropOwner* m_owner = nullptr;
    uint32_t m_ownerContext = 0;
    PhysicsBody* m_body = nullptr;
    float m_radius = 1.0f;
    float m_range = -1.0f;
    uint32_t m_source = PropSpawnParams::kNoSource;
    /// The looping effects placed with the model, started with the prop.
    AttachedEffects m_effects;
    uint8_t m_flags = 0;
    uint8_t m_savedGroup = 0;
    bool m_inUse = false;
    uint32_t m_ticksSinceMove = 0;
    uint32_t m_serial = 0;
};

/// Service 89: the dynamic props of the city. Placed objects that something hit, that a mission
/// placed or that an animator drives become props: at most 50, each with a physics body while it is
/// near the main stream viewer (5 % hysteresis on the ground-plane distance). Decides what a hit
/// does to a static instance, a world instance or a prop: nothing, knock it loose, bend it, swing it
/// on a hinge or shatter it into pieces. Main thread only.
class WorldProps : public ResourceListener
{
public:
    static constexpr int32_t kDynamicPropCount = 50;
    static constexpr uint32_t kMaxHitListeners = 34;
    static constexpr float kTicksPerSecond = 120.0f;
    /// Collision groups and body flag toggles of knocked and bent bodies.
    static constexpr int32_t kLooseGroup = 6;
    static constexpr int32_t kPieceGroup = 3;
    static constexpr uint32_t kLooseFlagToggle = 0x60;
    static constexpr uint32_t kFrozenFlagToggle = 0x40;
    /// The reach of a model without a body, metres.
    static constexpr float kDefaultRadius = 1.0f;

    WorldProps();
    ~WorldProps() override;
    WorldProps(const WorldProps&) = delete;
    WorldProps& operator=(const WorldProps&) = delete;

    /// On the in-game state's enter: releases every prop and registers with the PROP manager.
    virtual void Enter();
    /// Every world step, around the main stream viewer.
    virtual void Update();
    void Update(const Vector4& viewer, float viewerRadiusSquared);
    /// Every frame: each prop between its last two steps' matrices, culled and lit.
    virtual void Draw(const Matrix44& camera, RenderView& view);
    /// The props' part of the contact decision: 9 when a prop gave way (drop the contact), else 10.
    virtual int32_t ContactDecision(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact);
    /// Prop record `index` (0-49) while it is in use, else null.
    virtual const void* GetPropSlot(int32_t index) const;

    void OnResourceEvent(const ResourceEvent& event, uint32_t key) override;

    PropHandle CreateProp(const PropSpawnParams& params);
    void ReleaseProp(const PropHandle& handle, bool notify);
    void ReleasePropsOfSource(uint32_t source);
    void MoveProp(const PropHandle& handle, const Matrix44& matrix);
    /// Velocities per second.
    void SetPropState(const PropHandle& handle, const Matrix44& matrix, const Vector4& linear, const Vector4& angular);
    void SetPropRange(const PropHandle& handle, float range);
    bool IsValid(const PropHandle& handle) const;
    /// False for a stale handle.
    bool GetPropState(const PropHandle& handle, PropState& out) const;
    Matrix44 GetMatrix(const Prop& prop) const;
    bool VisitPropsInSphere(const Vector4& centre, float radius, PropVisitor& visitor);
    /// The description of the packed model id from the loaded PROP tables.
    bool GetModelDescription(uint32_t modelId, PropDescription& out) const;
    static bool IsPropKind(uint32_t kind) { return kind >= PropHitTarget::EKind_StaticInstance && kind <= PropHitTarget::EKind_Prop; }
    /// Dispatches the hit by the target's kind; the impact's result, applied threshold and continue
    /// flag tell what happened.
    PropImpact OnHit(const PropHitTarget& target, const PropImpact& impact);
    /// Turns the static instance into a prop (a missions' use).
    PropHandle ActivateInstanceAt(VisibilitySet& set, uint32_t index, const PropSpawnParams& params);

    /// Hit listeners by key, in insertion order; false when 34 are held.
    bool SetHitListener(WorldHitListener* listener, uint32_t context);
    void RemoveHitListener(WorldHitListener* listener);

    /// Where bodies are made (null: the physics service's world).
    void SetPhysicsWorld(PhysicsWorld* world) { m_physicsWorld = world; m_physicsWorldSet = true; }
    /// Where PROP tables come from besides the PROP manager (tests and tools).
    void AddModelTable(const DataBounds& table);

    int32_t GetActiveCount() const;
    const Prop* GetActiveHead() const { return m_activeHead; }
    const PropDamageRing& GetDamageRing() const { return m_damage; }

private:
    PhysicsWorld* GetPhysicsWorld() const;
    ShapeSet* FindShapeSet(const PropDescription& model) const;
    /// How far the model reaches from its origin.
    float BoundingRadius(const PropDescription& model) const;
    /// Makes the body the root of an articulation hinged to the world at the model's joint.
    /// Hinges the body to the world about the model's joint; the articulation it roots, or null when
    /// the model has no usable joint or the articulation tables are full.
    Articulation* HingeBody(PhysicsBody& body, const PropDescription& model, const Matrix44& matrix);
    void Unlink(Prop* prop);
    void LinkHead(Prop* prop);
    void LinkTail(Prop* prop);
    PhysicsBody* MakeBody(const PropDescription& model, const Matrix44& bodyMatrix, const Vector4& linearPerTick,
                          const Vector4& angularPerTick);
    void ApplyOverride(Prop& prop, const PhysicsOverride& override, bool tellOwner);
    void Activate(Prop& prop);
    void Deactivate(Prop& prop);
    void NotifyHit(uint32_t kind, const PropImpact& impact, const PropHitTarget& target);
    /// Runs the decision on a static instance of the set; true when it did anything.
    bool HitInstance(VisibilitySet& set, uint32_t index, PropImpact& impact);
    /// Runs the decision on a piece of the instance lists, which already carries its body.
    void HitPiece(const PropHitTarget& target, PropImpact& impact);
    /// Carries out the decided action on an object at `matrix`.
    void CarryOut(EPropHitAction action, const PropDescription& model, const Matrix44& matrix, PropImpact& impact,
                  uint32_t source, PhysicsBody* existing);
    /// Hands what a hit made over to the world instance lists.
    struct PieceHandOver;
    /// The body knocked loose or let go of its hinge: a free body in its place, pushed by the hit.
    void CarryOutLoose(const PieceHandOver& handOver, const PropDescription& model, const Matrix44& matrix,
                       PropImpact& impact, PhysicsBody* existing);
    /// The body bent about its joint or swung on a hinge; made first when the object had none.
    void CarryOutBend(const PieceHandOver& handOver, EPropHitAction action, const PropDescription& model,
                      const Matrix44& matrix, PropImpact& impact, PhysicsBody* existing);
    /// The model broken into its pieces, some of which blast as they break.
    void CarryOutShatter(const PieceHandOver& handOver, const PropDescription& model, const Matrix44& matrix,
                         PropImpact& impact, PhysicsBody* existing);
    static void PlaceBody(PhysicsBody& body, const Matrix44& matrix);
    VisibilitySet* FindSetOfBlock(const void* block) const;

    Prop m_props[kDynamicPropCount];
    Prop* m_freeHead = nullptr;
    Prop* m_activeHead = nullptr;
    Prop* m_activeTail = nullptr;
    PropDamageRing m_damage;
    struct Listener
    {
        WorldHitListener* m_listener;
        uint32_t m_context;
    };
    Listener m_listeners[kMaxHitListeners] = {};
    uint32_t m_listenerCount = 0;
    static constexpr uint32_t kMaxExtraTables = 4;
    DataBounds m_extraTables[kMaxExtraTables];
    uint32_t m_extraTableCount = 0;
    PhysicsWorld* m_physicsWorld = nullptr;
    bool m_physicsWorldSet = false;
    bool m_registered = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_WorldProps, WorldProps);
