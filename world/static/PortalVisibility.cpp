/*
 * Assembles static sets from chunk events and keeps them in a short list that the sphere visits,
 * block lookups and animation scans all walk. An attach event goes through TakeChunk, which checks
 * the piece and stores it in m_pending, and then CompletePending, which moves a finished set into
 * a slot of m_storage and appends its pointer to m_sets. A detach event goes through DropChunk,
 * which takes the chunk out of the pending set and removes held sets built on it. Chunks attached
 * before Initialise are replayed through the same event path, so both routes obey the same checks.
 */
#include "world/static/PortalVisibility.h"

#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "render/core/RenderView.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/chunks/SceneChunkManager.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PropAnimators.h"

namespace
{
/// Byte of an animation record holding the two channels' modes (channel 1 high nibble).
constexpr uint32_t kAnimationModesByte = 30;
constexpr uint32_t kModePingPong = 1;
constexpr uint32_t kModeLoop = 2;
/// Flags byte the animated props of a scan are made with.
constexpr uint32_t kAnimatedPropFlags = 0;

bool IsLoopMode(uint32_t mode)
{
    return mode == kModePingPong || mode == kModeLoop;
}

/// Whether the model has an animation record that loops in either channel in the table's data.
bool HasLoopingAnimation(const DataBounds& table, uint32_t modelId)
{
    const uint8_t* const record = LevelChunkLookups::FindAnodRecord(table, modelId);
    if (record == nullptr)
        return false;
    // Each channel has one nibble: 0x20 splits into modes 2 and 0, so the model counts as looping
    // through channel 1 alone, while 0x30 splits into 3 and 0 and does not.
    const uint32_t modes = record[kAnimationModesByte];
    return IsLoopMode(modes >> 4) || IsLoopMode(modes & 0xF);
}


/// The scene object type of a handler's event (SCND or IRDT), also when the event carries none.
int32_t SceneType(const ResourceEvent& event)
{
    if (event.m_objectType != 0)
        return event.m_objectType;
    return event.m_handler->Rule().m_tag == LevelChunkKinds::kIrdt ? LevelChunkKinds::kRoomTableObjectType
                                                                    : LevelChunkKinds::kSceneObjectType;
}

/// The widened node square against the query square.
bool NodeOverlaps(const QuadTree& tree, const QuadTreeNode& node, float minX, float minZ, float maxX, float maxZ)
{
    // The cell grows by half its size on every side. With origin 0, size 100 and cell 2, the cell
    // 200 to 300 is tested as 150 to 350. Squares that merely touch still count as overlapping.
    const float size = tree.GetCellSize(node.m_level);
    const float half = 0.5f * size;
    const float low = tree.GetOriginX() + float(node.m_cellX) * size - half;
    const float lowZ = tree.GetOriginZ() + float(node.m_cellZ) * size - half;
    const float high = low + size + 2.0f * half;
    const float highZ = lowZ + size + 2.0f * half;
    return low <= maxX && minX <= high && lowZ <= maxZ && minZ <= highZ;
}

// The centre's height is dropped, so the query is a circle on the ground. The square bounds reject
// whole quadtree nodes cheaply; the squared radius then decides for each placement.
struct SphereQuery
{
    float m_x;
    float m_z;
    float m_radiusSquared;
    float m_minX;
    float m_minZ;
    float m_maxX;
    float m_maxZ;
};

float GroundDistanceSquared(const PackedPlacement& placement, const SphereQuery& query)
{
    const Vector4 position = placement.GetPosition();
    const float dx = position.x - query.m_x;
    const float dz = position.z - query.m_z;
    return dx * dx + dz * dz;
}

/// Children (stored order) before the node's own instances; false when the visitor stopped.
bool VisitNode(const VisibilitySet& set, uint32_t nodeIndex, const SphereQuery& query, StaticInstanceVisitor& visitor)
{
    const QuadTree& tree = set.GetQuadTree();
    const QuadTreeNode& node = tree.GetNode(nodeIndex);
    // A rejected node returns true because false is reserved for a visitor that stopped. The
    // caller then goes on with the node's siblings, while its whole subtree is skipped.
    if (!NodeOverlaps(tree, node, query.m_minX, query.m_minZ, query.m_maxX, query.m_maxZ))
        return true;
    for (const uint16_t child : node.m_children)
        if (child != QuadTreeNode::kNoChild && !VisitNode(set, child, query, visitor))
            return false;
    // The visitor receives half the unwidened cell size of the node that lists the placement, so
    // the value halves with each level if the cells do; sets without a quadtree pass 0 instead.
    const float halfCell = 0.5f * tree.GetCellSize(node.m_level);
    for (uint32_t i = 0; i < node.GetInstanceCount(); ++i)
    {
        const uint32_t placement = tree.GetPlacementIndex(node.GetFirstEntry() + i);
        const float d2 = GroundDistanceSquared(set.GetBlock().GetPlacement(placement), query);
        // The comparison is strict: a placement exactly at the radius is left out, and a radius of
        // 0 visits nothing. Testing squares avoids a square root per placement.
        if (d2 < query.m_radiusSquared && !visitor.Visit(set, placement, d2, halfCell))
            return false;
    }
    return true;
}
} // namespace

PortalVisibility::~PortalVisibility()
{
    // Listening ends first, so no event can add a set while the list is being emptied. Removing
    // from the end means RemoveSet has no later entries to shift, and its decrement of m_setCount
    // ends the loop.
    Unregister();
    while (m_setCount > 0)
        RemoveSet(m_setCount - 1);
}

void PortalVisibility::Initialise()
{
    FillLevelRanges();
    m_pending = VisibilitySet();
    // Installed ahead of the listeners and of TakeAttachedChunks, since from then on a set can
    // complete and hand its region to the physics world.
    PhysicsWorld::SetItemMatrixFunction(&WorldProp::DecodeItemMatrix);
    if (auto* blocks = GetService<ChunkManager>(EService_GebiChunkManager))
        blocks->SetListener(this, ESource_InstanceBlock);
    if (auto* regions = GetService<ChunkManager>(EService_JnrChunkManager))
        regions->SetListener(this, ESource_CollisionRegion);
    if (auto* scenes = GetService<SceneChunkManager>(EService_SceneChunkManager))
        scenes->SetListener(this, ESource_Scene);
    if (auto* animations = GetService<ChunkManager>(EService_AnodChunkManager))
        animations->SetListener(this, ESource_AnimationTable);
    // Set whichever managers were found. Unregister tests this flag first and then each manager
    // for null, so a partly available registry needs no special case.
    m_registered = true;
    TakeAttachedChunks();
}

void PortalVisibility::TakeAttachedChunks()
{
    // Chunks that attached before the service was made (the loading states stream the city before
    // play begins) are taken as if their events came now, each block with the first unused region
    // and scene piece of its id.
    const ChunkManager* const blocks = GetService<ChunkManager>(EService_GebiChunkManager);
    // A set cannot complete without an instance block, so with no block manager there is nothing
    // to sweep, whatever regions and scenes are attached.
    if (blocks == nullptr)
        return;
    const ChunkManager* const regions = GetService<ChunkManager>(EService_JnrChunkManager);
    const ChunkManager* const scenes[] = {GetService<ChunkManager>(EService_SceneChunkFacadeA),
                                          GetService<ChunkManager>(EService_SceneChunkFacadeB)};
    constexpr uint32_t kMaxPieces = 64;
    // Pieces claimed during this sweep. Together with the chunks of the held sets they keep two
    // blocks with the same id from sharing one region or scene piece: the second block gets the
    // next unclaimed match, or none.
    const ChunkHandler* used[kMaxPieces] = {};
    uint32_t usedCount = 0;
    const auto isUsed = [&](const ChunkHandler* handler) {
        for (uint32_t i = 0; i < usedCount; ++i)
            if (used[i] == handler)
                return true;
        for (uint32_t i = 0; i < m_setCount; ++i)
            if (m_sets[i]->HoldsChunk(handler))
                return true;
        return false;
    };
    // Returns the first handler in manager order that has data, is unclaimed and yields the wanted
    // id. The result is claimed at once, so a call consumes the piece. A null manager ends the
    // loop before its first step and gives null.
    const auto find = [&](const ChunkManager* manager, uint32_t id, uint32_t (*idOf)(const ChunkHandler&)) {
        ChunkHandler* found = nullptr;
        for (uint32_t h = 0; manager != nullptr && found == nullptr && h < manager->HandlerCount(); ++h)
        {
            ChunkHandler* const handler = manager->Handler(h);
            if (handler != nullptr && handler->HasData() && !isUsed(handler) && idOf(*handler) == id)
                found = handler;
        }
        if (found != nullptr && usedCount < kMaxPieces)
            used[usedCount++] = found;
        return found;
    };
    for (uint32_t b = 0; b < blocks->HandlerCount(); ++b)
    {
        ChunkHandler* const block = blocks->Handler(b);
        InstanceBlock view;
        if (block == nullptr || !block->HasData() || isUsed(block) || view.Attach(block->Data()) != EStaticDataCheck_Sound)
            continue;
        const uint32_t id = view.GetSetId();
        ChunkHandler* const region = find(regions, id, [](const ChunkHandler& h) {
            DataBounds bounds;
            uint32_t setId = VisibilitySet::kNoId;
            JnrChunk::Read(h.Data(), bounds, setId);
            return setId;
        });
        ChunkHandler* scene = nullptr;
        // The second manager is searched only when the first gave no match, so at most one scene
        // piece is claimed per block.
        for (const ChunkManager* manager : scenes)
            if (scene == nullptr)
                scene = find(manager, id, [](const ChunkHandler& h) {
                    // Either manager's handler may carry a room table or a quadtree, so the rule's
                    // tag picks the reader. Data that fails its check yields kNoId in place of
                    // whatever id it holds.
                    if (h.Rule().m_tag == LevelChunkKinds::kIrdt)
                    {
                        RoomTable rooms;
                        return rooms.Attach(h.Data()) == EStaticDataCheck_Sound ? rooms.GetSetId() : VisibilitySet::kNoId;
                    }
                    QuadTree tree;
                    return tree.Attach(h.Data()) == EStaticDataCheck_Sound ? tree.GetSetId() : VisibilitySet::kNoId;
                });
        // Each block starts from an empty pending set, so leftovers of a block that found no scene
        // cannot mix with the next. The scene is announced last: a block whose EBound_D is zero
        // does not wait for its region, so a region announced after the scene would miss the set
        // and begin a new pending one.
        m_pending = VisibilitySet();
        if (region != nullptr)
            OnResourceEvent({ResourceEvent::EEvent_Attached, region, 0}, ESource_CollisionRegion);
        OnResourceEvent({ResourceEvent::EEvent_Attached, block, 0}, ESource_InstanceBlock);
        if (scene != nullptr)
            OnResourceEvent({ResourceEvent::EEvent_Attached, scene, 0}, ESource_Scene);
    }
    m_pending = VisibilitySet();
}

void PortalVisibility::Unregister()
{
    if (!m_registered)
        return;
    m_registered = false;
    for (ChunkManager* const manager : {GetService<ChunkManager>(EService_GebiChunkManager),
                                        GetService<ChunkManager>(EService_JnrChunkManager),
                                        GetService<ChunkManager>(EService_AnodChunkManager)})
        if (manager != nullptr)
            manager->RemoveListener(this);
    if (auto* scenes = GetService<SceneChunkManager>(EService_SceneChunkManager))
        scenes->RemoveListener(this);
}

PhysicsWorld* PortalVisibility::GetPhysicsWorld() const
{
    // A separate flag is needed because null is a valid choice in SetPhysicsWorld: it means no
    // world, not a return to the service. Without an override the service is asked on every call,
    // so no pointer is kept here.
    if (m_physicsWorldSet)
        return m_physicsWorld;
    auto* const physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    return physics != nullptr ? physics->GetWorld() : nullptr;
}

void PortalVisibility::OnResourceEvent(const ResourceEvent& event, uint32_t key)
{
    if (event.m_handler == nullptr)
        return;
    if (event.m_event == ResourceEvent::EEvent_Detached)
    {
        // The matrix cache is keyed by the addresses of the block's placements.
        if (key == ESource_InstanceBlock)
            PhysicsWorld::ClearMatrixCache();
        // Detach events from any source end here. An animation table matches no piece, since
        // TakeChunk stores none, so its departure changes no set.
        DropChunk(event.m_handler);
        return;
    }
    if (key == ESource_AnimationTable)
    {
        // A new table is scanned against the sets already held, and CompletePending scans a new
        // set against the tables already loaded. Together they make the arrival order of sets and
        // tables irrelevant.
        if (event.m_handler->HasData())
            for (uint32_t i = 0; i < m_setCount; ++i)
                RunAnimationScan(*m_sets[i], event.m_handler);
        return;
    }
    TakeChunk(event, key);
    CompletePending();
}

void PortalVisibility::TakeChunk(const ResourceEvent& event, uint32_t source)
{
    const ChunkHandler* const chunk = event.m_handler;
    if (!chunk->HasData())
        return;   // a refused entry: its handler reported it
    // The chunk is read into a scratch set, so a piece that fails its check is reported and
    // dropped without disturbing what m_pending has gathered.
    VisibilitySet piece;
    uint32_t id = VisibilitySet::kNoId;
    EStaticDataCheck check = EStaticDataCheck_Sound;
    switch (source)
    {
    case ESource_InstanceBlock:
        check = piece.m_block.Attach(chunk->Data());
        id = piece.m_block.GetSetId();
        break;
    case ESource_CollisionRegion:
        if (!JnrChunk::Read(chunk->Data(), piece.m_region, id))
            check = EStaticDataCheck_Truncated;
        break;
    case ESource_Scene:
        if (SceneType(event) == LevelChunkKinds::kRoomTableObjectType)
        {
            check = piece.m_roomTable.Attach(chunk->Data());
            id = piece.m_roomTable.GetSetId();
        }
        else
        {
            check = piece.m_quadTree.Attach(chunk->Data());
            id = piece.m_quadTree.GetSetId();
        }
        break;
    default:
        return;
    }
    if (check != EStaticDataCheck_Sound)
    {
        TAMSOL_DEV_REPORT("static set piece from source %u refused: %s\n", source, DescribeStaticDataCheck(check));
        return;
    }
    // Only one set is assembled at a time. If a block of set A is followed by a region of set B,
    // A's block is discarded; a scene of A arriving next discards B's region in turn and starts A
    // again without its block.
    if (m_pending.m_id != VisibilitySet::kNoId && m_pending.m_id != id)
    {
        TAMSOL_DEV_REPORT("static set %08X left incomplete: a piece of set %08X arrived\n", m_pending.m_id, id);
        m_pending = VisibilitySet();
    }
    m_pending.m_id = id;
    switch (source)
    {
    case ESource_InstanceBlock:
        m_pending.m_block = piece.m_block;
        m_pending.m_blockChunk = chunk;
        break;
    case ESource_CollisionRegion:
        m_pending.m_region = piece.m_region;
        m_pending.m_regionChunk = chunk;
        break;
    default:
        // Both members are copied although the piece filled just one. The empty other one clears
        // any earlier scene of the other kind, so a pending set never holds a quadtree and a room
        // table together.
        m_pending.m_quadTree = piece.m_quadTree;
        m_pending.m_roomTable = piece.m_roomTable;
        m_pending.m_sceneChunk = chunk;
        break;
    }
}

void PortalVisibility::CompletePending()
{
    VisibilitySet& pending = m_pending;
    if (pending.m_id == VisibilitySet::kNoId || !pending.m_block.IsAttached() ||
        (!pending.HasQuadTree() && !pending.HasRoomTable()))
    {
        return;
    }
    // A nonzero EBound_D makes the set wait for its region. With zero the set completes as soon as
    // block and scene are there, taking a region along if one has already come.
    if (pending.m_block.GetBound(InstanceBlock::EBound_D) != 0 && pending.m_region.IsEmpty())
        return;

    const uint32_t id = pending.m_id;
    const uint32_t count = pending.m_block.GetCount();
    // VisitNode passes the tree's indices to the block with no check of its own, so they are
    // checked once here. For a block of 100 placements the highest index allowed is 99; a single
    // larger one refuses the whole set.
    const bool indicesFit = pending.HasQuadTree() ? pending.m_quadTree.NamesPlacementsBelow(count)
                                                  : pending.m_roomTable.NamesPlacementsBelow(count);
    if (!indicesFit)
    {
        TAMSOL_DEV_REPORT("static set %08X refused: %s\n", id,
                          DescribeStaticDataCheck(EStaticDataCheck_PlacementIndexOutside));
        m_pending = VisibilitySet();
        return;
    }
    if (m_setCount == kMaxSets)
    {
        TAMSOL_DEV_REPORT("static set %08X refused: %u sets are held already\n", id, kMaxSets);
        m_pending = VisibilitySet();
        return;
    }

    // The limit test above leaves at least one slot free, so the search succeeds. Slot order and
    // list order differ: with slots 0, 1, 2 listed, removing the first leaves 1, 2, and the next
    // set reuses slot 0 but is listed last.
    VisibilitySet* slot = nullptr;
    for (VisibilitySet& candidate : m_storage)
    {
        bool used = false;
        for (uint32_t i = 0; i < m_setCount; ++i)
            used |= m_sets[i] == &candidate;
        if (!used)
        {
            slot = &candidate;
            break;
        }
    }
    VisibilitySet& set = *slot;
    set = pending;
    m_pending = VisibilitySet();
    set.ClearActivation();
    set.m_kind = VisibilitySet::KindOfId(id);
    set.m_collisionAdded = false;
    if (!set.m_region.IsEmpty())
    {
        PhysicsWorld* const world = GetPhysicsWorld();
        // The table points at this slot and its activation bits, so it must be built after the
        // copy out of m_pending. Removing other sets shifts only the pointers in m_sets, never the
        // slots, so both addresses hold while the set is held.
        const StaticInstanceTable instances{set.m_activation, &set};
        // A missing world or a refused region does not reject the set: it stays listed and
        // visitable. The flag stays false, which tells RemoveSet there is no region to take out.
        if (world != nullptr && AddStaticRegion(*world, set.m_region, instances) == EPhysicsResult_Success)
            set.m_collisionAdded = true;
        else
            TAMSOL_DEV_REPORT("static set %08X kept without collision: the physics world refused its region\n", id);
    }
    m_sets[m_setCount++] = &set;
    RunAnimationScan(set, nullptr);
    // The newest interior takes over even while an older one is still held. When the current one
    // is removed the pointer becomes null; it does not fall back to the older.
    if (set.m_kind == EVisibilitySetKind_Interior)
        m_currentInterior = &set;
}

void PortalVisibility::DropChunk(const ChunkHandler* chunk)
{
    // A pending set loses just the piece that went and keeps its id and the others, so a
    // replacement with the same id can still complete it.
    if (m_pending.HoldsChunk(chunk))
    {
        if (m_pending.m_blockChunk == chunk)
        {
            m_pending.m_block.Clear();
            m_pending.m_blockChunk = nullptr;
        }
        if (m_pending.m_regionChunk == chunk)
        {
            m_pending.m_region = DataBounds();
            m_pending.m_regionChunk = nullptr;
        }
        if (m_pending.m_sceneChunk == chunk)
        {
            m_pending.m_quadTree.Clear();
            m_pending.m_roomTable.Clear();
            m_pending.m_sceneChunk = nullptr;
        }
        // With the last piece gone the id must go too, or the next piece of another set would be
        // reported as interrupting this empty one.
        if (m_pending.m_blockChunk == nullptr && m_pending.m_regionChunk == nullptr && m_pending.m_sceneChunk == nullptr)
            m_pending = VisibilitySet();
    }
    // Runs backwards because RemoveSet moves later entries down one place; the entries still to be
    // tested keep their index.
    for (uint32_t i = m_setCount; i-- > 0;)
        if (m_sets[i]->HoldsChunk(chunk))
            RemoveSet(i);
}

void PortalVisibility::RemoveSet(uint32_t index)
{
    VisibilitySet& set = *m_sets[index];
    // The region is taken out of the physics world first, while the set still holds the data
    // address that identifies it and the activation bits the world was given.
    if (set.m_collisionAdded)
    {
        if (PhysicsWorld* world = GetPhysicsWorld())
            RemoveStaticRegion(*world, set.m_region.Data());
        set.m_collisionAdded = false;
    }
    if (m_currentInterior == &set)
        m_currentInterior = nullptr;
    for (uint32_t i = index + 1; i < m_setCount; ++i)
        m_sets[i - 1] = m_sets[i];
    m_sets[--m_setCount] = nullptr;
    // The reference names the slot, not the list entry, so it is still valid after the shift.
    // Resetting it last drops the views of the departed chunk; the slot itself became free when
    // its pointer left m_sets.
    set = VisibilitySet();
}

void PortalVisibility::RunAnimationScan(VisibilitySet& set, const ChunkHandler* table)
{
    auto* const animators = GetService<PropAnimators>(EWorldService_PropAnimators);
    const ChunkManager* const tables = GetService<ChunkManager>(EService_AnodChunkManager);
    if (animators == nullptr || (table == nullptr && tables == nullptr))
        return;
    const auto looping = [&](uint32_t modelId) {
        if (table != nullptr)
            return HasLoopingAnimation(table->Data(), modelId);
        for (uint32_t h = 0; h < tables->HandlerCount(); ++h)
        {
            const ChunkHandler* const handler = tables->Handler(h);
            if (handler != nullptr && handler->HasData() && HasLoopingAnimation(handler->Data(), modelId))
                return true;
        }
        return false;
    };
    const InstanceBlock& block = set.GetBlock();
    for (uint32_t i = 0; i < block.GetCount(); ++i)
    {
        // Cheap tests come first, since the looping test may search every loaded table. Skipping
        // activated placements lets the scan be repeated over the same set.
        if (!block.IsAnimationIndex(i) || set.IsActivated(i) || !looping(block.GetPlacement(i).GetModelId()))
            continue;
        // A null handle is passed over without a report. The placement is tried again by a later
        // scan if its activation bit is still clear.
        const AnimatorHandle handle = animators->ActivateAnimatedInstance(set, i, kAnimatedPropFlags);
        if (!handle.IsNull())
            animators->Start(handle);
    }
}

bool PortalVisibility::VisitInstancesInSphere(const Vector4& centre, float radius, StaticInstanceVisitor& visitor) const
{
    const SphereQuery query{centre.x, centre.z, radius * radius, centre.x - radius, centre.z - radius,
                            centre.x + radius, centre.z + radius};
    for (uint32_t s = 0; s < m_setCount; ++s)
    {
        const VisibilitySet& set = *m_sets[s];
        if (set.HasQuadTree())
        {
            if (!VisitNode(set, QuadTree::kRootNode, query, visitor))
                return false;
            continue;
        }
        // Without a quadtree there is nothing to prune with, so every placement in the block is
        // measured, and the visitor gets 0 for the half cell size.
        const InstanceBlock& block = set.GetBlock();
        for (uint32_t i = 0; i < block.GetCount(); ++i)
        {
            const float d2 = GroundDistanceSquared(block.GetPlacement(i), query);
            if (d2 < query.m_radiusSquared && !visitor.Visit(set, i, d2, 0.0f))
                return false;
        }
    }
    return true;
}

void PortalVisibility::SubmitToView(RenderView& view, const DrawRequest& item) const
{
    view.DrawModel(item);
}

void PortalVisibility::ResetBlock(const InstanceBlock* block)
{
    for (uint32_t i = 0; i < m_setCount; ++i)
    {
        VisibilitySet& set = *m_sets[i];
        if (&set.GetBlock() != block)
            continue;
        // Clearing must precede the scan, which skips activated placements and would otherwise
        // restart none of them. Sets are matched by the block's address, not its id.
        set.ClearActivation();
        RunAnimationScan(set, nullptr);
        BumpGeometryGeneration();
    }
}

const VisibilitySet* PortalVisibility::FindEntry(uint32_t setId) const
{
    // CompletePending does not refuse an id that is already held, so when two sets share one, the
    // earlier in the list is returned.
    for (uint32_t i = 0; i < m_setCount; ++i)
        if (m_sets[i]->GetId() == setId)
            return m_sets[i];
    return nullptr;
}

VisibilitySet* PortalVisibility::FindEntry(uint32_t setId)
{
    // The cast to const selects the other overload; without it this function would call itself
    // forever. Removing const from the result is sound because m_sets points to non-const sets.
    return const_cast<VisibilitySet*>(static_cast<const PortalVisibility*>(this)->FindEntry(setId));
}

const InstanceBlock* PortalVisibility::GetInstanceBlock(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_setCount ? &m_sets[index]->GetBlock() : nullptr;
}

bool PortalVisibility::FindInstanceBlock(const void* address, const InstanceBlock*& block, uint32_t& index) const
{
    // The search goes through the virtual count and block accessors, so a subclass that overrides
    // them changes what is searched. On failure `block` is left as the caller set it.
    for (int32_t i = 0; i < GetInstanceBlockCount(); ++i)
    {
        const InstanceBlock* const candidate = GetInstanceBlock(i);
        if (candidate != nullptr && candidate->Contains(address, index))
        {
            block = candidate;
            return true;
        }
    }
    return false;
}

// The factory's address is passed without calling it, so this line itself builds no service; the
// managers are looked up later, in Initialise.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<PortalVisibility>, EWorldService_PortalVisibility); }};
