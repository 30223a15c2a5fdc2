#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "world/static/PortalWindow.h"
#include "world/static/StaticBatchList.h"
#include "world/static/StaticDrawOutput.h"
#include "world/static/ViewCuller.h"

#include <cstdint>

class OcclusionCuller;
class RenderView;
class VisibilitySet;

/// One draw of the loaded static sets for one camera: exterior sets walked as quadtrees nearest
/// first, the current interior walked from the rooms that hold the camera through its portals,
/// each instance handed to the view lit on its own when near and batched when far.
class PortalDrawPass
{
public:
    /// Sets held at once.
    static constexpr uint32_t kMaxSets = 11;
    /// Level-of-detail ranges of quadtree levels 0-15.
    static constexpr uint32_t kLevelCount = 16;
    static constexpr float kRootLevelValue = 768.0f;
    /// A node's sphere: its square's half diagonal plus a little, as a fraction of the cell size.
    static constexpr float kNodeRadiusFactor = 1.2071f;
    /// In a wide set cells larger than this (metres) are always drawn, at this detail and distance.
    static constexpr float kWideCellLimit = 200.0f;
    static constexpr uint32_t kWideCellFlags = 2;
    static constexpr float kWideCellDistance = 100000.0f;
    /// The detail word of everything drawn of an exterior seen from inside an interior.
    static constexpr uint32_t kSeenFromInsideFlags = 32;
    /// Exterior sets whose square, widened by this on every side (metres), holds the camera are
    /// drawn even when no portal shows the outside.
    static constexpr float kInsideMargin = 30.0f;
    /// Rooms take their detail level against this range, metres.
    static constexpr float kRoomLodRange = 200.0f;
    /// The second point the rooms are looked for at: this far behind the camera, metres.
    static constexpr float kBehindStep = 0.5f;
    /// Portals nested deeper than this are not walked.
    static constexpr int32_t kMaxPortalDepth = 20;
    static constexpr uint32_t kMaxRooms = 80;
    /// Rooms entered through portals in one interior's walk, at most: every room at every depth.
    /// Rooms that lead into each other through several portals each would otherwise be walked a
    /// number of times that grows as a power of the depth.
    static constexpr uint32_t kMaxPortalWalks = kMaxRooms * (kMaxPortalDepth + 1);
    static constexpr int32_t kUnvisited = -1;
    /// Beyond this distance (metres) a model casts no shadow; from the second on it is batched,
    /// and from the first on its own light fades towards the ambient colour.
    static constexpr float kShadowDistance = 30.0f;
    static constexpr float kFadeStart = 35.0f;
    static constexpr float kBatchDistance = 40.0f;
    /// Added to every static model's draw flags.
    static constexpr uint32_t kStaticFlag = 0x800;

    PortalDrawPass();

    /// Draws `count` sets (the list in load order) with the current interior (or none) for the
    /// camera into the view.
    void Draw(RenderView& view, const Matrix44& camera, const VisibilitySet* const* sets, uint32_t count,
              const VisibilitySet* interior);
    /// The same into any output, with the culler already set up and the view's field of view
    /// (radians, across the width) and aspect.
    void Draw(StaticDrawOutput& output, const ViewCuller& culler, float fieldOfView, float aspect,
              const VisibilitySet* const* sets, uint32_t count, const VisibilitySet* interior);

    /// Starts handing instances to `output` for a camera whose culler is set up, with the view's field
    /// of view and aspect (Draw starts and ends itself).
    void Begin(StaticDrawOutput& output, const ViewCuller& culler, float fieldOfView, float aspect);
    /// Hands on what the batch list still holds and lets go of the output.
    void End();

    /// The order in which a node's four children are walked for a view whose ground direction is
    /// (fx, fz): nearest first. Child slot i covers the half of its parent with the larger x when
    /// bit 0 is set and the half with the larger z when bit 1 is.
    static void PickChildOrder(float fx, float fz, uint8_t (&order)[4]);
    /// The reach of each quadtree level: the culler's range of a cell 768 / 2^level across.
    static void FillLevelRanges(float (&ranges)[kLevelCount]);
    /// The reach of quadtree level `level` (below kLevelCount).
    float GetLevelRange(uint32_t level) const { return m_levelRanges[level]; }

    /// One instance handed to the output (between Begin and End): batched when in an always-batched range or `distance` is
    /// 40 m or more, else drawn on its own with the light gathered at its position.
    void Submit(const VisibilitySet& set, uint32_t placement, uint32_t flags, float distance, uint32_t room);

    /// What the last draw found.
    uint32_t GetVisitedMask() const { return m_visitedMask; }
    int32_t GetRoomDistance(uint32_t room) const { return m_roomDistances[room]; }
    /// The deepest portal nesting a walk entered.
    int32_t GetDeepestDepth() const { return m_deepestDepth; }
    /// The rooms the last interior's walk entered, counted once per entry.
    uint32_t GetPortalWalks() const { return m_portalWalks; }
    bool IsSeenFromInside() const { return m_seenFromInside; }
    StaticBatchList& GetBatchList() { return m_batch; }

private:
    void WalkNode(const VisibilitySet& set, uint32_t node);
    void WalkQuadTree(const VisibilitySet& set);
    void WalkRooms(const VisibilitySet& set);
    void WalkPortals(const VisibilitySet& set, uint32_t room, const PortalWindow& window);
    void StartRoomsAt(const VisibilitySet& set, const Vector4& relative, const PortalWindow& window);
    /// Whether the exterior set's square, widened by kInsideMargin, holds the camera's ground position.
    bool HoldsCameraNearby(const VisibilitySet& set) const;

    float m_levelRanges[kLevelCount] = {};
    ViewCuller m_culler;
    const ViewCuller* m_activeCuller = &m_culler;
    StaticDrawOutput* m_output = nullptr;
    OcclusionCuller* m_occlusion = nullptr;
    StaticBatchList m_batch;
    uint8_t m_childOrder[4] = {0, 1, 2, 3};
    int32_t m_roomDistances[kMaxRooms] = {};
    int32_t m_depth = 0;
    int32_t m_deepestDepth = 0;
    uint32_t m_portalWalks = 0;
    uint32_t m_visitedMask = 1;
    bool m_seenFromInside = false;
    float m_fieldOfView = 1.0f;
    float m_aspect = 1.0f;
};
