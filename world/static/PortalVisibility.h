#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/ResourceListener.h"
#include "world/static/VisibilitySet.h"

#include <cstdint>

class ChunkHandler;
class ChunkManager;
class RenderView;
struct DrawRequest;
struct PhysicsWorld;

/// Service 88: the placed static instances of the streamed city and its interiors, loaded in sets
/// and drawn by visibility. A set is assembled from the chunks its managers announce: an instance
/// block (GEBI), a collision region (JNR!) and a quadtree (SCND) or room table (IRDT). A complete
/// set puts its collision region into the physics world with its activation bits, starts the
/// animators of its animated instances, and is drawn, collided with and visited until one of its
/// chunks goes. At most 11 sets are held. Main thread only.
class PortalVisibility : public ResourceListener
{
public:
    static constexpr uint32_t kMaxSets = 11;
    static constexpr uint32_t kInstanceEntrySize = PackedPlacement::kBytes;
    /// Quadtree levels whose draw range the level range table keeps.
    static constexpr uint32_t kLevelCount = 16;
    /// Root cell size whose halvings give the level ranges.
    static constexpr float kLevelRangeRootSize = 768.0f;

    /// The listener keys: which manager an event comes from.
    enum ESource : uint32_t
    {
        ESource_InstanceBlock = 0,
        ESource_CollisionRegion = 1,
        ESource_Scene = 2,
        ESource_AnimationTable = 3,
    };

    PortalVisibility() = default;
    /// Unregisters from the managers and removes every set with its collision region.
    ~PortalVisibility() override;
    PortalVisibility(const PortalVisibility&) = delete;
    PortalVisibility& operator=(const PortalVisibility&) = delete;

    /// On enter: fills the level range table, clears the pending set, installs the placement
    /// decoder in the physics world and registers with the GEBI, JNR!, SCND/IRDT and ANOD managers
    /// (services 54, 53, 63, 57) as sources 0-3; then takes the chunks already attached.
    virtual void Initialise();
    virtual void Update() {}
    /// Draws the visible static instances into the view.
    virtual void Draw(const Matrix44& camera, RenderView& view);

    void OnResourceEvent(const ResourceEvent& event, uint32_t key) override;

    /// Every placement whose ground-plane distance from the centre is below the radius, set by set
    /// in list order; false when the visitor stopped the visit.
    bool VisitInstancesInSphere(const Vector4& centre, float radius, StaticInstanceVisitor& visitor) const;
    /// Draws one request through the view (the characters draw through it).
    void SubmitToView(RenderView& view, const DrawRequest& item) const;
    /// For each set holding the block: clears its activation bits, starts its animated instances
    /// again and tells the physics world that static collision changed.
    void ResetBlock(const InstanceBlock* block);
    /// The loaded set with the id, or null.
    const VisibilitySet* FindEntry(uint32_t setId) const;
    VisibilitySet* FindEntry(uint32_t setId);
    /// The loaded instance block whose placements hold the address, with the placement's index.
    bool FindInstanceBlock(const void* address, const InstanceBlock*& block, uint32_t& index) const;

    /// The loaded instance blocks, in set list order.
    virtual int32_t GetInstanceBlockCount() const { return int32_t(m_setCount); }
    virtual const InstanceBlock* GetInstanceBlock(int32_t index) const;

    uint32_t GetSetCount() const { return m_setCount; }
    const VisibilitySet& GetSet(uint32_t index) const { return *m_sets[index]; }
    VisibilitySet& GetSet(uint32_t index) { return *m_sets[index]; }
    /// The current interior, or null.
    const VisibilitySet* GetCurrentInterior() const { return m_currentInterior; }
    /// The draw range of quadtree level L (the view culler's range of a 768 / 2^L cell).
    float GetLevelRange(uint32_t level) const { return m_levelRanges[level < kLevelCount ? level : kLevelCount - 1]; }
    /// The set being assembled (its id is kNoId while it holds nothing).
    const VisibilitySet& GetPending() const { return m_pending; }

    /// Gives collision regions to this world (null: none) instead of the physics service's.
    void SetPhysicsWorld(PhysicsWorld* world) { m_physicsWorld = world; m_physicsWorldSet = true; }

    /// The animation scan over one set: every placement of its animated ranges that is still
    /// static and whose model has a looping animation (in `table`'s ANOD data, or in any loaded
    /// ANOD table when null) becomes an animated prop and is started.
    void RunAnimationScan(VisibilitySet& set, const ChunkHandler* table);

private:
    /// The level range table (with the view culler's ranges).
    void FillLevelRanges();
    void TakeAttachedChunks();
    PhysicsWorld* GetPhysicsWorld() const;
    void TakeChunk(const ResourceEvent& event, uint32_t source);
    void DropChunk(const ChunkHandler* chunk);
    void CompletePending();
    void RemoveSet(uint32_t index);
    void Unregister();

    VisibilitySet m_storage[kMaxSets];
    /// The held sets in list order (pointing into m_storage).
    VisibilitySet* m_sets[kMaxSets] = {};
    uint32_t m_setCount = 0;
    VisibilitySet m_pending;
    const VisibilitySet* m_currentInterior = nullptr;
    float m_levelRanges[kLevelCount] = {};
    PhysicsWorld* m_physicsWorld = nullptr;
    bool m_physicsWorldSet = false;
    bool m_registered = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_PortalVisibility, PortalVisibility);
