#pragma once

#include "core/maths/FixedList.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "sound/SoundHandle.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/ResourceListener.h"
#include "world/static/PropHit.h"
#include "world/static/WorldInstanceKinds.h"

#include <cstdint>

class RenderView;
struct PhysicsWorld;

/// Service 90: the short-lived objects the world throws around, in seven fixed lists: physics
/// pieces, ballistic debris, static fragments, detached vehicle parts, grenades, flashes and
/// rockets. New entries go to the head; adding to a full list evicts the tail (the oldest). Each
/// list is updated at its own period and drawn interpolated over it; entries far from the main
/// stream viewer are dropped. Main thread only.
class WorldInstanceLists : public ResourceListener
{
public:
    enum EList : uint32_t
    {
        EList_PhysicsPieces = 0,
        EList_Debris = 1,
        EList_Fragments = 2,
        EList_PaintedPieces = 3,
        EList_Grenades = 4,
        EList_Flashes = 5,
        EList_Rockets = 6,
        EList_Count = 7,
    };
    /// Steps between two updates of each list.
    static constexpr uint32_t kPeriods[EList_Count] = {4, 2, 12, 4, 4, 1, 2};
    /// Where the resource events come from (the keys of the registrations).
    enum ESource : uint32_t
    {
        ESource_ModelTable = 0,
        ESource_InstanceBlock = 1,
        ESource_VehicleDefinitions = 2,
    };
    /// The table the GLUT look-up's models (grenades, flashes) come from.
    static constexpr uint32_t kLookUpModelTable = 57;

    using PieceList = FixedList<WorldInstance, 20>;
    using DebrisList = FixedList<DebrisRecord, 60>;
    using FragmentList = FixedList<FragmentRecord, 20>;
    using PaintedList = FixedList<WorldInstance, 20>;
    using GrenadeList = FixedList<WorldInstance, 5>;
    using FlashList = FixedList<FlashRecord, 20>;
    using RocketList = FixedList<RocketRecord, 10>;

    /// The grenades and then the rockets, for traffic to keep clear of them.
    struct Kind4Or6Iterator
    {
        bool m_restart = true;
        GrenadeList::Node* m_grenade = nullptr;
        RocketList::Node* m_rocket = nullptr;
    };
    struct Kind4Or6Item
    {
        uint32_t m_kind = 0;
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
        /// Units per second.
        Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    };

    WorldInstanceLists();
    ~WorldInstanceLists() override;
    WorldInstanceLists(const WorldInstanceLists&) = delete;
    WorldInstanceLists& operator=(const WorldInstanceLists&) = delete;

    /// Clears every list, zeroes the step counter and registers for resource events.
    virtual void Enter();
    /// One world step around the main stream viewer.
    virtual void Update();
    /// One world step around a viewer at ground position (x, z) with the squared radius.
    void Update(float viewerX, float viewerZ, float radiusSquared);
    virtual void Draw(const Matrix44& camera, RenderView& view);
    /// Draws with the given interpolation fraction of the game clock.
    void Draw(const Matrix44& camera, RenderView& view, float fraction);

    /// The lists' storage: its first byte and its size. Bodies whose user pointer lies inside belong
    /// to a world instance.
    virtual const void* GetObjectArray() const { return &m_lists; }
    virtual uint32_t GetObjectArraySize() const { return uint32_t(sizeof(m_lists)); }
    /// Takes a piece a prop hit made (kind 0, 1 or 2; other kinds are refused).
    virtual void AddPiece(const WorldInstancePiece& piece);

    // One operation per list; false when the kind could not be made. `out` receives the record.
    bool AddPhysicsPiece(const PieceSpawnRecord& record, WorldInstance** out = nullptr);
    bool AddDebris(const DebrisSpawnRecord& record, DebrisRecord** out = nullptr);
    bool AddFragment(const FragmentSpawnRecord& record, FragmentRecord** out = nullptr);
    bool AddPaintedPiece(const PieceSpawnRecord& record, WorldInstance** out = nullptr);
    bool AddGrenade(const GrenadeSpawnRecord& record, WorldInstance** out = nullptr);
    bool AddFlash(const FlashSpawnRecord& record, FlashRecord** out = nullptr);
    bool AddRocket(const RocketSpawnRecord& record, RocketRecord** out = nullptr);
    /// For the vehicle damage code, which fills detached parts itself: a node of list 3 linked at
    /// the head (null when all are in use), and the release of the list's tail.
    PaintedList::Node* AllocateNode();
    void FreeLastActive();

    /// True while the piece is an entry of the physics-piece list.
    bool HoldsPiece(const WorldInstance* piece);
    /// Releases the entry of the physics-piece list (its body and articulation go); false when the
    /// list does not hold it.
    bool ReleasePiece(const WorldInstance* piece);
    /// Releases every entry of the list (0-6); any other number does nothing.
    virtual void ClearKind(uint32_t list);
    void ClearAll();
    bool NextKind4Or6(Kind4Or6Iterator& iterator, Kind4Or6Item& item);

    void OnResourceEvent(const ResourceEvent& event, uint32_t key) override;

    /// Where bodies and casts live (null: the physics service's world).
    void SetPhysicsWorld(PhysicsWorld* world)
    {
        m_physicsWorld = world;
        m_physicsWorldSet = true;
    }
    uint32_t GetStepCount() const { return m_step; }
    uint32_t GetCount(uint32_t list) const;
    PieceList& GetPieces() { return m_lists.m_pieces; }
    DebrisList& GetDebris() { return m_lists.m_debris; }
    FragmentList& GetFragments() { return m_lists.m_fragments; }
    PaintedList& GetPaintedPieces() { return m_lists.m_painted; }
    GrenadeList& GetGrenades() { return m_lists.m_grenades; }
    FlashList& GetFlashes() { return m_lists.m_flashes; }
    RocketList& GetRockets() { return m_lists.m_rockets; }

private:
    struct Lists
    {
        PieceList m_pieces;
        DebrisList m_debris;
        FragmentList m_fragments;
        PaintedList m_painted;
        GrenadeList m_grenades;
        FlashList m_flashes;
        RocketList m_rockets;
    };

    WorldInstanceServices Services() const;
    void UpdatePieces(FixedList<WorldInstance, 20>& list, const WorldInstanceServices& services, float x, float z,
                      float radiusSquared);
    SoundHandle* TakeSound();
    void Register();
    void Unregister();
    /// Entries of lists 0, 1, 2, 3 and 6 (and 4 and 5 for the look-up table) whose model lies in the table.
    void DropTable(uint32_t tableId, bool lookUpTable);
    void DropSource(uint32_t source);

    Lists m_lists;
    uint32_t m_step = 0;
    /// The rockets' looping sounds: a handle is never copied, so they stay here.
    SoundHandle m_rocketSounds[RocketList::kCapacity];
    bool m_soundInUse[RocketList::kCapacity] = {};
    PhysicsWorld* m_physicsWorld = nullptr;
    bool m_physicsWorldSet = false;
    bool m_registered = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_WorldInstanceLists, WorldInstanceLists);
