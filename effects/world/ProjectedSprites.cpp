/*
 * Builds and draws world-space geometry for tree shadows, street-light pools and far lamp glows.
 * Draw asks NeedsRebuild once, then for each kind runs NearPass or FarPass when needed and draws
 * the buffer if its count is not zero. A pass calls Collect to fill m_collected, turns those
 * placements into m_vertices and lets Commit copy them to the dynamic buffer. The passes share
 * m_collected, so one must finish with it before the next Collect. SetMoodValues supplies the
 * opacities and also the clock that timed rebuilds run on.
 */
#include "effects/world/ProjectedSprites.h"

#include "core/maths/Matrix44.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "effects/world/LightingSettings.h"
#include "render/core/RenderView.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/DrawRequest.h"
#include "effects/marks/MarkBuffers.h"
#include "render/services/DynamicVertexBuffer.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace PlacedEntityBytes;

// Record offsets depend on the class: 10 holds the mesh of a tree but the region of a street
// light, so the class must be known before a word is read.
constexpr uint32_t kTreeKeyAt = 8;
constexpr uint32_t kTreeMeshAt = 10;
constexpr uint32_t kLightRegionAt = 10;
constexpr uint32_t kLightBitAt = 12;
constexpr uint32_t kLightMeshAt = 16;
// Types 404 and 405 are dropped while collecting and give neither pool nor glow; 403 is dropped
// only in FarPass and can still give a pool.
constexpr uint32_t kNoPoolOrGlowA = 404;
constexpr uint32_t kNoPoolOrGlowB = 405;
constexpr uint32_t kNoGlow = 403;
// The two scales differ slightly: a local offset of 127 gives 5.0 in the box but about 4.98 in a
// vertex's x and z.
constexpr float kBoxScale = 10.0f / 254.0f;
constexpr float kVertexScale = 10.0f / 255.0f;
constexpr float kGlowLift = 0.3f;
constexpr uint32_t kVerticesPerSprite = 4;
constexpr uint32_t kAllZones = 0xFFFFFFFFu;

// Keeps the value up to kFadeBand before the range, then lowers it in a straight line to zero at
// the range. With range 60 the fade starts at 40, so at 50 an opacity of 0.8 becomes 0.4. Height
// does not count. Past the range the result would turn negative, so callers pass the radius they
// collected with.
float DistanceFade(float value, float range, const Vector4& camera, const Vector4& position)
{
    const float dx = position.x - camera.x;
    const float dz = position.z - camera.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    const float start = range - ProjectedSprites::kFadeBand;
    return h < start ? value : value * (1.0f - (h - start) / ProjectedSprites::kFadeBand);
}

/// Texture scale and offset of a placement's ground picture.
void TextureScale(uint32_t entityClass, uint32_t typeId, float& scale, float& offset)
{
    // Used as (local + offset) / scale: with 127 and 254 the local span -127 to 127 covers 0 to 1.
    // For type 301 the span -51 to 51 already does, so its picture is smaller on the ground.
    scale = 254.0f;
    offset = 127.0f;
    if (entityClass != kTreeClass)
        return;
    if (typeId == 301)
    {
        scale = 102.0f;
        offset = 51.0f;
    }
    else if (typeId == 302)
    {
        scale = 178.0f;
        offset = 89.0f;
    }
}

DynamicVertex SpriteVertex(const Vector4& p, float u, float v, float alpha)
{
    DynamicVertex vertex;
    vertex.m_position = {p.x, p.y, p.z};
    vertex.m_normal = {1.0f, 0.0f, 0.0f};
    vertex.m_u = u;
    vertex.m_v = v;
    vertex.m_colour = {1.0f, 1.0f, 1.0f, alpha};
    return vertex;
}
} // namespace

/// Takes the placements of one class in visit order up to its capacity, then keeps nearer ones in
/// place of the farther ones of the highest index.
class ProjectedSprites::Collector final : public EntityRecordVisitor
{
public:
    // The capacity must not pass the kFarCapacity entries of m_collected, since Visit checks
    // against the capacity alone.
    Collector(ProjectedSprites& owner, uint32_t entityClass, uint32_t capacity, const Vector4& camera)
        : m_owner(owner), m_class(entityClass), m_capacity(capacity), m_camera(camera)
    {
    }
    void Visit(const uint8_t* record, float /*distanceSquared*/) override
    {
        const auto* const header = reinterpret_cast<const PackedEntityRecord*>(record);
        const uint32_t typeId = header->GetTypeId();
        if (m_class == kLightClass)
        {
            // Filtering comes before the capacity test so that these types and hidden lights take
            // up no place in the list.
            if (typeId == kNoPoolOrGlowA || typeId == kNoPoolOrGlowB)
                return;
            if (m_owner.m_world.IsVisibilityBitSet(RegionKey(record, kLightRegionAt), ReadWord(record, kLightBitAt)))
                return;
        }
        const Collected placement{record, header->GetPosition(), typeId};
        if (m_count < m_capacity)
        {
            m_owner.m_collected[m_count++] = placement;
            return;
        }
        // Once full, a newcomer replaces the first farther entry met from the end, which need not
        // be the farthest. With 10, 50 and 30 held and a newcomer at 20, the 30 goes and the 50
        // stays. If no entry is farther, the newcomer is dropped.
        const float d = placement.m_position.Subtract(m_camera).Length4();
        for (uint32_t i = m_capacity; i-- > 0;)
        {
            if (m_owner.m_collected[i].m_position.Subtract(m_camera).Length4() > d)
            {
                m_owner.m_collected[i] = placement;
                return;
            }
        }
    }
    uint32_t Count() const { return m_count; }

private:
    ProjectedSprites& m_owner;
    uint32_t m_class;
    uint32_t m_capacity;
    Vector4 m_camera;
    uint32_t m_count = 0;
};

void ProjectedSprites::CreateBuffers()
{
    // Buffers from an earlier call go back first, because their pointers are overwritten below.
    ReleaseBuffers();
    m_buffers[EBuffer_Trees] = MarkBuffers::Take(EBufferTopology_TriangleList, kVertices, kTreeTexture);
    m_buffers[EBuffer_Pools] = MarkBuffers::Take(EBufferTopology_TriangleList, kVertices, kPoolTexture);
    m_buffers[EBuffer_Glows] = MarkBuffers::Take(EBufferTopology_QuadList, kVertices, kGlowTexture);
    // A position 5000 up looks like a large move to a camera near the ground, so the next Draw
    // fills the new buffers even if the camera stood still.
    m_lastRebuildPosition = {0.0f, 5000.0f, 0.0f, 1.0f};
}

void ProjectedSprites::ReleaseBuffers()
{
    for (DynamicVertexBuffer*& buffer : m_buffers)
        MarkBuffers::GiveBack(buffer);
}

void ProjectedSprites::SetMoodValues(const LightingSettings& mood)
{
    // Each call counts as one tick of 1/120 second, so 120 calls make the second that NeedsRebuild
    // waits for.
    ++m_ticks;
    // Opacities and lamp sizes are baked into the vertices and show only after the next rebuild,
    // while m_lampSubstance is read at every Draw.
    m_treeShadowOpacity = mood.m_treeShadowOpacity;
    m_streetLightOpacity = mood.m_streetLightOpacity;
    m_lampSizeX = mood.m_streetLampSizeXModifier;
    m_lampSizeY = mood.m_streetLampSizeYModifier;
    m_lampSubstance = mood.m_streetLampSubstance;
}

// Stores the new position or time when it answers true, so it must be asked once per Draw and its
// answer acted on; a repeated call would normally say false and the rebuild would be lost.
bool ProjectedSprites::NeedsRebuild(const Vector4& camera)
{
    // A rebuild made before the first mood update used the default values (street lights fully
    // shown): the first view after a mood has arrived rebuilds with its values, since a still
    // camera would otherwise keep them until a second of blending, which a held hour never gives.
    if (m_ticks == 0)
        m_builtBeforeMood = true;
    else if (m_builtBeforeMood)
    {
        m_builtBeforeMood = false;
        m_lastRebuildPosition = camera;
        m_lastRebuildTime = float(m_ticks) * kSecondsPerTick;
        return true;
    }
    const Vector4 moved = camera.Subtract(m_lastRebuildPosition);
    // A move leaves the stored time alone and the timer leaves the stored position alone, so slow
    // drift adds up across timed rebuilds: 0.1 per second still triggers this after about five
    // seconds.
    if (moved.Length3() >= kMoveToRebuild)
    {
        m_lastRebuildPosition = camera;
        return true;
    }
    const float seconds = float(m_ticks) * kSecondsPerTick;
    if (seconds - m_lastRebuildTime >= 1.0f)
    {
        m_lastRebuildTime = seconds;
        return true;
    }
    return false;
}

void ProjectedSprites::Draw(RenderView& view)
{
    const Vector4 camera = m_world.GetCameraPosition();
    const bool rebuild = NeedsRebuild(camera);
    if (rebuild)
    {
        ++m_rebuilds;
        m_counts[EBuffer_Pools] = NearPass(kLightClass, EBuffer_Pools, m_streetLightOpacity, view, camera);
    }
    if (m_counts[EBuffer_Pools] != 0)
        DrawBuffer(EBuffer_Pools, view, false, 0);
    if (rebuild)
        m_counts[EBuffer_Glows] = FarPass(m_streetLightOpacity, m_lampSizeX, m_lampSizeY, camera);
    if (m_counts[EBuffer_Glows] != 0)
        DrawBuffer(EBuffer_Glows, view, true, uint32_t(m_lampSubstance));
    if (rebuild)
        m_counts[EBuffer_Trees] = NearPass(kTreeClass, EBuffer_Trees, m_treeShadowOpacity, view, camera);
    if (m_counts[EBuffer_Trees] != 0)
        DrawBuffer(EBuffer_Trees, view, true, 0);
}

// The entries point at the visited records and last only until the next Collect overwrites them.
uint32_t ProjectedSprites::Collect(uint32_t entityClass, float radius, uint32_t capacity, const Vector4& camera)
{
    Collector collector(*this, entityClass, capacity, camera);
    m_world.VisitInCircle(EntityCircleQuery{camera.x, camera.z, radius, entityClass}, collector);
    return collector.Count();
}

// Places the projected mesh of each collected tree or light: finds its chunk, tests a world box
// against the view, then writes its triangles. A placement that fails a check is skipped, but one
// that does not fit ends the pass.
uint32_t ProjectedSprites::NearPass(uint32_t entityClass, EBuffer buffer, float opacity, RenderView& view,
                                    const Vector4& camera)
{
    // Leaves before the query and without a Commit; the zero count alone keeps the buffer's old
    // content from being drawn.
    if (opacity == 0.0f)
        return 0;
    const uint32_t collected = Collect(entityClass, kNearRadius, kNearCapacity, camera);
    std::array<DynamicVertex, kVertices>& out = m_vertices[buffer];
    uint32_t written = 0;
    for (uint32_t n = 0; n < collected; ++n)
    {
        const Collected& placement = m_collected[n];
        const bool tree = entityClass == kTreeClass;
        const uint32_t mesh = ReadWord(placement.m_record, tree ? kTreeMeshAt : kLightMeshAt);
        if (mesh == kNoMesh)
            continue;
        const uint32_t key = RegionKey(placement.m_record, tree ? kTreeKeyAt : kLightRegionAt);
        const DataBounds* const chunk = m_world.FindPrjt(key);
        // The mesh must be known to exist in this chunk before its height, triangles and vertices
        // are asked for.
        if (chunk == nullptr || !LevelChunkLookups::PrjtHasMesh(*chunk, mesh))
            continue;
        const Vector4& p = placement.m_position;
        // A mesh whose base height is no number could place nothing.
        const float base = LevelChunkLookups::PrjtBaseHeight(*chunk, mesh);
        if (!std::isfinite(base))
            continue;
        const uint32_t triangles = LevelChunkLookups::PrjtTriangleCount(*chunk, mesh);
        // The box from every triangle vertex the data holds; a triangle naming a vertex past the
        // data is left out of the box and of the mesh.
        Vector4 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max(), 1.0f};
        // The box starts inside out, so the first vertex sets both of its corners.
        Vector4 high{-low.x, -low.y, -low.z, 1.0f};
        for (uint32_t t = 0; t < triangles; ++t)
        {
            uint8_t corners[3];
            if (!LevelChunkLookups::PrjtTriangle(*chunk, mesh, t, corners))
                continue;
            for (const uint8_t corner : corners)
            {
                int8_t v[3];
                // Skips this corner alone, so the box can take in good corners of a triangle that
                // the mesh leaves out.
                if (!LevelChunkLookups::PrjtVertex(*chunk, mesh, corner, v))
                    continue;
                // Subtracting the base puts the mesh's base height at the placement's own height.
                const Vector4 at{float(v[0]) * kBoxScale + p.x, float(v[1]) * kBoxScale + p.y - base,
                                 float(v[2]) * kBoxScale + p.z, 1.0f};
                low = {std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z), 1.0f};
                high = {std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z), 1.0f};
            }
        }
        // Still inside out means that no vertex could be read, so there is nothing to test or
        // draw.
        if (low.x > high.x)
            continue;
        const Vector4 box[8] = {{low.x, low.y, low.z, 1.0f},   {high.x, low.y, low.z, 1.0f},
                                {low.x, high.y, low.z, 1.0f},  {high.x, high.y, low.z, 1.0f},
                                {low.x, low.y, high.z, 1.0f},  {high.x, low.y, high.z, 1.0f},
                                {low.x, high.y, high.z, 1.0f}, {high.x, high.y, high.z, 1.0f}};
        if (!view.TestBounds(box, false, false, kAllZones))
            continue;
        const float alpha = DistanceFade(opacity, kNearRadius, camera, p);
        float scale = 0.0f;
        float offset = 0.0f;
        TextureScale(entityClass, placement.m_typeId, scale, offset);
        // Meshes go in whole. With 480 vertices written, a mesh of 40 triangles would need 600 of
        // the 504, so the pass stops and does not try later, smaller meshes. The full triangle
        // count is an upper bound, since skipped triangles only lower the number written.
        if (written + 3 * triangles > kVertices)
            break;
        for (uint32_t t = 0; t < triangles; ++t)
        {
            uint8_t corners[3];
            int8_t v[3][3];
            // All three corners are read before one is written, so the vertex count stays a
            // multiple of three and later triangles keep their own corners.
            if (!LevelChunkLookups::PrjtTriangle(*chunk, mesh, t, corners) ||
                !LevelChunkLookups::PrjtVertex(*chunk, mesh, corners[0], v[0]) ||
                !LevelChunkLookups::PrjtVertex(*chunk, mesh, corners[1], v[1]) ||
                !LevelChunkLookups::PrjtVertex(*chunk, mesh, corners[2], v[2]))
                continue;
            for (const auto& c : v)
            {
                DynamicVertex& vertex = out[written++];
                // The half step applies to height only: -128 to 127 becomes -127.5 to 127.5, which
                // scales to -5 to 5.
                vertex.m_position = {float(c[0]) * kVertexScale + p.x,
                                     (float(c[1]) + 0.5f) * kVertexScale + p.y - base,
                                     float(c[2]) * kVertexScale + p.z};
                vertex.m_normal = {0.0f, 1.0f, 0.0f};
                // Texture coordinates come from local x and z, so the picture is laid on from
                // above whatever the mesh's height.
                vertex.m_u = (float(c[0]) + offset) / scale;
                vertex.m_v = (float(c[2]) + offset) / scale;
                vertex.m_colour = {1.0f, 1.0f, 1.0f, alpha};
            }
        }
    }
    Commit(buffer, written);
    return written;
}

// Writes one quad per light, turned to face the camera of the rebuild; it keeps that facing until
// the next rebuild.
uint32_t ProjectedSprites::FarPass(float opacity, float sizeX, float sizeY, const Vector4& camera)
{
    if (opacity == 0.0f)
        return 0;
    const uint32_t collected = Collect(kLightClass, kFarRadius, kFarCapacity, camera);
    std::array<DynamicVertex, kVertices>& out = m_vertices[EBuffer_Glows];
    uint32_t written = 0;
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // A light adds at most four vertices, and 126 lights times four is exactly 504, so
    // kFarCapacity and kVertices belong together.
    for (uint32_t n = 0; n < collected && written + kVerticesPerSprite <= kVertices; ++n)
    {
        const Collected& light = m_collected[n];
        if (light.m_typeId == kNoGlow)
            continue;
        const Vector4& p = light.m_position;
        Vector4 forward = camera.Subtract(p);
        forward.w = 0.0f;
        // With the camera at the light there is no direction to normalise.
        if (forward.IsNearlyZero3())
            continue;
        forward.SetNormalised3();
        Vector4 right = up.Cross(forward);
        // Straight above or below the light, forward is parallel to up and leaves no right axis.
        if (right.IsNearlyZero3())
            continue;
        right.SetNormalised3();
        Vector4 along = forward.Cross(right);
        along.SetNormalised3();
        const float alpha = DistanceFade(opacity, kFarRadius, camera, p);
        // The quad stands 0.3 towards the camera, in front of the light's position instead of on
        // it.
        const Vector4 centre = p.Add3(forward.Scale3(kGlowLift));
        // These are half sizes: factor 4 makes the quad 8 * sizeX wide, factor 1 makes it 2 *
        // sizeX.
        const float a = light.m_typeId == 406 || light.m_typeId == 407 ? 1.0f : 4.0f;
        const Vector4 x = right.Scale3(a * sizeX);
        const Vector4 y = along.Scale3(a * sizeY);
        // Corners go in pairs, upper then lower on one side and then on the other, not round the
        // edge; the texture coordinates follow the same order.
        out[written++] = SpriteVertex(centre.Subtract(x).Add3(y), 0.0f, 0.0f, alpha);
        out[written++] = SpriteVertex(centre.Subtract(x).Subtract(y), 0.0f, 1.0f, alpha);
        out[written++] = SpriteVertex(centre.Add3(x).Add3(y), 1.0f, 0.0f, alpha);
        out[written++] = SpriteVertex(centre.Add3(x).Subtract(y), 1.0f, 1.0f, alpha);
    }
    Commit(EBuffer_Glows, written);
    return written;
}

// Without a buffer nothing is copied, yet the vertices and counts stay readable through GetVertex
// and GetCount. The count must stay within kVertices, the length of the source array and the size
// asked for in CreateBuffers.
void ProjectedSprites::Commit(EBuffer buffer, uint32_t count)
{
    DynamicVertexBuffer* const target = m_buffers[buffer];
    if (target == nullptr)
        return;
    std::memcpy(target->GetStagingArea(), m_vertices[buffer].data(), sizeof(DynamicVertex) * count);
    target->Commit(0, count);
}

void ProjectedSprites::DrawBuffer(EBuffer buffer, RenderView& view, bool tinted, uint32_t word)
{
    DynamicVertexBuffer* const target = m_buffers[buffer];
    if (target == nullptr)
        return;
    if (tinted)
        SpriteDraws::DrawTinted(*target, view, word);
    else
        target->Draw(0, Matrix44::Identity(), view, word);
}

namespace SpriteDraws
{
// The vertices are already in world space, hence the identity matrix. Light and tint are white, so
// the hue is left to the texture and vertex colours. SignalLampSquares draws through this too.
void DrawTinted(DynamicVertexBuffer& buffer, RenderView& view, uint32_t word)
{
    DrawLightInstance light;
    light.m_ambientColour = {1.0f, 1.0f, 1.0f, 1.0f};
    light.m_direction = {0.0f, -1.0f, 0.0f, 0.0f};
    light.m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    buffer.DrawLit(0, Matrix44::Identity(), view, {1.0f, 1.0f, 1.0f, 1.0f}, light, word);
}
} // namespace SpriteDraws

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<ProjectedSprites, LampAndTreeSprites>, EWorldService_LampAndTreeSprites); }};
