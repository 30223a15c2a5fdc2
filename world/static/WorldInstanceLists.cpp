/*
 * Keeps seven bounded lists of world objects (physics pieces, debris, fragments, painted pieces,
 * grenades, flashes and rockets) and takes them from creation to release. The Add functions put a
 * new entry at the head of its list, releasing the tail first when the list is full. Update counts
 * one step and runs just the lists whose period divides the step count, while Draw turns the same
 * count into a blend factor between two updates. Entries leave when they finish, when they fall
 * outside the viewer's area (rockets excepted), or when the model table or instance block they
 * came from is detached. Erasing a node does not release what its entry holds, so wherever an
 * established entry holds resources, its release call comes before the erase.
 */
#include "world/static/WorldInstanceLists.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "world/chunks/ChunkManager.h"
#include "world/static/MainViewerArea.h"

namespace
{
/// The squared ground-plane distance of a position from the viewer.
float GroundDistanceSquared(const Vector4& position, float x, float z)
{
    // Height is left out, so an object far above or below the viewer still counts as near.
    const float dx = position.x - x;
    const float dz = position.z - z;
    return dx * dx + dz * dz;
}

/// Moves a node in front of its predecessor.
template <typename Node>
void MoveBeforePrevious(Node* node)
{
    // Turns before, previous, node, after into before, node, previous, after. Only links change
    // and the values stay in their nodes, so pointers to entries given out by the Add functions
    // remain valid. The caller must make sure that the predecessor is a real entry and not the
    // list's end node.
    Node* const previous = node->m_previous;
    Node* const before = previous->m_previous;
    Node* const after = node->m_next;
    before->m_next = node;
    node->m_previous = before;
    node->m_next = previous;
    previous->m_previous = node;
    previous->m_next = after;
    after->m_previous = previous;
}

/// Takes a node for a new entry at the head, evicting the tail (released first) when the list is full.
template <typename T, uint32_t N, typename Release>
typename FixedList<T, N>::Node* TakeHeadNode(FixedList<T, N>& list, Release release)
{
    // The eviction comes before the new entry is initialised, so a record that is then refused has
    // still cost the list its tail. In lists that only gain entries at the head the tail is the
    // oldest entry; in the lists that use DriftVisible it tends to be one that was not seen.
    if (list.IsFull())
    {
        typename FixedList<T, N>::Node* const tail = list.Tail();
        release(tail->m_value);
        list.Erase(tail);
    }
    return list.PushFront(T());
}

/// Visible entries drift toward the head: an entry seen in the last draw goes in front of an
/// unseen predecessor.
template <typename Node>
void DriftVisible(Node* node, Node* end)
{
    // The test against the end node spares the head, which has no predecessor to pass. Unseen
    // entries sink toward the tail, where TakeHeadNode evicts first. With A unseen and B and C
    // seen, one pass over A, B, C gives B, A, C and then B, C, A.
    if (node->m_previous != end && node->m_value.m_visible != 0 && node->m_previous->m_value.m_visible == 0)
        MoveBeforePrevious(node);
}

// Gives how far the present moment lies between two updates of a list, from 0 up to 1. With a
// period of 4, step 6 and a fraction of 0.5 it is (2 + 0.5) / 4 = 0.625. The remainder is 0 on the
// step that updated the list, so the blend starts over there.
float ListFactor(uint32_t step, uint32_t period, float fraction)
{
    return (float(step % period) + fraction) / float(period);
}
} // namespace

// Hands the registry a function that creates the lists on the heap, under their service number.
static const StaticRegistration s_worldInstanceListsRegistration{
    [] { RegisterService(&CreateOnHeap<WorldInstanceLists>, EWorldService_WorldInstanceLists); }};

WorldInstanceLists::WorldInstanceLists() = default;

WorldInstanceLists::~WorldInstanceLists()
{
    // The entries are released while the lists still exist; then the chunk managers are told to
    // forget this listener, which would otherwise be left as a dangling pointer.
    ClearAll();
    Unregister();
}

WorldInstanceServices WorldInstanceLists::Services() const
{
    // A world that was set explicitly wins even when it is null. Otherwise the world is asked for
    // again on each call, so no stale pointer is kept when the service changes its world.
    PhysicsWorld* physics = m_physicsWorld;
    if (!m_physicsWorldSet)
    {
        auto* const service = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
        physics = service != nullptr ? service->GetWorld() : nullptr;
    }
    return WorldInstanceServices::FromRegistry(physics);
}

void WorldInstanceLists::Register()
{
    if (m_registered)
        return;
    // Stays false when neither manager exists or accepts the listener, so a later call tries
    // again. One acceptance is enough to count as registered.
    bool any = false;
    if (auto* models = GetService<ChunkManager>(EService_GepmChunkManager))
        any = models->SetListener(this, ESource_ModelTable) || any;
    // SetListener stands to the left of the ||, so it is called even when the model manager has
    // already accepted; the other way round it would be skipped.
    if (auto* blocks = GetService<ChunkManager>(EService_GebiChunkManager))
        any = blocks->SetListener(this, ESource_InstanceBlock) || any;
    m_registered = any;
}

void WorldInstanceLists::Unregister()
{
    if (!m_registered)
        return;
    // Both managers are asked, because m_registered does not record which of them accepted the
    // listener.
    if (auto* models = GetService<ChunkManager>(EService_GepmChunkManager))
        models->RemoveListener(this);
    if (auto* blocks = GetService<ChunkManager>(EService_GebiChunkManager))
        blocks->RemoveListener(this);
    m_registered = false;
}

void WorldInstanceLists::Enter()
{
    // Starts from empty lists with the step count at 0, so that the periods of all the lists are
    // in phase again.
    ClearAll();
    m_step = 0;
    Register();
}

uint32_t WorldInstanceLists::GetCount(uint32_t list) const
{
    switch (list)
    {
    case EList_PhysicsPieces: return m_lists.m_pieces.Count();
    case EList_Debris: return m_lists.m_debris.Count();
    case EList_Fragments: return m_lists.m_fragments.Count();
    case EList_PaintedPieces: return m_lists.m_painted.Count();
    case EList_Grenades: return m_lists.m_grenades.Count();
    case EList_Flashes: return m_lists.m_flashes.Count();
    case EList_Rockets: return m_lists.m_rockets.Count();
    default: return 0;
    }
}

// ---- Adding -------------------------------------------------------------------------------------

void WorldInstanceLists::AddPiece(const WorldInstancePiece& piece)
{
    // Only the physics, debris and fragment kinds can come in this way; a piece of another kind is
    // ignored. The caller is not told whether the piece was taken.
    switch (piece.m_kind)
    {
    case EList_PhysicsPieces:
    {
        PieceSpawnRecord record;
        // Only the address is passed on, which holds because the piece outlives the call below.
        record.m_bodyRelative = &piece.m_bodyRelative;
        record.m_body = piece.m_body;
        record.m_articulation = piece.m_articulation;
        record.m_modelId = piece.m_modelId;
        record.m_userPointer = 1;
        record.m_source = piece.m_source;
        record.m_override = piece.m_override;
        if (!AddPhysicsPiece(record) && piece.m_body != nullptr)
        {
            // Not taken: the piece's body (and the articulation it roots) must not stay behind.
            WorldInstance unplaced;
            // A temporary instance borrows the body and the articulation so that the ordinary
            // Release takes them down, by the same rules as for a listed piece. Debris and
            // fragments need no such step, as their records carry no body.
            unplaced.m_body = piece.m_body;
            unplaced.m_articulation = piece.m_articulation;
            unplaced.Release(Services());
        }
        return;
    }
    case EList_Debris:
    {
        DebrisSpawnRecord record;
        record.m_matrix = piece.m_matrix;
        record.m_linearVelocity = piece.m_linearVelocity;
        record.m_angularVelocity = piece.m_angularVelocity;
        record.m_modelId = piece.m_modelId;
        record.m_source = piece.m_source;
        AddDebris(record);
        return;
    }
    case EList_Fragments:
    {
        FragmentSpawnRecord record;
        record.m_matrix = piece.m_matrix;
        record.m_modelId = piece.m_modelId;
        record.m_source = piece.m_source;
        AddFragment(record);
        return;
    }
    default:
        return;
    }
}

bool WorldInstanceLists::AddPhysicsPiece(const PieceSpawnRecord& record, WorldInstance** out)
{
    const WorldInstanceServices services = Services();
    // The callback releases only an evicted entry. When the new record is refused, its node is
    // erased without a release, so the body stays the caller's to deal with, as AddPiece does.
    auto* const node = TakeHeadNode(m_lists.m_pieces, [&](WorldInstance& old) { old.Release(services); });
    if (node == nullptr || !node->m_value.InitialisePiece(record))
    {
        m_lists.m_pieces.Erase(node);
        return false;
    }
    // The out pointer is written only on success; after a false result the caller's variable is as
    // it was.
    if (out != nullptr)
        *out = &node->m_value;
    return true;
}

bool WorldInstanceLists::AddDebris(const DebrisSpawnRecord& record, DebrisRecord** out)
{
    const WorldInstanceServices services = Services();
    auto* const node = TakeHeadNode(m_lists.m_debris, [&](DebrisRecord& old) { old.Release(services); });
    if (node == nullptr || !node->m_value.Initialise(record))
    {
        m_lists.m_debris.Erase(node);
        return false;
    }
    if (out != nullptr)
        *out = &node->m_value;
    return true;
}

bool WorldInstanceLists::AddFragment(const FragmentSpawnRecord& record, FragmentRecord** out)
{
    const WorldInstanceServices services = Services();
    auto* const node = TakeHeadNode(m_lists.m_fragments, [&](FragmentRecord& old) { old.Release(services); });
    if (node == nullptr || !node->m_value.Initialise(record))
    {
        m_lists.m_fragments.Erase(node);
        return false;
    }
    if (out != nullptr)
        *out = &node->m_value;
    return true;
}

bool WorldInstanceLists::AddPaintedPiece(const PieceSpawnRecord& record, WorldInstance** out)
{
    const WorldInstanceServices services = Services();
    // Works like AddPhysicsPiece, with the painted initialiser: a refused record's node is erased
    // without being released here.
    auto* const node = TakeHeadNode(m_lists.m_painted, [&](WorldInstance& old) { old.Release(services); });
    if (node == nullptr || !node->m_value.InitialisePainted(record))
    {
        m_lists.m_painted.Erase(node);
        return false;
    }
    if (out != nullptr)
        *out = &node->m_value;
    return true;
}

bool WorldInstanceLists::AddGrenade(const GrenadeSpawnRecord& record, WorldInstance** out)
{
    const WorldInstanceServices services = Services();
    // Grenades are evicted through ReleaseGrenade, not Release, as everywhere else in this list,
    // because they also carry a fuse effect.
    auto* const node = TakeHeadNode(m_lists.m_grenades, [&](WorldInstance& old) { old.ReleaseGrenade(services); });
    if (node == nullptr || !node->m_value.InitialiseGrenade(record, services))
    {
        m_lists.m_grenades.Erase(node);
        return false;
    }
    if (out != nullptr)
        *out = &node->m_value;
    return true;
}

bool WorldInstanceLists::AddFlash(const FlashSpawnRecord& record, FlashRecord** out)
{
    const WorldInstanceServices services = Services();
    // A flash record holds no body, effect, light or sound, so evicting one needs no release.
    auto* const node = TakeHeadNode(m_lists.m_flashes, [](FlashRecord&) {});
    if (node == nullptr || !node->m_value.Initialise(record, services))
    {
        m_lists.m_flashes.Erase(node);
        return false;
    }
    if (out != nullptr)
        *out = &node->m_value;
    return true;
}

SoundHandle* WorldInstanceLists::TakeSound()
{
    // There is one handle for each possible rocket, and m_soundInUse marks the ones taken. Whoever
    // removes a rocket must clear its flag, or the pool runs dry and later rockets get null.
    for (uint32_t i = 0; i < RocketList::kCapacity; ++i)
    {
        if (!m_soundInUse[i])
        {
            m_soundInUse[i] = true;
            return &m_rocketSounds[i];
        }
    }
    return nullptr;
}

bool WorldInstanceLists::AddRocket(const RocketSpawnRecord& record, RocketRecord** out)
{
    const WorldInstanceServices services = Services();
    const auto release = [&](RocketRecord& old) {
        // The handle's index is its distance from the start of the array: a pointer to the third
        // handle gives 2. The flag is cleared before Release, while the record is sure to hold its
        // pointer still.
        if (old.m_sound != nullptr)
            m_soundInUse[old.m_sound - m_rocketSounds] = false;
        old.Release(services);
    };
    auto* const node = TakeHeadNode(m_lists.m_rockets, release);
    // Taken only after the eviction above, so that in a full list the evicted rocket's handle is
    // free to be used again.
    SoundHandle* const sound = TakeSound();
    if (node == nullptr || !node->m_value.Initialise(record, services, sound))
    {
        // The refused rocket never reaches the release callback, so its handle has to be given
        // back here.
        if (sound != nullptr)
            m_soundInUse[sound - m_rocketSounds] = false;
        m_lists.m_rockets.Erase(node);
        return false;
    }
    if (out != nullptr)
        *out = &node->m_value;
    return true;
}

WorldInstanceLists::PaintedList::Node* WorldInstanceLists::AllocateNode()
{
    // Unlike TakeHeadNode this evicts nothing; FreeLastActive is the way to make room first. The
    // caller gets a default entry and has to fill it in.
    return m_lists.m_painted.PushFront(WorldInstance());
}

void WorldInstanceLists::FreeLastActive()
{
    // An empty list gives its end node as the tail, and that must be neither released nor erased.
    PaintedList::Node* const tail = m_lists.m_painted.Tail();
    if (tail == m_lists.m_painted.End())
        return;
    tail->m_value.Release(Services());
    m_lists.m_painted.Erase(tail);
}

// ---- Clearing -----------------------------------------------------------------------------------

bool WorldInstanceLists::HoldsPiece(const WorldInstance* piece)
{
    // Only addresses are compared and the argument is never read through, so a caller may ask
    // about a pointer whose piece may already be gone.
    for (const WorldInstance& entry : m_lists.m_pieces)
        if (&entry == piece)
            return true;
    return false;
}

bool WorldInstanceLists::ReleasePiece(const WorldInstance* piece)
{
    // Searches by address as HoldsPiece does, so an unknown or null pointer just gives false.
    // Returning straight after the erase means the loop never steps on from the erased node.
    for (auto* node = m_lists.m_pieces.Head(); node != m_lists.m_pieces.End(); node = node->m_next)
    {
        if (&node->m_value != piece)
            continue;
        node->m_value.Release(Services());
        m_lists.m_pieces.Erase(node);
        return true;
    }
    return false;
}

void WorldInstanceLists::ClearKind(uint32_t list)
{
    // Fetched once for the whole pass. For the kinds that hold resources, each entry is released
    // while its list is intact, and only then are the nodes cleared.
    const WorldInstanceServices services = Services();
    switch (list)
    {
    case EList_PhysicsPieces:
        for (WorldInstance& entry : m_lists.m_pieces)
            entry.Release(services);
        m_lists.m_pieces.Clear();
        return;
    case EList_Debris:
        for (DebrisRecord& entry : m_lists.m_debris)
            entry.Release(services);
        m_lists.m_debris.Clear();
        return;
    case EList_Fragments:
        for (FragmentRecord& entry : m_lists.m_fragments)
            entry.Release(services);
        m_lists.m_fragments.Clear();
        return;
    case EList_PaintedPieces:
        for (WorldInstance& entry : m_lists.m_painted)
            entry.Release(services);
        m_lists.m_painted.Clear();
        return;
    case EList_Grenades:
        for (WorldInstance& entry : m_lists.m_grenades)
            entry.ReleaseGrenade(services);
        m_lists.m_grenades.Clear();
        return;
    case EList_Flashes:
        m_lists.m_flashes.Clear();
        return;
    case EList_Rockets:
        for (RocketRecord& entry : m_lists.m_rockets)
            entry.Release(services);
        m_lists.m_rockets.Clear();
        // With no rocket left, every handle is free, so the flags are reset together instead of
        // one by one.
        for (bool& inUse : m_soundInUse)
            inUse = false;
        return;
    default:
        return;
    }
}

void WorldInstanceLists::ClearAll()
{
    for (uint32_t list = 0; list < EList_Count; ++list)
        ClearKind(list);
}

// ---- Updating -----------------------------------------------------------------------------------

void WorldInstanceLists::Update()
{
    // The radius is already squared, ready to be compared with GroundDistanceSquared without a
    // square root.
    const MainViewerArea area = MainViewerArea::Get();
    Update(area.m_x, area.m_z, area.m_radiusSquared);
}

void WorldInstanceLists::UpdatePieces(FixedList<WorldInstance, 20>& list, const WorldInstanceServices& services,
                                      float x, float z, float radiusSquared)
{
    for (auto* node = list.Head(); node != list.End();)
    {
        WorldInstance& entry = node->m_value;
        // The body is asked first because the stored matrix only catches up with it in Refresh,
        // further down.
        const Vector4 position = entry.m_body != nullptr ? entry.m_body->GetTransform().m_rows[3] : entry.m_matrix.m_rows[3];
        // Written as "not less than" so that a position that is not a number is dropped as well.
        // An entry exactly on the edge goes too: offsets of 6 and 8 give 100, which is not below a
        // squared radius of 100.
        if (!(GroundDistanceSquared(position, x, z) < radiusSquared))
        {
            entry.Release(services);
            node = list.Erase(node);
            continue;
        }
        entry.Refresh(services);
        // Taken before the move: once the node has passed its predecessor, its next link points to
        // that predecessor, which would then be visited a second time.
        auto* const next = node->m_next;
        DriftVisible(node, list.End());
        node = next;
    }
}

void WorldInstanceLists::Update(float x, float z, float radiusSquared)
{
    // Counted before the due tests, so that Draw, which uses the same count, finds a remainder of
    // 0 for the lists updated in this step.
    ++m_step;
    const WorldInstanceServices services = Services();
    // A list with a period of 4 runs on steps 4, 8, 12 and so on; the steps between leave it
    // untouched and are bridged by the blend factor in Draw.
    const auto due = [&](uint32_t list) { return m_step % kPeriods[list] == 0; };

    if (due(EList_PhysicsPieces))
        UpdatePieces(m_lists.m_pieces, services, x, z, radiusSquared);

    if (due(EList_Debris))
    {
        // One landing cast is shared by all the debris in a pass. New pieces enter at the head and
        // the walk starts there, so the newest has the first claim on it.
        bool mayCast = true;
        for (auto* node = m_lists.m_debris.Head(); node != m_lists.m_debris.End();)
        {
            DebrisRecord& entry = node->m_value;
            // The distance test comes first and cuts the condition short, so debris outside the
            // area is not updated and cannot use up the cast.
            if (!(GroundDistanceSquared(entry.m_matrix.m_rows[3], x, z) < radiusSquared) ||
                entry.Update(services, mayCast))
            {
                entry.Release(services);
                node = m_lists.m_debris.Erase(node);
                continue;
            }
            node = node->m_next;
        }
    }

    if (due(EList_Fragments))
    {
        auto& list = m_lists.m_fragments;
        for (auto* node = list.Head(); node != list.End();)
        {
            FragmentRecord& entry = node->m_value;
            // A fragment has no update of its own; a non-zero m_released only marks it, and it is
            // taken out here on the list's next due step.
            if (!(GroundDistanceSquared(entry.m_matrix.m_rows[3], x, z) < radiusSquared) || entry.m_released != 0)
            {
                entry.Release(services);
                node = list.Erase(node);
                continue;
            }
            auto* const next = node->m_next;
            DriftVisible(node, list.End());
            node = next;
        }
    }

    if (due(EList_PaintedPieces))
        UpdatePieces(m_lists.m_painted, services, x, z, radiusSquared);

    if (due(EList_Grenades))
    {
        auto& list = m_lists.m_grenades;
        for (auto* node = list.Head(); node != list.End();)
        {
            WorldInstance& entry = node->m_value;
            const Vector4 position = entry.m_body != nullptr ? entry.m_body->GetTransform().m_rows[3] : entry.m_matrix.m_rows[3];
            // A grenade outside the area is removed without UpdateGrenade being called, so leaving
            // the area does not set it off. One that did go off is released in the same way.
            if (!(GroundDistanceSquared(position, x, z) < radiusSquared) || entry.UpdateGrenade(services))
            {
                entry.ReleaseGrenade(services);
                node = list.Erase(node);
                continue;
            }
            node = node->m_next;
        }
    }

    if (due(EList_Flashes))
    {
        auto& list = m_lists.m_flashes;
        // Erase gives the node to go on with, so the walk stays valid when a flash ends.
        for (auto* node = list.Head(); node != list.End();)
            node = node->m_value.Update() ? list.Erase(node) : node->m_next;
    }

    if (due(EList_Rockets))
    {
        auto& list = m_lists.m_rockets;
        for (auto* node = list.Head(); node != list.End();)
        {
            RocketRecord& entry = node->m_value;
            // Rockets have no distance test: only their own Update ends them here, however far
            // they are from the viewer.
            if (entry.Update(services))
            {
                if (entry.m_sound != nullptr)
                    m_soundInUse[entry.m_sound - m_rocketSounds] = false;
                entry.Release(services);
                node = list.Erase(node);
                continue;
            }
            node = node->m_next;
        }
    }
}

// ---- Drawing ------------------------------------------------------------------------------------

void WorldInstanceLists::Draw(const Matrix44& camera, RenderView& view)
{
    const GameClock* const clock = GameClock::Get();
    // Without a clock the fraction is 0, so drawing uses whole steps only.
    Draw(camera, view, clock != nullptr ? clock->m_interpolationFraction : 0.0f);
}

void WorldInstanceLists::Draw(const Matrix44& camera, RenderView& view, float fraction)
{
    const WorldInstanceServices services = Services();
    // Each list gets a factor for its own period, since the same moment lies at a different point
    // between two updates in lists of different periods.
    const auto factor = [&](uint32_t list) { return ListFactor(m_step, kPeriods[list], fraction); };
    for (WorldInstance& entry : m_lists.m_pieces)
        entry.Draw(view, services, factor(EList_PhysicsPieces), false);
    for (const DebrisRecord& entry : m_lists.m_debris)
        entry.Draw(view, services, factor(EList_Debris));
    // Fragments stay where they were left, so there is nothing to blend.
    for (FragmentRecord& entry : m_lists.m_fragments)
        entry.Draw(view, services);
    for (WorldInstance& entry : m_lists.m_painted)
        entry.Draw(view, services, factor(EList_PaintedPieces), true);
    for (WorldInstance& entry : m_lists.m_grenades)
        entry.Draw(view, services, factor(EList_Grenades), false);
    // Flashes update every step: the plain fraction blends their two intensities.
    for (const FlashRecord& entry : m_lists.m_flashes)
        entry.Draw(view, camera, fraction);
    for (const RocketRecord& entry : m_lists.m_rockets)
        entry.Draw(view, factor(EList_Rockets));
}

// ---- Iteration and resource events --------------------------------------------------------------

bool WorldInstanceLists::NextKind4Or6(Kind4Or6Iterator& iterator, Kind4Or6Item& item)
{
    // The caller sets m_restart to begin. Grenades come first, then rockets; after the last one
    // each call gives false until the next restart.
    if (iterator.m_restart)
    {
        iterator.m_restart = false;
        iterator.m_grenade = m_lists.m_grenades.Head();
        iterator.m_rocket = m_lists.m_rockets.Head();
    }
    if (iterator.m_grenade != nullptr && iterator.m_grenade != m_lists.m_grenades.End())
    {
        const WorldInstance& grenade = iterator.m_grenade->m_value;
        // The iterator moves on before the item is filled in and keeps a bare pointer to the next
        // node, so that node must not be erased between two calls. An entry added at the head
        // meanwhile is not visited.
        iterator.m_grenade = iterator.m_grenade->m_next;
        item.m_kind = EList_Grenades;
        item.m_position = grenade.m_body != nullptr ? grenade.m_body->GetTransform().m_rows[3] : grenade.m_matrix.m_rows[3];
        item.m_velocity = grenade.m_body != nullptr ? grenade.m_body->GetLinearVelocity() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }
    if (iterator.m_rocket != nullptr && iterator.m_rocket != m_lists.m_rockets.End())
    {
        const RocketRecord& rocket = iterator.m_rocket->m_value;
        iterator.m_rocket = iterator.m_rocket->m_next;
        item.m_kind = EList_Rockets;
        item.m_position = rocket.GetPosition();
        // Rockets have no body, so the velocity is made from direction and speed: (0, 0, -1) at a
        // speed of 40 gives (0, 0, -40).
        item.m_velocity = rocket.m_direction.Scale3(rocket.m_speed);
        return true;
    }
    return false;
}

void WorldInstanceLists::DropTable(uint32_t tableId, bool lookUpTable)
{
    const WorldInstanceServices services = Services();
    // The upper 16 bits of a model id name its table: 0x00030012 belongs to table 3.
    const auto inTable = [&](uint32_t modelId) { return modelId >> 16 == tableId; };
    const auto drop = [&](auto& list, auto release) {
        for (auto* node = list.Head(); node != list.End();)
        {
            if (inTable(node->m_value.m_modelId))
            {
                release(node->m_value);
                node = list.Erase(node);
            }
            else
            {
                node = node->m_next;
            }
        }
    };
    drop(m_lists.m_pieces, [&](WorldInstance& e) { e.Release(services); });
    drop(m_lists.m_debris, [&](DebrisRecord& e) { e.Release(services); });
    drop(m_lists.m_fragments, [&](FragmentRecord& e) { e.Release(services); });
    drop(m_lists.m_painted, [&](WorldInstance& e) { e.Release(services); });
    drop(m_lists.m_rockets, [&](RocketRecord& e) {
        if (e.m_sound != nullptr)
            m_soundInUse[e.m_sound - m_rocketSounds] = false;
        e.Release(services);
    });
    // Grenades and flashes get their models through look-up keys, so they are searched only when
    // the look-up table itself goes. Rockets are checked for any table.
    if (lookUpTable)
    {
        drop(m_lists.m_grenades, [&](WorldInstance& e) { e.ReleaseGrenade(services); });
        drop(m_lists.m_flashes, [](FlashRecord&) {});
    }
}

void WorldInstanceLists::DropSource(uint32_t source)
{
    const WorldInstanceServices services = Services();
    const auto drop = [&](auto& list) {
        for (auto* node = list.Head(); node != list.End();)
        {
            // Compares the source the creator passed in. Entries left at the default of 0xFFFFFFFF
            // are not touched by a block with any other id.
            if (node->m_value.m_source == source)
            {
                node->m_value.Release(services);
                node = list.Erase(node);
            }
            else
            {
                node = node->m_next;
            }
        }
    };
    drop(m_lists.m_pieces);
    drop(m_lists.m_debris);
    drop(m_lists.m_fragments);
}

void WorldInstanceLists::OnResourceEvent(const ResourceEvent& event, uint32_t key)
{
    // Only a detach that still has its data matters, because the id that says which entries to
    // drop is read from that data.
    if (event.m_event != ResourceEvent::EEvent_Detached || event.m_handler == nullptr || !event.m_handler->HasData())
        return;
    // A model table names itself in its first word, an instance block its set in its second.
    constexpr uint64_t kTableIdAt = 0;
    constexpr uint64_t kSetIdAt = 4;
    uint32_t id = 0;
    // Vehicle definitions are treated as a model table, with their id in the same place. When the
    // data is too short for the read, nothing is dropped.
    if ((key == ESource_ModelTable || key == ESource_VehicleDefinitions) && event.m_handler->Data().ReadU32(kTableIdAt, id))
        DropTable(id, id == kLookUpModelTable);
    else if (key == ESource_InstanceBlock && event.m_handler->Data().ReadU32(kSetIdAt, id))
        DropSource(id);
}
