#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "render/services/VehicleWheelEffectSeams.h"
#include "vehicles/bodies/LightTrailHistory.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehiclePartRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>

class StandardVehicle;
class DoorSwingList;
class MarkStore;
class ShapeSetCopy;
struct DoorSwing;
struct DoorSwingRequest;
struct NodePoseTable;
struct VehicleModelNode;
struct VehicleBodyState;
struct CrackCounts;
struct VehicleDamageRecord;
struct DamageSummary;
class VehicleDrawTarget;
class ModelDrawBatch;
struct DrawRequest;
class VehicleBodyEffect;

/// The physics owner a vehicle registers with its main body and its part pieces: contacts find the
/// vehicle through it, and every contact reported to it reaches the vehicle's impact response.
class VehicleOwnerLink final : public VehicleEntityOwner, public ContactListener
{
public:
    ContactListener* GetContactListener() override { return this; }
    /// Hands the contact of one of the vehicle's bodies to the vehicle's outer body.
    void OnContact(PhysicsBody* self, PhysicsBody* other, ContactReport& report, const Vector4& impulse) override;
    /// The vehicle, or null while the link is inert.
    StandardVehicle* GetVehicle() const { return m_vehicle; }
    VehicleBody* GetVehicleBody() const override;
    void Bind(StandardVehicle* vehicle) { m_vehicle = vehicle; }

private:
    StandardVehicle* m_vehicle = nullptr;
};

/// The body of every drivable vehicle: it ties one VehicleDynamics (the motion and the main physics
/// body) to one VehicleDefinition (model, handling, part and light tables) and keeps the state that
/// neither holds: controls and their rules, timers on a 30 Hz tick, the values drawing blends, paint,
/// physics level, occupants, and the objects it borrows from the vehicle system on demand.
///
/// The vehicle system builds it in place in its standard-body pool, initialises it, calls Update
/// before and RefreshAfterPhysics after every physics step of 1/120 s and destroys it back into the
/// pool. Main thread only.
class StandardVehicle final : public VehicleBody, public EffectOwner
{
public:
    static constexpr int32_t kLightCount = 20;
    static constexpr int32_t kWheelCount = 8;
    static constexpr int32_t kPassengerCount = 6;
    static constexpr int32_t kLimitCount = 5;
    /// The drawing drive values: steering angle, front wheel angle, driven wheel angle, eight drops.
    static constexpr int32_t kDriveValueCount = 11;
    static constexpr float kStep = 1.0f / 120.0f;
    static constexpr float kTickTime = 1.0f / 30.0f;
    /// m_variation = 1 + kVariationTop − kVariationSpan × r for r in [0, 1).
    static constexpr double kVariationTop = 0.041667;
    static constexpr double kVariationSpan = 0.083333;
    /// Wheel spin per step to drawn wheel angle per 30 Hz tick.
    static constexpr float kWheelAngleScale = 0.018f * 4.0f;
    static constexpr float kSirenToggleTime = 1.0f;
    static constexpr int32_t kFrontNodeId = 38;
    static constexpr int32_t kNoNode = 999;
    static constexpr uint8_t kNoPaint = 255;
    static constexpr int32_t kSettleSteps = 2;
    static constexpr int32_t kInitialLod = 8;
    /// The fitted-part bit of a boost-fitted setup record.
    static constexpr int32_t kBoostFittedBit = 12;
    /// The fitted-part bit of tinted glass, and the glass level an unbroken tinted pane draws with.
    static constexpr int32_t kTintedGlassFittedBit = 15;
    static constexpr uint32_t kTintedGlassLevel = 3;
    /// Handling values: the crush lengths and the eight paint colours.
    static constexpr int32_t kFrontCrushValue = 38;
    static constexpr int32_t kRearCrushValue = 39;
    static constexpr int32_t kFirstPaintValue = 142;
    static constexpr int32_t kPaintCount = 8;
    /// Seconds an uncoupled vehicle waits before it may be coupled again.
    static constexpr float kRehitchDelay = 2.5f;

    struct SwitchedNode
    {
        float m_intensity = 1.0f;
        float m_frameCounter = 0.0f;
        uint8_t m_on = 0;
        uint8_t m_broken = 0;
        uint8_t m_held = 0;
        uint8_t m_kind = 0;
    };
    struct WheelRecord
    {
        float m_damage = 0.0f;
        float m_hitCooldown = 0.0f;
        uint8_t m_tyreFlat = 0;
        uint8_t m_wheelLost = 0;
    };
    struct Siren
    {
        float m_timer = 0.0f;
        uint8_t m_on = 0;
    };
    struct Passenger
    {
        CharacterInterface* m_character = nullptr;
        int32_t m_seat = 0;
    };

    StandardVehicle();
    ~StandardVehicle() override;
    StandardVehicle(const StandardVehicle&) = delete;
    StandardVehicle& operator=(const StandardVehicle&) = delete;

    // --- Controls ------------------------------------------------------------------------
    void ApplyControls(const VehicleControlRecord& record) override;
    bool IsControlOverrideOn() const override { return m_overrideOn != 0; }
    void SetControlsSuppressed(bool suppressed) override { m_controlsSuppressed = suppressed ? 1 : 0; }
    bool AreControlsSuppressed() const override { return m_controlsSuppressed != 0; }
    void SetParked(bool parked) override { m_parked = parked ? 1 : 0; }
    bool IsParked() const override { return m_parked != 0; }
    void SetControlOverride(bool on, const VehicleControlRecord* record) override;
    float GetControlAux() const override { return m_controlAux; }
    void ApplyControlRecord(const VehicleControlRecord& record) override;
    ControlRecorder* GetControlRecorder() const override { return m_recorder; }

    // --- Set-up --------------------------------------------------------------------------
    bool Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition) override;
    bool InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition) override;
    void SetControlRecorder(ControlRecorder* recorder) override { m_recorder = recorder; }
    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() const override { return m_userData; }
    void SetSetup(VehicleSetup* setup, const HandlingBlock* handling, std::span<uint8_t> stateDestination) override;
    VehicleSetup* GetSetup() const override { return m_setup; }
    const HandlingBlock* GetHandling() const override { return m_handling; }
    void ApplyState(VehicleStateSource state) override;
    bool Reset() override;

    // --- Steps and drawing ---------------------------------------------------------------
    void Update(int32_t unused) override;
    void RefreshAfterPhysics() override;
    void Draw(RenderView& view) override;
    int32_t GetDrawFlags() const override { return m_drawFlags; }
    /// Where the vehicle was last drawn, for its lamps' streaks at night.
    const LightTrailHistory& GetLightTrail() const { return m_lightTrail; }
    /// The whole frame's drawing into a draw target (Draw's body).
    void DrawTo(VehicleDrawTarget& view);
    /// One request per body shell (body nodes 37, 38 and 39) at the world matrix, shadow only.
    void DrawBodyShells(VehicleDrawTarget& view, const Matrix44& world) const;
    /// A blob shadow under a car of the definition at the matrix, when on.
    static void AddBlobShadow(const Matrix44& matrix, bool on, const VehicleDefinition& definition);
    /// The ground beam of the definition's two front lamps, when on or `flag`.
    static void AddHeadlightBeam(const Matrix44& matrix, bool on, const VehicleDrawTarget* view,
                                 const VehicleDefinition& definition, bool flag);
    /// The frame of the ground under the wheels, false when the wheels present do not give one.
    static bool GetGroundShadowFrame(const Matrix44& world, Matrix44& out, const VehicleDynamics& dynamics,
                                     bool isMotorbike, float boxWidth, float fraction, bool interpolate);
    bool SetPhysicsState(int32_t state) override;

    // --- Messages, occupants, lights and damage --------------------------------------------
    void HandleMessage(VehicleMessage& message) override;
    VehicleDefinition* GetDefinition() const override { return m_definition; }
    VehicleDynamics* GetDynamics() const override { return m_dynamics; }
    /// The player's car keeps its body effect when the pool runs dry; every other vehicle may lose it.
    int32_t GetEffectPriority() const override;
    void FillStatus(VehicleStatus& out) override;
    void SetOccupantAtWheel(CharacterInterface* character, int32_t value) override;
    CharacterInterface* GetOccupantAtWheel() const override { return m_occupantAtWheel; }
    bool AddPassenger(CharacterInterface* character, int32_t seat) override;
    bool RemovePassenger(CharacterInterface* character) override;
    int32_t GetPassengers(std::span<CharacterInterface*> out, int32_t max) const override;
    /// The listed character sitting in the seat (0 or more), or none.
    CharacterInterface* GetPassenger(int32_t seat) const override;
    void SetLightsOff(bool off) override;
    float GetDamageLevel(bool countDisabled) override;
    int32_t GetCondition() override;
    void SetFullDamage() override { m_damage = 1.0f; }
    void* GetPart(int32_t index) override;
    void* GetDeformationRecord(int32_t index) override;
    bool IsTyreFlat(int32_t wheel) const override;
    bool IsWheelLost(int32_t wheel) const override;
    Vector4 GetWheelContactPoint(int32_t wheel) const override;
    Vector4 GetWheelCentre(int32_t wheel) const override;
    Vector4 GetRimContactPoint(int32_t wheel) const override;
    void SetPartDeformation(int32_t index, const Matrix44& matrix, uint8_t a, uint8_t b) override;
    void SetPartState(int32_t part, int32_t state, PhysicsBody* attachTo, bool keepBody) override;
    void GetNodeDeformation(int32_t node, Matrix44& out) override;
    float GetDoorAngle(int32_t doorPart, int32_t doorKey, bool& outGone, float* outSwingValues) override;
    bool IsDoorBlocked(int32_t doorKey, float fraction) override;
    int32_t QueryOverlaps(float scale, std::span<PhysicsBody*> out, int32_t max) override;
    bool IsDisabled() override;
    bool IsWrecked() override;
    bool ApplyWeaponHit(const Vector4& point, const Vector4& direction, float damage, int32_t a, int32_t b,
                        int32_t c) override;
    void Wreck() override;
    void Explode() override;
    /// A blast close by wrecks the vehicle, as far as `Wreck` allows.
    void UpdateDamage() override { Wreck(); }
    void SetLightsById(int32_t lightId, bool on, bool force) override;
    void SetSquealMuted(bool muted) override { m_squealMuted = muted ? 1 : 0; }
    void SetDriveScale(float scale) override;
    void SetGripScale(float scale) override;
    Vector4 GetDimensions() const override;
    float GetDefinitionHeight() const override;
    float GetDamage() override;

    // --- Pooled resources ----------------------------------------------------------------
    void ReleaseEffectState() override;
    bool ReleasePartSet() override;
    bool ReleaseDeformation() override;
    bool ReleaseDoorSwings() override;
    bool ReleaseOwnCollisionShape() override;
    ShapeSet* GetOwnCollisionShape() const override;
    /// The main body takes the set (none: the model's), or goes back to its own copy or the
    /// model's; a wreck keeps its shell.
    void SetCollisionShape(ShapeSet* shapeSet) override;
    void RestoreCollisionShape() override;
    bool GiveUpMarkBatch(const Vector4& point) override;
    int32_t HoldsMarkBatch() const override;
    /// The mark store, unless the draw state is 1.
    void* HoldsMarkStore() const override { return m_drawLod != 1 ? m_effectState : nullptr; }
    int32_t GetMarkCount() const override;
    int32_t GetPhysicsBodies(std::span<PhysicsBody*> out, int32_t max) const override;
    ShapeSet* GetCollisionShapeInUse() const override { return m_shapeSetInUse; }
    PhysicsBody* GetPhysicsBody() const override { return m_jointBody; }
    void SetOuterBody(VehicleBody* outer) override { m_self = outer; }
    /// Takes the part set, the node poses, the door swing list or the shape-set copy from the
    /// vehicle system; true at once when already held, false when none can be had.
    bool AcquireParts();
    bool AcquireNodePoses();
    bool AcquireDoorSwings();
    bool AcquireShapeSetCopy();
    /// Takes a mark store (cleared, sized for the model's panes) when none is held.
    bool AcquireMarkStore();

    // --- Parts ---------------------------------------------------------------------------------
    /// The part record of a slot while parts are held, or null.
    VehiclePartRecord* FindPart(int32_t part) const;
    /// The part slot of the first body-part node with the id, or -1.
    int32_t FindPartOfNode(int32_t nodeId) const;
    /// Gives the part its own physics piece at its node's place, moving with the main body; false
    /// when the node has no shapes, the part record no usable mass or inertia, or the world no body.
    bool CreatePartPiece(int32_t part, int32_t node);
    /// Takes the part's piece out of the physics world.
    void ReleasePartPiece(int32_t part);
    /// Among the parts whose node has flag bit 25, the paint variant's one is in use and every other
    /// one carries the unused flag.
    void ApplyPaintVariant();
    /// The body nodes with flag bit 25: the paint variants.
    int32_t GetPaintVariantCount() const;
    /// The variant a value selects: modulo the variant count, or its lowest bit below 2 variants.
    void SelectPaintVariant(int32_t value);

    // --- State record --------------------------------------------------------------------------
    size_t WriteState(std::span<uint8_t> destination) const override;
    int32_t GetStateSize() const override;
    int32_t GetStateVersion() const override { return kStateVersion; }
    /// The body block WriteState writes.
    VehicleBodyState MakeBodyState() const;
    /// The damage summary; true when the vehicle shows damage.
    bool SummariseDamage(DamageSummary& out) const;
    /// Spreads a summary over the parts by their place in the body (a stored vehicle made again).
    void ApplyDamageSummary(const DamageSummary& summary);
    /// Per part slot the cracks of its mark slots (at most 255); false without a glass pane table
    /// or a held mark store.
    bool GatherCrackCounts(CrackCounts& out) const;
    /// Message kind 50: the whole damage picture.
    void FillDamageRecord(VehicleDamageRecord& out) const;

    // --- Part damage and detachment -------------------------------------------------------------
    /// Holds the vehicle's part articulation (the main body its root) for one more hanging part:
    /// false beyond nine holders, while the vehicle may not lose parts or its body sleeps, or when
    /// the vehicle system has no articulation to give.
    bool AcquirePhysics() override;
    /// Drops a holder; the last one gives the articulation back.
    void ReleasePhysics() override;
    /// Puts every hanging part back (swinging lids and, by handling value 215, the boot come off
    /// instead unless `keepLids`); true when no holder is left.
    bool ReleaseLooseParts(int32_t keepLids) override;
    /// The part state machine: moves the part to `state` (EPartState), with the part's current world
    /// transform, the knock-on on its subtree when `notify`, an optional body to hang it from, and
    /// `keepBody` keeping a detaching piece out of the world's loose pieces. Answers the body handed
    /// to the world when the part came off, else null. Refusals change nothing.
    PhysicsBody* SetPartState(int32_t part, int32_t state, const Matrix44& partTransform, bool notify,
                              PhysicsBody* attachTo, bool keepBody);
    /// One hit on the part of a model node: speed, direction and contact point in vehicle space,
    /// where across the part it landed (0 side A, 1 side B) and the part's world transform. Without
    /// `apply` only the damage is measured.
    void ApplyPartHit(int32_t node, float impactSpeed, const Vector4& direction, float sideRatio,
                      const Matrix44& partTransform, const Vector4& contactPoint, bool apply);
    /// Adds a hit's damage to the receiving part (and the vehicle total when `countForVehicle`);
    /// answers the larger of the hit part's impact sum and the hit strength.
    float AccumulatePartDamage(int32_t hitPart, int32_t receivingPart, float impactSpeed, float distance,
                               float hitRadius, float sideRatio, float strengthScale, bool apply, bool countForVehicle);
    /// The 30 Hz rule of one part: its hit cooldown, and a swing too far breaks it off.
    void UpdatePartTimers(int32_t part, float dt);
    /// Back to intact, its piece removed.
    void ResetPart(int32_t part);
    /// Every part reset and its record cleared (glass flag from the definition).
    void ResetAllParts();
    /// A swinging part closed and put back (lids come off instead unless `keepLids`).
    void RestorePart(int32_t part, bool keepLids);
    /// Sends every hinged or swinging part below the node to state 4.
    void DetachHangingChildren(int32_t node, const Matrix44& partTransform, bool keepBody);
    /// The knock-on of a part reaching state 3 or 4: the lamps below it break, and below a detached
    /// part every part comes off too.
    void BreakChildren(int32_t part, int32_t node, const Matrix44& partTransform, bool keepBody);
    /// Whether the vehicle may hang or lose parts now.
    bool MayLoseParts() const;
    /// The part's current world transform (its pose on the vehicle, or its piece's placement).
    Matrix44 GetPartTransform(int32_t part) const;
    /// Holders of the part articulation (hinged and swinging parts), 0-9.
    int32_t GetHingeCount() const { return m_jointRefs; }
    float GetHingeOverTime() const { return m_hingeOverTime; }

    // --- Doors ---------------------------------------------------------------------------------
    /// Message kinds 6 (a swing between two opening fractions) and 22 (between two given poses).
    void RequestDoorSwing(const DoorSwingRequest& request);
    void RequestDoorSwingBetweenPoses(int32_t key, float delay, float duration, const Matrix44& startPose,
                                      const Matrix44& endPose);
    DoorSwingList* GetDoorSwings() const { return m_doorSwings; }

    // --- Poses and the collision shape -----------------------------------------------------------
    /// After the physics step: node poses follow pieces and swings, the shape set follows the poses,
    /// and poses and copy go back once everything is at rest.
    void PlacePartsAfterPhysics(bool hasBody);
    void UpdatePartPlacement(const Matrix44& vehicleMatrix, bool changed);
    /// The node world matrices of the posed nodes, relative to the vehicle; once per step.
    void ComputeNodeWorldMatrices();
    /// Corner damage from the front and rear parts and the crush of the collision box it gives.
    void UpdateCornerDamage(bool force);
    /// Shortens the copy's crush shape by the corner damages when the copy is the set in use.
    void ApplyCrushToCopy();
    /// A wheel node's drawing matrix from the eleven drive values.
    void ComputeWheelTransform(const float* driveValues, int32_t wheelNode, Matrix44& out, const Matrix44& world,
                               const Matrix44& base) const;
    NodePoseTable* GetNodePoses() const { return m_nodePoses; }
    ShapeSetCopy* GetShapeSetCopy() const { return m_shapeSetCopy; }
    const float* GetCornerDamage() const { return m_cornerDamage; }
    int32_t GetLastClosedNode() const { return m_lastClosedNode; }
    void SetLastClosedNode(int32_t node) { m_lastClosedNode = node; }
    /// The vehicle's main physics body (the dynamics'), or null.
    PhysicsBody* GetMainBody() const { return MainBody(); }

    // --- Glass ---------------------------------------------------------------------------------
    /// Lays one crack mark on a pane of a part (a glass puff and, for a lamp cover, sparks when
    /// `withEffect`), transformed by the part's transform.
    void CrackPane(int32_t pane, int32_t part, bool withEffect, const Matrix44& partTransform);
    /// Lays the part's marks again when a side damage moved by more than 0.125 since the last time.
    void RebuildPartCracks(int32_t part, const Matrix44& partTransform);
    void RebuildAllCracks(const Matrix44& transform);
    void SetPartGlassLevel(int32_t part, int32_t level, bool force);
    void UpdatePartGlass(int32_t part);
    void AdvancePartGlassStage(int32_t part);
    /// One shard spray per pane of the part (its glass shattered).
    void StartGlassShards(int32_t part);
    MarkStore* GetMarkStore() const { return m_effectState; }
    /// Set when glass cracked or broke since the status was last read.
    bool HasGlassCrackStatus() const { return m_glassCrackStatus != 0; }
    bool HasGlassBreakStatus() const { return m_glassBreakStatus != 0; }

    // --- Damage level, fire, wheels and the wreck -------------------------------------------------
    /// Handling values: the badly-damaged threshold, the wheel strength, the wreck switches.
    static constexpr int32_t kBadlyDamagedValue = 36;
    static constexpr int32_t kWheelStrengthValue = 189;
    static constexpr int32_t kNoPartBreakValue = 197;
    static constexpr int32_t kWreckShellSwitch = 198;
    static constexpr int32_t kWheelLossDisablesValue = 205;
    static constexpr int32_t kNoWheelHitsValue = 219;
    /// The two profile rewards that switch damage off on the player's vehicle.
    static constexpr int kNoDamageReward = 1;
    static constexpr int kNoWreckReward = 4;
    /// The damage rewards apply: the player's vehicle (physics level 1) with reward 1 or 4 unlocked.
    bool AreDamageRewardsOn() const;
    /// Reward 1 applies: the player's vehicle with reward 1 unlocked.
    bool IsNoDamageRewardOn() const;
    /// The protection of the damage level and fire: the damage rewards.
    bool IsProtected() const { return AreDamageRewardsOn(); }
    /// A part came off: the damage grows by what the part had not yet taken, over the part count.
    void AddLostPartDamage(int32_t part);
    /// A fire that ends in an explosion; `forced` explodes a vehicle not driven by a player at once.
    void StartFireTimer(bool forced);
    /// The fire timers on the 30 Hz tick.
    void UpdateFire(float dt);
    /// Smoke, fire and tumble debris, every step (`tick`: the 30 Hz work runs too).
    void UpdateBodyEffect(bool tick);
    void EmitTumbleDebris();
    /// The window panes of a glass part burst.
    void EmitGlassBurst(int32_t part);
    /// Debris of an impact of strength 0-1.
    void SpawnImpactDebris(const Vector4& position, const Vector4& velocity, float strength);
    /// An impact near a wheel (vehicle-space point): three hits of 0.5 take a wheel off.
    void ApplyWheelHit(const Matrix44& bodyToWorld, const Matrix44& worldToBody, const Vector4& localPoint,
                       float impact);
    /// Takes a wheel off (its piece rolls away when it has a shape); the wheel is lost either way.
    void DetachWheel(int32_t wheelNode, const Matrix44& worldTransform);
    /// Puts the damage of a stored state record back on the vehicle.
    void ApplyStoredDamage(VehicleStateSource state);
    /// The wreck shape: the shape set of body node 38, or null.
    ShapeSet* FindWreckShape() const;
    /// Sets or clears the flag that keeps a forced fire start from exploding the vehicle at once.
    void SetNoExplosion(bool on) { m_noExplosion = on ? 1 : 0; }
    bool HasExploded() const { return m_exploded != 0; }
    bool HasWreckShell() const { return m_wreckShell != 0; }
    bool IsBadlyDamaged() const { return m_badlyDamaged != 0; }
    float GetFireTimer() const { return m_fireTimer; }
    float GetFireLevel() const { return m_fireLevel; }
    float GetExplosionCooldown() const { return m_explosionCooldown; }
    void SetExplosionCooldown(float seconds) { m_explosionCooldown = seconds; }
    VehicleBodyEffect* GetBodyEffect() const { return m_bodyEffect; }
    const WheelRecord& GetWheelRecord(int32_t wheel) const
    {
        return m_wheels[wheel < 0 || wheel >= kWheelCount ? 0 : wheel];
    }
    bool HasLostWheel() const { return m_wheelLost != 0; }
    float GetStoredDamage() const { return m_damage; }
    float GetStoredDamageExtra() const { return m_damageExtra; }
    void SetDamageValues(float damage, float extra)
    {
        m_damage = damage;
        m_damageExtra = extra;
    }

    // --- Coupling ----------------------------------------------------------------------------
    void ApplyTowedControls(const VehicleControlRecord& /*record*/) override {}
    void ReservedB(int32_t /*value*/) override {}
    void RestartHitchDelay() override;
    bool CanBeHitched() override;
    bool IsHitched() const override { return m_tower != nullptr; }
    void OnHitched(VehicleBody* tower) override;
    void OnUnhitched() override;
    Vector4 GetHitchPoint() const override;
    void SetHitchUserValue(int32_t /*value*/) override {}
    void ClearHitchUserValue() override {}

    // --- PositionedObject --------------------------------------------------------------------
    void GetPosition(Vector4& out) const override;
    void GetMatrix(Matrix44& out) const override;
    float GetHeading() const override;
    float GetSpeed() const override;
    void GetVelocity(Vector4& out) const override;
    float GetTopSpeed() const override;
    float GetAuxValue() const override;
    float GetWidth() const override;
    float GetLength() const override;
    float GetHeight() const override;

    // --- VehiclePhysicsControl -----------------------------------------------------------------
    void SetPhysicsLevel(int32_t level) override;
    int32_t GetPhysicsLevel() const override { return m_physicsLod; }
    void SetDrawState(int32_t state) override { m_drawLod = state; }
    int32_t GetDrawState() const override { return m_drawLod; }
    void SetCollisionGroup(int32_t group) override;
    int32_t GetCollisionGroup() const override;
    void SetBodyFlags(uint32_t flags) override;
    uint32_t GetBodyFlags() const override;
    void SetDynamicsOption(int32_t option) override;

    // --- The other secondary interfaces -------------------------------------------------------
    void OnImpact(PhysicsBody* bodyHit, int32_t kind, ContactReport& contact, const Vector4& impulse) override;
    void SetPaint(int32_t paint) override;
    int32_t GetPaint() const override { return m_paintIndex; }
    void SetLimit(int32_t index, float value) override;
    float GetLimitOf(int32_t index) const override;
    void SetAppearanceFlag(int32_t flag) override { m_appearanceFlag = static_cast<uint8_t>(flag); }
    RecordLayout GetSnapshotSize(int32_t flags) const override;
    size_t WriteSnapshot(std::span<uint8_t> destination, uint32_t ignored, int32_t flags) override;
    int32_t GetAiMode() const override { return m_aiMode; }
    void SetAiMode(int32_t mode) override;
    RecordLayout GetLayout() const override;
    void Write(DynamicsMotionSnapshot& out) const override;
    void Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction) override;
    int32_t SetHandlingOverride(int32_t mode) override;
    void ApplySetup(const VehicleSetupRecord& record) override;
    void ApplyImpulse(const Vector4& linear, const Vector4& angular) override;
    void ApplyImpulseAtPoint(const Vector4& impulse, const Vector4& point) override;

    // --- Contacts ------------------------------------------------------------------------------
    /// Whether a contact of the vehicle with `bodyHit` is an impact: the velocity change the impulse
    /// gives the body hit (the vehicle's own main body while `ownBody` stays set; it is cleared for
    /// another body) reaches 5.75 m/s, or `force` is set. Writes the speed and direction of the
    /// impulse over the vehicle's mass and, for an impact, the contact point. False without a body
    /// hit or when the body hit has no mass.
    bool MeasureImpact(PhysicsBody* bodyHit, const ContactReport& contact, const Vector4& impulse, bool force,
                       float& outSpeed, Vector4& outDirection, Vector4& outPoint, bool& ownBody) const;
    /// The vehicle's matrix and its rigid inverse.
    void GetBodyMatrices(Matrix44& outBodyToWorld, Matrix44& outWorldToBody) const;

    // --- Impacts and shots -----------------------------------------------------------------------
    /// Whether the vehicle has bulletproof glass: the switch of messages 39 and 40, or a setup
    /// record with the bulletproof-glass fitted part.
    bool HasBulletproofGlass() const;
    /// The body the vehicle stands in (a wrapping body, or the vehicle itself).
    VehicleBody* GetOuterBody() const { return m_self; }

    // --- The vehicle's own ---------------------------------------------------------------------
    /// The eleven drive values for drawing, each blended linearly from its previous value at `f`.
    void BlendDriveVisual(float f, float (&out)[kDriveValueCount]) const;
    /// The dynamics' wheels reset, and the drive drawn at rest: straight, wheels at rest compression.
    void ResetWheelDrawing();
    bool IsInitialised() const { return m_initialised != 0; }
    float GetVariation() const { return m_variation; }
    float GetPhase30() const { return m_phase30; }
    /// True on the steps whose 30 Hz work ran (every fourth).
    bool IsTickStep() const { return m_phase30 < 0.25f; }
    const float* GetDriveVisual() const { return m_driveVisual; }
    const float* GetDriveVisualPrevious() const { return m_driveVisualPrev; }
    const Vector4& GetTint() const { return m_tint; }
    uint8_t GetPaintVariant() const { return m_paintVariant; }
    float GetLimit(int32_t slot) const { return slot >= 0 && slot < kLimitCount ? m_limits[slot] : 0.0f; }
    const Siren& GetSiren() const { return m_siren; }
    const SwitchedNode& GetSwitchedNode(int32_t i) const { return m_lights[i]; }
    bool IsBoostOn() const { return m_boostOn != 0; }
    bool AreLightsOff() const { return m_lightsOff != 0; }
    /// Whether some switched node is on and not broken.
    bool AnyLightLit() const;
    /// Breaks a switched node's glass (the effect starts once).
    void SetLightBroken(int32_t record, bool broken);
    /// Set when a lamp's glass broke, for the status.
    uint8_t GetGlassSound() const { return m_glassSound; }
    void SetWrecked(bool wrecked, bool wreckShell)
    {
        m_wrecked = wrecked ? 1 : 0;
        m_wreckShell = wreckShell ? 1 : 0;
    }
    /// The corner damage the lamps break by: front A, front B, rear A, rear B.
    void SetCornerDamage(int32_t corner, float damage)
    {
        if (corner >= 0 && corner < 4)
            m_cornerDamage[corner] = damage;
    }
    void SetPaintVariant(uint8_t variant) { m_paintVariant = variant; }
    void SetStun(float timer, float total)
    {
        m_stunTimer = timer;
        m_stunTotal = total;
    }
    float GetStunTimer() const { return m_stunTimer; }
    float GetStunTotal() const { return m_stunTotal; }
    void SetBadlyDamaged(bool on) { m_badlyDamaged = on ? 1 : 0; }
    const Vector4& GetLinearVelocity() const { return m_linearVelocity; }
    const Vector4& GetAngularVelocity() const { return m_angularVelocity; }
    const VehicleOwnerLink& GetOwnerLink() const { return m_ownerLink; }
    int32_t GetFrontPartIndex() const { return m_frontPartIndex; }

private:
    void InitialiseShared(VehicleDynamics* dynamics, VehicleDefinition* definition);
    /// The definition's part count, within the 20 part slots.
    int32_t GetPartSlotCount() const;
    /// The part pieces in part order.
    int32_t GetPieceBodies(std::span<PhysicsBody*> out) const;
    /// Message kind 26: places a part (state and side damages).
    void PlacePartFromMessage(const VehicleMessage& message);
    /// Message kinds 34-36: a part flag on the part of a node id, on or off.
    void SetPartFlagFromMessage(const VehicleMessage& message, uint32_t flag);
    /// Message kinds 4, 13, 14, 26, 34-36, 38, 42, 45, 46, 50 and 54-56; false for any other kind.
    bool HandleStateMessage(VehicleMessage& message);
    /// The main physics body of the dynamics, or null.
    PhysicsBody* MainBody() const;
    // Collision shape.
    bool ShowsWreckShell() const;
    /// A set the outer body put on (neither the model's, nor the own copy, nor the wreck shell).
    bool UsesSetCollisionShape() const;
    /// The set becomes the one in use and the main body's (nothing for none).
    void PutCollisionShape(ShapeSet* shapeSet);
    const HandlingBlock& Handling() const;
    void ToggleSiren();
    void UpdateSwitchedNodes(bool tick);
    void StartLightBreakEffect(int32_t nodeId, int32_t record);
    // Drawing.
    void DrawGlowsAndShadow(VehicleDrawTarget& view, const Matrix44& world, int32_t mode, float fraction);
    void DrawSingleModel(VehicleDrawTarget& view, const Matrix44& world, int32_t mode);
    void DrawVehicleNodes(const Matrix44& world, uint32_t drawFlags, float fraction, VehicleDrawTarget& view,
                          float apparentSize);
    void DrawLamps(ModelDrawBatch& batch, const Matrix44& world);
    /// Copies of a lit lamp's request along the light trail, fading.
    void DrawLampBlur(ModelDrawBatch& batch, const DrawRequest& lamp, float intensity);
    void DrawShadowOnly(VehicleDrawTarget& view, const Matrix44& world);
    void ReleaseBodyEffect();
    /// A wrecked motorbike that still has wheel 2 loses the wheel of node 27.
    void LoseWreckedMotorbikeWheel();
    /// A model with a wreck shell (handling switch 198) puts its wreck shape on the body.
    void PutOnWreckShell();
    /// The stored crack counts walked over each part's panes: lamp covers crack again.
    void ApplyStoredCracks(const CrackCounts& counts);
    void AdvanceDoorSwings();
    /// Message kinds 6 and 22; false for any other kind.
    bool HandleDoorMessage(VehicleMessage& message);
    void MakeSwingPoses(const Matrix44& vehicleMatrix, bool& changed);
    bool SettlePoses();
    void AppendSwingingShapes(bool& appended);
    const VehicleModelNode* Node(int32_t index) const;
    /// The node's part slot when parts are held and it names one, else -1.
    int32_t PartSlotOfNode(const VehicleModelNode& node) const;
    int32_t FindRunningSwing(int32_t key) const;
    // Part damage.
    /// Every part's 30 Hz rule and the bonnet watch.
    void UpdatePartsTick();
    /// Sets the glass flag of every part whose panes include a window (a fresh part set has none).
    void MarkGlassParts();
    void LeaveHinge(VehiclePartRecord& record);
    bool EnterHinge(int32_t part, int32_t nodeIndex, int32_t state, const Matrix44& partTransform,
                    PhysicsBody* attachTo);
    /// The detach step of the state machine: the damage, the piece tamed and handed to the world.
    PhysicsBody* DetachPart(int32_t part, int32_t nodeIndex, bool keepBody);
    /// The node's parent in the model's pre-order table, or -1.
    int32_t ParentNode(int32_t node) const;
    /// One past the last node of the node's subtree (a broken size ends it at the node).
    int32_t SubtreeEnd(int32_t node) const;
    bool IsReplaying() const;
    void LayCrack(int32_t pane, int32_t part, int32_t kind, int32_t slot, const Matrix44& partTransform);
    /// The crack marks of the part whose node this is (its own node only), at the node's world
    /// matrix; the marks lie in the part's frame.
    void DrawNodeMarks(int32_t nodeIndex, const VehicleModelNode& node, const Matrix44& nodeWorld,
                       VehicleDrawTarget& view) const;
    // Impacts and shots.
    void HarmOccupants(float harm);
    /// A contact on a swinging piece: damage to its part, which may come off. True when the piece
    /// is a lid (its hit starts no crash effects).
    bool HitSwingingPiece(PhysicsBody* bodyHit, float speed, bool damageAllowed);
    /// The hit handed to every part near the contact point (vehicle space).
    void HitPartsNearImpact(float speed, const Vector4& direction, float sideRatio, const Vector4& point, bool apply);
    void StartCrashEffects(const Vector4& point, const Vector4& vehicleDirection, float speed, bool ownBody,
                           const Matrix44& bodyToWorld);
    /// Flattens every tyre the shot point lies in; true when one was hit.
    bool ShootTyres(const Vector4& point, const Matrix44& bodyToWorld);
    /// A front or rear lid shot often enough swings open, then comes off.
    void ApplyLidShotRule(int32_t part, float shotX);
    struct ShotPanes;
    /// The panes near a shot at `hv` (vehicle space), searched on the body parts whose shape lies
    /// near it.
    void SearchShotPanes(const Vector4& hv, const Matrix44& worldToBody, bool partsHeld, int32_t locatorPart,
                         ShotPanes& found);

    VehicleDefinition* m_definition = nullptr;
    VehicleDynamics* m_dynamics = nullptr;
    VehicleResourceLender* m_vehicleSystem = nullptr;
    VehicleBody* m_self = nullptr;
    const HandlingBlock* m_handling = nullptr;

    int32_t m_aiMode = 0;
    Vector4 m_tint{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_drawLod = kInitialLod;
    float m_cornerDamage[4] = {};
    MarkStore* m_effectState = nullptr;
    float m_driveVisual[kDriveValueCount] = {};
    float m_driveVisualPrev[kDriveValueCount] = {};
    VehiclePartSet* m_parts = nullptr;
    NodePoseTable* m_nodePoses = nullptr;
    SwitchedNode m_lights[kLightCount];
    int32_t m_drawFlags = 0;
    LightTrailHistory m_lightTrail;
    LampBlurFrame m_lampBlur;
    float m_lightFlashPhase = 0.0f;
    int32_t m_frontPartIndex = -1;
    uint8_t m_wrecked = 0;
    uint8_t m_exploded = 0;
    uint8_t m_wreckShell = 0;
    uint8_t m_bulletproofGlass = 0;
    uint8_t m_boostOn = 0;
    uint8_t m_drawFlagSwitch = 0;
    WheelRecord m_wheels[kWheelCount];
    int32_t m_wheelCount = 0;
    uint8_t m_wheelLost = 0;
    VehicleBodyEffect* m_bodyEffect = nullptr;
    uint8_t m_noExplosion = 0;
    /// Message 48: a fire that runs out leaves the vehicle burnt out, not exploded.
    uint8_t m_burnsOutQuietly = 0;
    float m_fireLevel = 0.0f;
    float m_fireTimer = 0.0f;
    float m_explosionCooldown = 0.0f;
    float m_phase30 = 0.0f;
    CharacterInterface* m_occupantAtWheel = nullptr;
    uint8_t m_occupantByte = 0;
    float m_variation = 1.0f;
    float m_controlAux = 0.0f;
    float m_limits[kLimitCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float m_hingeOverTime = 0.0f;
    float m_stunTimer = 0.0f;
    float m_stunTotal = 0.0f;
    VehicleOwnerLink m_ownerLink;
    int32_t m_jointRefs = 0;
    uint8_t m_physicsAllowed = 1;
    int32_t m_physicsLod = kInitialLod;
    PhysicsBody* m_jointBody = nullptr;
    ShapeSet* m_shapeSetInUse = nullptr;
    ShapeSetCopy* m_shapeSetCopy = nullptr;
    VehicleControlRecord m_controlOverride;
    uint8_t m_overrideOn = 0;
    uint8_t m_controlsSuppressed = 0;
    uint8_t m_parked = 0;
    uint8_t m_initialised = 0;
    uint8_t m_badlyDamaged = 0;
    uint8_t m_soundRefresh = 0;
    uint8_t m_lightsOff = 1;
    uint8_t m_glassSound = 0;
    uint8_t m_paintIndex = kNoPaint;
    uint8_t m_paintVariant = 0;
    uint8_t m_deformPassDone = 0;
    uint8_t m_sirenColour = 0;
    uint8_t m_sparkCountdown = 0;
    uint8_t m_squealMuted = 0;
    uint8_t m_appearanceFlag = 0;
    uint8_t m_glassCrackStatus = 0;
    uint8_t m_glassBreakStatus = 0;
    uint8_t m_crushShape = 255;
    uint8_t m_crushAxis = 0;
    float m_crushLengths[2] = {};
    int32_t m_lastClosedNode = kNoNode;
    int32_t m_settleSteps = kSettleSteps;
    float m_damage = 0.0f;
    float m_damageExtra = 0.0f;
    Vector4 m_linearVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    ControlRecorder* m_recorder = nullptr;
    void* m_userData = nullptr;
    VehicleSetup* m_setup = nullptr;
    std::span<uint8_t> m_stateRecordOut;
    Siren m_siren;
    DoorSwingList* m_doorSwings = nullptr;
    Passenger m_passengers[kPassengerCount];
    int32_t m_passengerCount = 0;
    VehicleBody* m_tower = nullptr;
    float m_hitchDelay = 0.0f;
    int32_t m_physicsMode = 0;
    int32_t m_dynamicsOption = 0;
};
