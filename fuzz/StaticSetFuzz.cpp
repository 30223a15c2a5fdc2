// Fuzz target: a static set's three pieces (instance block, collision region entry, quadtree or
// room table) handed to portal visibility through their chunk handlers in one of the six orders,
// with a physics world taking the region: damaged pieces are refused, a completed set answers
// sphere visits and look-ups within its data and is drawn with every walk ending, and unloading
// every piece leaves no set and no region.
#include "fuzz/FuzzCheck.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/StaticRegion.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/StaticSetBytes.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PortalDrawPass.h"
#include "world/static/PortalVisibility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// Checks what it is shown lies within the set and the query.
class CheckingVisitor final : public StaticInstanceVisitor
{
public:
    // Squared once here because Visit is given squared distances; a radius of 50 is kept as 2500.
    explicit CheckingVisitor(float radius) : m_radiusSquared(radius * radius) {}
    bool Visit(const VisibilitySet& set, uint32_t placement, float distanceSquared, float halfCell) override
    {
        Check(placement < set.GetInstanceCount());
        // The bound is strict: with radius 0 the square is 0, so even an instance right at the
        // centre must not be shown. Written as a negation, the check lets a NaN distance pass.
        Check(!(distanceSquared >= m_radiusSquared));
        Check(halfCell >= 0.0f);
        Matrix44 matrix;
        set.GetMatrix(placement, matrix);
        Check(std::isfinite(matrix.m_rows[3].x));
        // Answers true for the first 4999 visits and false from the 5000th on. The count belongs
        // to one visitor, so each radius starts again from zero.
        return ++m_visits < 5000;
    }

private:
    float m_radiusSquared;
    uint32_t m_visits = 0;
};

/// Counts what a draw hands to the view.
class CountingDrawOutput final : public StaticDrawOutput
{
public:
    void DrawLit(const DrawRequest& request, const DrawLightInstance&) override { Keep(request); }
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override
    {
        // Checked before the loop, so that a count beyond the list's capacity stops here and not
        // while reading records.
        Check(count <= StaticBatchList::kCapacity);
        for (uint32_t i = 0; i < count; ++i)
            Keep(records[i].m_request);
    }
    // Every box is called visible, so nothing is left out of a draw on this output's account.
    bool IsBoxVisible(const Vector4 (&)[8]) override { return true; }

    uint32_t m_count = 0;

private:
    // Lit and batched draws both end here, which makes m_count the total to compare with what the
    // set lists.
    void Keep(const DrawRequest& request)
    {
        Check(std::isfinite(request.m_world.m_rows[3].x) && std::isfinite(request.m_instanceDepth));
        ++m_count;
    }
};

/// Draws the set from its middle and from above it, looking two ways: every walk ends within the
/// portal depth, and nothing is drawn more often than the set's nodes or rooms list it.
void DrawTheSet(const VisibilitySet& set)
{
    // Upper bound for one draw: an instance listed by two nodes counts twice, so nodes listing 3
    // and 5 instances allow 8 draws.
    uint32_t listed = 0;
    Vector4 middle{0.0f, 2.0f, 0.0f, 1.0f};
    if (set.HasQuadTree())
    {
        for (uint32_t node = 0; node < set.GetQuadTree().GetNodeCount(); ++node)
            listed += set.GetQuadTree().GetNode(node).GetInstanceCount();
        float minX = 0.0f;
        float minZ = 0.0f;
        float maxX = 0.0f;
        float maxZ = 0.0f;
        set.GetSquare(minX, minZ, maxX, maxZ);
        middle = {0.5f * (minX + maxX), 2.0f, 0.5f * (minZ + maxZ), 1.0f};
    }
    else
    {
        for (uint32_t room = 0; room < set.GetRoomTable().GetRoomCount(); ++room)
            listed += set.GetRoomTable().GetRoom(room).m_instanceCount;
        middle = {set.GetRoomTable().GetCentreX(), 2.0f, set.GetRoomTable().GetCentreZ(), 1.0f};
    }
    const VisibilitySet* sets[] = {&set};
    // A set with rooms is passed twice, in the list of sets and as the interior; one with a
    // quadtree has no interior.
    const VisibilitySet* interior = set.HasRoomTable() ? &set : nullptr;
    // One pass serves all four draws, so each later draw starts from whatever state the one before
    // left in it.
    PortalDrawPass pass;
    for (const float height : {2.0f, 150.0f})
        for (const float turn : {0.0f, 2.2f})
        {
            const Vector4 eye{middle.x, height, middle.z, 1.0f};
            Matrix44 camera;
            // The target lies on the ground one unit away horizontally, so the eye looks down:
            // steeply from height 2, almost vertically from 150. Turn 0 faces +z, turn 2.2 about
            // (0.81, -0.59) in x and z.
            camera.MakeLookAt(eye, {eye.x + std::sin(turn), 0.0f, eye.z + std::cos(turn), 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
            ViewCuller culler;
            culler.Setup(camera, 1.2f, 4.0f / 3.0f, false, TimeOfDay::kFixedShadowVector);
            CountingDrawOutput output;
            pass.Draw(output, culler, 1.2f, 4.0f / 3.0f, sets, 1, interior);
            Check(pass.GetDeepestDepth() <= PortalDrawPass::kMaxPortalDepth);
            Check(output.m_count <= listed);
        }
}

// One of the set's three pieces with what is needed to hand it over and take it back. m_handler
// stays null until the piece's image has attached, and unloading skips a piece by that. The
// manager is not owned.
struct Piece
{
    ChunkManager* m_manager;
    uint32_t m_tag;
    uint8_t m_version;
    uint32_t m_source;
    int32_t m_type;
    std::vector<uint8_t> m_bytes;
    ChunkHandler* m_handler = nullptr;
};

// Each row lists indices into the pieces in the order they are attached. A head byte of 9 gives
// row 3, {1, 2, 0}: collision region, scene, then instance block.
constexpr uint8_t kOrders[StaticSetBytes::kFuzzOrderCount][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                                  {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// Copied bytewise because the address need not be aligned. The length is not checked here; the
// caller compares the size with the head first.
uint32_t ReadHeadWord(const uint8_t* data, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, data + at, sizeof(value));
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without this the head reads would pass the end, and the remaining length worked out in take
    // would wrap round.
    if (size < StaticSetBytes::kFuzzHeadBytes)
        return 0;
    size_t at = StaticSetBytes::kFuzzHeadBytes;
    // Cuts the next piece off the input. A length beyond what is left is shortened: with 100 bytes
    // left, a wanted 5000 yields 100 and the following pieces come out empty.
    const auto take = [&](uint32_t wanted) {
        const size_t length = std::min<size_t>(wanted, size - at);
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        return bytes;
    };
    const bool rooms = (data[12] & 1) != 0;
    const uint8_t* const order = kOrders[data[13] % StaticSetBytes::kFuzzOrderCount];

    ChunkManager gebi(LevelChunkKinds::kGebiRule, 2, 1);
    ChunkManager jnr(LevelChunkKinds::kJnrRule, 2, 1);
    ChunkManager scene(rooms ? LevelChunkKinds::kIrdtRule : LevelChunkKinds::kScndRule, 2, 1);
    // Braced initialisers run from left to right, so the bytes are always shared out as instance
    // block, region, scene, whatever order the pieces are attached in.
    Piece pieces[3] = {
        {&gebi, LevelChunkKinds::kGebi, 10, PortalVisibility::ESource_InstanceBlock, 0, take(ReadHeadWord(data, 0))},
        {&jnr, LevelChunkKinds::kJnr, 6, PortalVisibility::ESource_CollisionRegion, 0, take(ReadHeadWord(data, 4))},
        {&scene, rooms ? LevelChunkKinds::kIrdt : LevelChunkKinds::kScnd, 3, PortalVisibility::ESource_Scene,
         rooms ? LevelChunkKinds::kRoomTableObjectType : LevelChunkKinds::kSceneObjectType, take(ReadHeadWord(data, 8))},
    };

    // One world for the process: every input leaves it without a region (checked at the end).
    static const PhysicsWorldCapacities capacities = [] {
        PhysicsWorldCapacities one;
        one.m_staticRegions = 1;
        return one;
    }();
    static ScopedPhysicsWorld world(capacities);
    Check(world.Get() != nullptr);
    // Declared before the portals, so the images that the handlers were attached to outlive them.
    std::vector<std::unique_ptr<ChunkImage>> images;
    {
        PortalVisibility portals;
        portals.SetPhysicsWorld(world.Get());
        for (int i = 0; i < 3; ++i)
        {
            Piece& piece = pieces[order[i]];
            if (piece.m_bytes.empty())
                continue;
            images.push_back(std::make_unique<ChunkImage>());
            images.back()->Add(piece.m_tag, piece.m_version, piece.m_bytes);
            if (!images.back()->Attach())
                continue;
            piece.m_handler = static_cast<ChunkHandler*>(piece.m_manager->GetChunkInterface());
            // The handler gets its entry before the portals hear of it, so the event refers to a
            // handler already attached.
            piece.m_handler->AttachChunk(images.back()->Archive(), 0);
            portals.OnResourceEvent(ResourceEvent{ResourceEvent::EEvent_Attached, piece.m_handler, piece.m_type},
                                    piece.m_source);
        }
        Check(portals.GetSetCount() <= 1);
        if (portals.GetSetCount() == 1)
        {
            VisibilitySet& set = portals.GetSet(0);
            const InstanceBlock& block = set.GetBlock();
            Check(block.GetCount() <= InstanceBlock::kMaxPlacements);
            // Exactly one of the two must be present; both or neither fails.
            Check(set.HasQuadTree() != set.HasRoomTable());
            for (uint32_t i = 0; i < block.GetCount(); i += 7)
            {
                const InstanceBlock* found = nullptr;
                uint32_t index = 0;
                Check(portals.FindInstanceBlock(&block.GetPlacement(i), found, index) && index == i && found == &block);
                set.SetActivated(i, true);
            }
            if (set.HasRoomTable())
            {
                const RoomTable& table = set.GetRoomTable();
                for (uint32_t r = 0; r < table.GetRoomCount(); ++r)
                    for (uint32_t i = 0; i < table.GetRoom(r).m_instanceCount; ++i)
                        Check(table.GetRoomPlacement(r, i) < block.GetCount());
                uint32_t room = table.FindRoomAt({0.0f, 0.0f, 0.0f, 1.0f}, 0);
                // Each room found is where the next search starts, and 0 ends the walk. The guard
                // bounds a walk that goes in circles, which then fails the check for 0 below.
                for (int guard = 0; room != 0 && guard <= int(RoomTable::kMaxRooms); ++guard)
                {
                    Check(room < table.GetRoomCount());
                    room = table.FindRoomAt({0.0f, 0.0f, 0.0f, 1.0f}, room);
                }
                Check(room == 0);
            }
            const float radii[] = {0.0f, 1.0f, 50.0f, 3000.0f};
            for (const float radius : radii)
            {
                Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
                if (block.GetCount() > 0)
                    centre = block.GetPlacement(block.GetCount() / 2).GetPosition();
                CheckingVisitor visitor(radius);
                portals.VisitInstancesInSphere(centre, radius, visitor);
            }
            DrawTheSet(set);
            portals.ResetBlock(&block);
            // Placement 0 was activated by the loop above whenever the block has any, so this
            // shows that the reset took effect.
            Check(!set.IsActivated(0));
        }
        // Unloads in the reverse of the attach order: {1, 2, 0} goes as 0, 2, 1.
        for (int i = 2; i >= 0; --i)
        {
            Piece& piece = pieces[order[i]];
            if (piece.m_handler == nullptr)
                continue;
            // Told before the handler lets go of its chunk, so the portals drop the piece while
            // its data is still attached.
            portals.OnResourceEvent(ResourceEvent{ResourceEvent::EEvent_Detached, piece.m_handler, piece.m_type},
                                    piece.m_source);
            piece.m_handler->DetachChunk();
        }
        // Checked while the portals still exist, so the detach events themselves must have cleared
        // the set and the pending one, not the destructor.
        Check(portals.GetSetCount() == 0);
        Check(portals.GetPending().GetId() == VisibilitySet::kNoId);
    }
    Check(!world->m_broadphase->m_regions[0].IsPresent());
    return 0;
}
