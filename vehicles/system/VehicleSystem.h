#pragma once

#include "core/maths/Quaternion.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehiclePool.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/dynamics/WheelPairBlock.h"
#include "vehicles/VehicleSystemService.h"
#include "render/services/QuadBatch.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/system/MarkBatchResources.h"
#include "vehicles/system/VehicleModelStreaming.h"

#include <cstddef>
#include <new>
#include <cstdint>
#include <span>

class CharacterInterface;
class VehicleBody;
class VehicleDefinition;
class VehicleDynamics;
class VehicleSystemNeighbours;
struct PhysicsBody;

/// Hears that a vehicle it registered for is being removed, with the key it registered.
class VehicleRemovalListener
{
public:
    virtual ~VehicleRemovalListener() = default;
    virtual void OnVehicleRemoved(uint32_t key) = 0;
};

/// Service 198: every live vehicle of the world. It makes a vehicle from a model id (a body of the
/// type the model's class asks for, dynamics of the matching model and the model's shared
/// definition), places it, steps it before the physics step (holding one that is not the
/// player's where no ground is loaded below it, VehicleGroundHold), lets it read its body back after,
/// draws it, tells listeners when it goes and answers which vehicles lie near a point. It lends the
/// scarce per-vehicle objects and takes them back from the least important vehicle when none is
/// free, and it owns the Vehicle kind towards the spooler (VehicleModelStreaming). Main thread only;
/// a removal listener must not release or register vehicles of the system.
class VehicleSystem final : public VehicleSystemService,
                            public VehicleResourceLender,
                            public WheelBlockSource,
                            private VehicleModelStreamingHost,
                            private VehicleQueryHost,
                            private VehicleModelDetachListener
{
public:
    static constexpr int32_t kMaxVehicles = 32;
    static constexpr int32_t kMaxListeners = 64;
    static constexpr int32_t kMaxRetired = 32;
    /// Retirements carried out per step (one fewer than the list holds).
    static constexpr int32_t kRetiredPerStep = 31;
    static constexpr int32_t kDrawSlots = 30;
    static constexpr int32_t kMaxArticulations = 2;
    static constexpr int32_t kDetachedPieces = 10;
    static constexpr int32_t kMaxNear = 32;
    /// Passengers put out of a removed vehicle, at most (the seats a vehicle has).
    static constexpr int32_t kMaxPassengers = 6;
    static constexpr uint32_t kConstructionSeed = 123435;
    static constexpr uint32_t kResetSeed = 0;
    static constexpr float kStepSeconds = 1.0f / 120.0f;
    /// A snapped spawn is placed only when the ground lies this close to the requested height.
    static constexpr float kSnapReach = 10.0f;
    /// The ground ray of a spawn: from this far above the position, this long, straight down.
    static constexpr float kCastLift = 1.0f;
    static constexpr float kCastLength = 6.0f;
    static constexpr uint32_t kCastFilter = 32;
    static constexpr int32_t kMarkStores = 3;
    /// Mark batches of group 0 (lamp covers) and group 1 (windows), each of kMarkBatchQuads quads.
    static constexpr int32_t kMarkBatchGroups = 2;
    static constexpr int32_t kMarkBatchesPerGroup[kMarkBatchGroups] = {16, 4};
    static constexpr int32_t kMaxMarkBatchesPerGroup = 16;
    static constexpr uint32_t kMarkBatchQuads = 16;
    /// A store holding fewer marks than this is given up before a farther one.
    static constexpr int32_t kFewMarks = 64;

    enum ELendingPool : int32_t
    {
        ELendingPool_PartSets = 0,
        ELendingPool_NodePoses,
        ELendingPool_ShapeSetCopies,
        ELendingPool_DoorSwings,
        ELendingPool_DynamicsBlocks,
        ELendingPool_Count,
    };
    static constexpr uint32_t kLendingCounts[ELendingPool_Count] = {10, 8, 8, 8, 80};

    struct VehicleRecord
    {
        VehicleBody* m_body = nullptr;
        VehicleDynamics* m_dynamics = nullptr;
        bool m_hasListeners = false;
        /// Frozen by the ground hold while no ground is loaded below it (VehicleGroundHold).
        bool m_groundHeld = false;
        /// Not drawn while hidden (the vehicles around a garage while it shows).
        bool m_hidden = false;
    };

    struct ListenerRegistration
    {
        VehicleBody* m_vehicle = nullptr;
        VehicleRemovalListener* m_listener = nullptr;
        uint32_t m_key = 0;
    };

    VehicleSystem();
    /// Removes every vehicle as Release does (listeners first) and gives the lending pools back.
    ~VehicleSystem() override;
    VehicleSystem(const VehicleSystem&) = delete;
    VehicleSystem& operator=(const VehicleSystem&) = delete;

    /// The service in the table, or null.
    static VehicleSystem* Get();

    // ---- The service ----
    void Reset() override;
    SpoolKindOwner* GetKindOwner() override { return &m_streaming; }
    bool IsModelReserved(uint32_t modelId) const override;
    float Step() override;
    void RefreshAll() override;
    void Draw(RenderView& view) override;
    /// Removes every vehicle, the last made first, as Release does.
    void RemoveAllVehicles() override;
    /// On: the in-play neighbours, unless another set than the quiet one is in place. Off: the
    /// quiet set again, when the in-play set is the one in place.
    void UsePlayNeighbours(bool on) override;

    // ---- Making and removing vehicles ----
    /// Removes the vehicle (listeners told, occupants put out, body and dynamics destroyed) and
    /// clears the reference; a vehicle that is not the system's is ignored and the reference kept.
    void Release(VehicleBody*& vehicle);
    /// A vehicle from a stored snapshot (a header of three section words, the dynamics record and
    /// the body's packed state); none when a section is missing or out of the record, when the
    /// parts cannot be had or when the dynamics or the body refuse the record. `modelId` becomes the
    /// model actually used (another loaded one when the model is not held).
    VehicleBody* CreateVehicle(std::span<const uint8_t> snapshot, uint32_t& modelId);
    /// A new vehicle at the position with the heading (radians): optionally snapped to the ground
    /// below (within 10 m) or, failing that, put on whatever a 6 m ray from 1 m above meets.
    VehicleBody* SpawnVehicle(uint32_t& modelId, const Vector4& position, float heading, bool snapToGround,
                              bool castForGround, bool visit);
    /// Calls the per-vehicle visit hook for every vehicle (the hook does nothing).
    void VisitVehicles();

    // ---- Queries ----
    /// The bodies nearest the point in the ground plane, nearest first (ties in record order),
    /// within the radius (0: any distance), at most max (clamped to 0-32); the count.
    int32_t FindVehiclesNear(const Vector4& point, VehicleBody** out, int32_t max, float radius) const;
    int32_t GetAllVehicles(VehicleBody** out) const;
    /// Hides the vehicle from the drawing, or shows it again; false when it is not the system's
    /// (the pointer is only compared, so one that has gone is safe to name).
    bool SetHidden(const VehicleBody* vehicle, bool hidden);
    bool IsHidden(const VehicleBody* vehicle) const;
    int32_t GetVehicleCount() const { return m_recordCount; }
    const VehicleRecord& GetRecord(int32_t index) const { return m_records[index]; }
    bool AddVehicleListener(VehicleRemovalListener* listener, VehicleBody* vehicle, uint32_t key);
    bool RemoveVehicleListener(VehicleRemovalListener* listener, VehicleBody* vehicle, uint32_t key);
    bool RemoveListenerEverywhere(VehicleRemovalListener* listener);
    int32_t GetListenerCount() const { return m_listenerCount; }
    /// The registrations of one listener for one vehicle.
    int32_t CountRegistrations(const VehicleRemovalListener* listener, const VehicleBody* vehicle) const;
    /// Free elements of the standard-body pool; 0 without a pool set.
    static int32_t FreeBodySlots();
    void SetCreationLocked(bool locked) { m_creationLocked = locked; }
    float NextRandom() override;
    bool IsModelListed(uint32_t modelId) const { return m_streaming.IsModelListed(modelId); }
    bool IsModelBusy(uint32_t modelId) const { return m_streaming.IsModelBusy(modelId); }
    bool NoVehicleUsesModel(uint32_t modelId) const override;
    const VehicleModelStreaming& GetStreaming() const { return m_streaming; }
    /// The mood's lit-instance switch on: count 1, the ambient colour and two light vectors at the
    /// matrix's place; otherwise false and nothing written.
    bool GetVehicleLighting(const Matrix44& world, int32_t& count, Vector4& ambient, Vector4& lightA,
                            Vector4& lightB) const override;
    /// Counts one; true while the frame's count is at most 30.
    bool TakeDrawSlot() override;
    int32_t GetRetiredCount() const { return m_retiredCount; }
    uint32_t GetStepCount() const { return m_stepCount; }

    // ---- Lending ----
    /// A part set; when none is free, the farthest vehicle (500 m farther outside the camera's
    /// cone) that is no more important than the requester and farther than it gives its set up and
    /// is retired.
    VehiclePartSet* TakeParts(VehicleBody* requester) override;
    void ReturnParts(VehiclePartSet*& parts) override;
    /// When none is free, the first less important vehicle in record order that gives one up.
    NodePoseTable* TakeNodePoses(VehicleBody* requester) override;
    void ReturnNodePoses(NodePoseTable*& poses) override;
    DoorSwingList* TakeDoorSwings(VehicleBody* requester) override;
    void ReturnDoorSwings(DoorSwingList*& swings) override;
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody* requester) override;
    void ReturnShapeSetCopy(ShapeSetCopy*& copy) override;
    /// A cleared-by-the-taker store; when none is free, the holder with the fewest marks gives its
    /// store up when it holds fewer than 64, otherwise the holder farthest from the point does.
    MarkStore* TakeMarkStore(VehicleBody* requester, const Vector4& point) override;
    void ReturnMarkStore(MarkStore*& store) override;
    /// An emptied batch of the group; when the group has none, the holder farthest from the point
    /// gives one up.
    QuadBatch* TakeMarkBatch(VehicleBody* requester, int32_t group, const Vector4& point) override;
    void ReturnMarkBatch(QuadBatch*& batch, int32_t group) override;
    int32_t GetFreeMarkStores() const { return m_freeMarkStores; }
    int32_t GetFreeMarkBatches(int32_t group) const
    {
        return group >= 0 && group < kMarkBatchGroups ? m_freeMarkBatches[group] : 0;
    }
    /// A fresh wheel-pair block; never taken back from another vehicle; none when all 80 are out.
    WheelPairBlock* TakeDynamicsBlock() override;
    void ReturnDynamicsBlock(WheelPairBlock*& block) override;
    /// An articulation of the physics world for a vehicle's loose parts: none while creation is
    /// locked; at most two, a third only when a less important vehicle gives its loose parts up.
    bool CreatePartArticulation(VehicleBody* requester, PhysicsBody* body) override;
    void ReleasePartArticulation() override;
    int32_t GetArticulationCount() const { return m_articulations; }
    bool TakeDetachedPiece() override;
    void ReturnDetachedPiece() override;
    int32_t GetDetachedPieceBudget() const { return m_detachedBudget; }
    /// Into the painted-piece list of the world's instance lists (service 90).
    bool AddDetachedPiece(const DetachedPieceRecord& record) override;
    VehiclePool& GetLendingPool(ELendingPool pool) { return m_lending[pool]; }

    /// Makes an object of a vehicle object type from the pool set (none without one).
    static void* CreateObjectOfType(int32_t type);

    /// Replaces the neighbours the system calls (garage, traffic removal, characters, sounds,
    /// mood); null: the ones that do nothing. Answers the previous ones.
    static VehicleSystemNeighbours* SetNeighbours(VehicleSystemNeighbours* neighbours);

private:
    struct VehicleParts
    {
        VehicleBody* m_body = nullptr;
        VehicleDynamics* m_dynamics = nullptr;
        VehicleDefinition* m_definition = nullptr;
    };

    /// The body, dynamics and definition for the model; the model becomes the one used.
    VehicleParts FetchParts(uint32_t& modelId) const;
    static void DestroyParts(VehicleBody* body, VehicleDynamics* dynamics);
    void AppendRecord(VehicleBody* body, VehicleDynamics* dynamics);
    /// Listens to the definition cache in the service table.
    void ListenToDefinitions();
    /// A model's resource is going: its vehicles go first, while their definition is still there.
    void OnModelResourceDetached(uint32_t key) override;
    int32_t FindRecord(const VehicleBody* body) const;
    void RemoveFromRetirement(const VehicleBody* body);
    /// Lists a vehicle that gave up its part set; false when the list is full.
    bool Retire(VehicleBody* body);
    void TellListeners(int32_t record);
    void DestroyVehicle(VehicleBody* body, VehicleDynamics* dynamics);
    void InitialiseLendingPools();
    void* TakeFromPool(ELendingPool pool);
    /// Ends the object's life and frees its element; an object of another store keeps its holder.
    template <typename T>
    static void ReturnToPool(VehiclePool& pool, T*& object)
    {
        if (object == nullptr || !pool.Contains(object))
            return;
        object->~T();
        if (pool.Free(object))
            object = nullptr;
    }
    /// A new object of the type in an element of the pool (taken back as the rule says), or null.
    template <typename T>
    T* MakeInPool(ELendingPool pool, VehicleBody* requester, bool (*giveUp)(VehicleBody&))
    {
        void* const memory = TakeBackInOrder(pool, requester, giveUp);
        return memory != nullptr ? new (memory) T() : nullptr;
    }
    void InitialiseMarks();
    bool IsMarkBatch(const QuadBatch* batch, int32_t group) const;
    /// Asks vehicles in record order, from the first that is less important than the requester.
    void* TakeBackInOrder(ELendingPool pool, VehicleBody* requester, bool (*giveUp)(VehicleBody&));
    Vector4 CameraPosition(Vector4* viewDirection) const;

    // VehicleModelStreamingHost
    bool HasDefinition(uint32_t model) const override;
    int32_t GetHeldModels(uint32_t* out, int32_t max) const override;
    uint32_t GetRequestCount(uint32_t model) const override;
    int32_t GetAmbientIds(const uint16_t*& ids, const uint8_t*& flags) const override;
    void RequestAmbientSwap() override;
    int32_t CountTrafficAgentsWithModel(uint32_t model) const override;
    uint32_t GetTrafficPreferredModel() override;
    void DropTrafficAgentsOfModel(uint32_t model) override;

    // VehicleQueryHost
    void PlayRumbleImpulse(int32_t channel, float strength) override;
    void FireShell(const Vector4& position, const Vector4& velocity) override;
    void PlaySoundAt(const Vector4& position, int32_t soundId) override;

    VehicleRecord m_records[kMaxVehicles];
    int32_t m_recordCount = 0;
    ListenerRegistration m_listeners[kMaxListeners];
    int32_t m_listenerCount = 0;
    RandomGenerator m_random{kConstructionSeed};
    int32_t m_articulations = 0;
    int32_t m_detachedBudget = kDetachedPieces;
    VehiclePool m_lending[ELendingPool_Count];
    bool m_lendingReady = false;
    VehicleModelStreaming m_streaming{*this};
    int32_t m_drawCount = 0;
    bool m_creationLocked = false;
    VehicleBody* m_retired[kMaxRetired] = {};
    int32_t m_retiredCount = 0;
    uint32_t m_stepCount = 0;
    VehicleQueryHost* m_previousQueryHost = nullptr;
    /// The definition cache this system listens to, or null.
    VehicleDefinitionCache* m_definitionSource = nullptr;
    MarkStore m_markStores[kMarkStores];
    MarkStore* m_freeMarkStoreStack[kMarkStores] = {};
    int32_t m_freeMarkStores = 0;
    MarkBatchResources m_markResources;
    QuadBatch m_markBatches[kMarkBatchGroups][kMaxMarkBatchesPerGroup];
    QuadBatch* m_freeMarkBatchStack[kMarkBatchGroups][kMaxMarkBatchesPerGroup] = {};
    int32_t m_freeMarkBatches[kMarkBatchGroups] = {};
    bool m_marksReady = false;
};
