/*
 * Draws a sky from level data around the camera: a coloured dome, drifting clouds, the sun or the
 * moon, and a flare. Attaching data only reads it; the first PrepareView after that makes the
 * buffers and scatters the clouds. UpdateMood then computes a new state at intervals while keeping
 * the one before, and views blend the two according to the steps counted since. Nothing is drawn
 * until a mood has been applied, and UpdateMood applies none until the buffers are built.
 */
#include "effects/world/DomeSkyRenderer.h"

#include "core/app/timing/GameClock.h"
#include "core/files/ChunkArchive.h"
#include "core/maths/RandomGenerator.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderView.h"
#include "render/device/OcclusionQueries.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
// Degrees in one radian: multiply to get degrees, divide to get back to radians.
constexpr float kDegrees = 180.0f / kPi;
// Radians a cloud moves each time a mood is applied, not at each step or frame.
constexpr float kCloudDrift = 0.00012f;
constexpr float kCloudEdgeMargin = 0.08726647f; // 5 degrees
constexpr float kCloudQuadScale = 1000.0f;
constexpr float kBodyQuadScale = 150.0f;
constexpr float kHaloScale = 0.707f;
constexpr float kHaloAlpha = 0.25f;
constexpr float kBodyDistance = DomeSkyRenderer::kBaseWidth * 0.5f;
constexpr float kFlareDistance = kBodyDistance + 100.0f;
constexpr float kFlareOffsets[4][2] = {{0.4f, 0.4f}, {0.4f, -0.4f}, {-0.4f, -0.4f}, {-0.4f, 0.4f}};
constexpr float kFlareSize = 40.0f;
constexpr int32_t kCloudVertices = DomeSkyRenderer::kClouds * 4;
/// The dome is drawn first, behind everything the view holds: its buffer takes the default white
/// material in bin 3, the first bin of the opaque range that blends, writes no depth and takes no
/// fog, and that the reduced-light pass does not draw again. The clouds, the sun, the moon and the
/// flare take the pictures their rectangles name, whose materials draw after the opaque world in
/// the bin that keeps the order of its draws (depth tested, so the world hides them, and without
/// depth writes): over the dome, in the order they are drawn here.
constexpr uint32_t kDomeBin = 3;
constexpr uint32_t kDomeMaterial = RenderHandle::kDefaultListKey + kDomeBin;
/// The body is drawn a second time in the bin the renderer's occlusion query brackets, right after
/// the opaque world: without colour or depth writes, depth tested, so the query counts the pixels of
/// the sun (or moon) that nothing in the world covers.
constexpr uint32_t kQueryBin = 33;
constexpr uint32_t kQueryMaterial = RenderHandle::kDefaultListKey + kQueryBin;

// The rows are where the axes end up, with points as row vectors: a positive angle turns +y
// towards +z.
Matrix44 RotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44 m = Matrix44::Identity();
    m.m_rows[1] = {0.0f, c, s, 0.0f};
    m.m_rows[2] = {0.0f, -s, c, 0.0f};
    return m;
}

// A positive angle turns +x towards +y, and so carries the top of the sky, +y, towards -x.
Matrix44 RotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44 m = Matrix44::Identity();
    m.m_rows[0] = {c, s, 0.0f, 0.0f};
    m.m_rows[1] = {-s, c, 0.0f, 0.0f};
    return m;
}

Matrix44 Lerp(const Matrix44& a, const Matrix44& b, float t)
{
    Matrix44 m;
    for (int r = 0; r < 4; ++r)
        m.m_rows[r] = a.m_rows[r].Lerp(b.m_rows[r], t);
    return m;
}

/// A quad's local corners for a rectangle: half sizes along x and z in the plane y = 0.
void QuadCorners(const SkyRectangle& r, float halfX, float halfZ, Vector4 (&corners)[4], float (&uv)[4][2])
{
    corners[0] = {-halfX, 0.0f, -halfZ, 1.0f};
    corners[1] = {-halfX, 0.0f, halfZ, 1.0f};
    corners[2] = {halfX, 0.0f, -halfZ, 1.0f};
    corners[3] = {halfX, 0.0f, halfZ, 1.0f};
    const float u[4][2] = {{r.m_left, r.m_top}, {r.m_left, r.m_bottom}, {r.m_right, r.m_top}, {r.m_right, r.m_bottom}};
    std::copy(&u[0][0], &u[0][0] + 8, &uv[0][0]);
}

// Corners are moved to world space here, so callers draw the buffer with an identity matrix. The
// normal is the placement's y row, since the quad lies in its plane y = 0.
void WriteQuad(DynamicVertex* out, const SkyRectangle& r, float halfX, float halfZ, const Matrix44& at,
               const Vector4& colour)
{
    Vector4 corners[4];
    float uv[4][2];
    QuadCorners(r, halfX, halfZ, corners, uv);
    for (int i = 0; i < 4; ++i)
    {
        const Vector4 p = at.TransformPoint(corners[i]);
        out[i].m_position = Vector3{p.x, p.y, p.z};
        out[i].m_normal = Vector3{at.m_rows[1].x, at.m_rows[1].y, at.m_rows[1].z};
        out[i].m_u = uv[i][0];
        out[i].m_v = uv[i][1];
        out[i].m_colour = colour;
    }
}

/// A placement at the point whose quad faces the point `towards`, scaled by `size`.
Matrix44 FacingPlacement(const Vector4& point, const Vector4& towards, float size)
{
    Vector4 normal = towards.Subtract(point);
    normal.w = 0.0f;
    const float length = normal.Length3();
    normal = length > 0.0f ? normal.Scale3(1.0f / length) : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 side = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(normal);
    // With the target straight above or below, up and the normal are parallel and their cross
    // product vanishes, so x stands in as the side. A sun directly overhead is such a case.
    if (side.Length3() < 1e-4f)
        side = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    side = side.Scale3(1.0f / side.Length3());
    const Vector4 third = side.Cross(normal);
    Matrix44 m = Matrix44::Identity();
    m.m_rows[0] = side.Scale3(size);
    m.m_rows[1] = normal;
    m.m_rows[2] = third.Scale3(size);
    m.m_rows[3] = Vector4{point.x, point.y, point.z, 1.0f};
    return m;
}

DynamicVertexBuffer* MakeBuffer(uint32_t topology, uint32_t vertices, uint32_t texture)
{
    DynamicBufferTable* const table = GetDynamicBufferTable();
    // Null without a buffer table; the draw methods skip a missing buffer.
    return table != nullptr ? table->Create(topology, 1, vertices, texture) : nullptr;
}

float InterpolationFraction()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_interpolationFraction : 1.0f;
}
} // namespace

DomeSkyRenderer::DomeSkyRenderer() : ChunkResource(SkyDomeData::kTag)
{
    Reset();
}

DomeSkyRenderer::~DomeSkyRenderer()
{
    ReleaseBuffers();
}

// Puts the blended states back to neutral; the sky data, the buffers and the cloud angles stay.
void DomeSkyRenderer::Reset()
{
    for (Cloud& cloud : m_clouds)
    {
        cloud.m_previous = cloud.m_current = Matrix44::Identity();
        cloud.m_previousColour = cloud.m_currentColour = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    for (Placement* p : {&m_body, &m_flare})
        *p = Placement{};
    m_previousCamera = m_currentCamera = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Matches neither 0 nor 1, so the next mood counts as a change of body and is shown without
    // blending.
    m_lastSunOn = -1;
}

void DomeSkyRenderer::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const DataBounds bounds = archive.EntryBounds(entryIndex);
    (void)AttachData(bounds.Data(), bounds.Size(), archive.EntryVersion(entryIndex));
}

bool DomeSkyRenderer::AttachData(const uint8_t* data, uint64_t size, uint8_t version)
{
    // The old buffers fit the old entry's vertex count and textures, so they go before the new one
    // is read, even if it is then refused. Clearing both flags makes the next PrepareView build
    // again and keeps the sky hidden until a mood arrives.
    ReleaseBuffers();
    m_built = false;
    m_hasMood = false;
    std::string reason;
    if (m_data.Read(data, size, version, reason))
        return true;
    std::fprintf(stderr, "tamsol: the sky entry is refused: %s; the level has no sky\n", reason.c_str());
    return false;
}

void DomeSkyRenderer::DetachChunk()
{
    ReleaseBuffers();
    m_data.Clear();
    m_built = false;
    m_hasMood = false;
}

void DomeSkyRenderer::ReleaseBuffers()
{
    DynamicBufferTable* const table = GetDynamicBufferTable();
    // Every buffer made in Build must be in this list. Each pointer is cleared after its release,
    // so a second call, such as the destructor's after DetachChunk, finds nothing to do.
    for (DynamicVertexBuffer** buffer : {&m_domeBuffer, &m_cloudBuffer, &m_sunBuffer, &m_haloBuffer, &m_moonBuffer,
                                         &m_sunFlareBuffer, &m_moonFlareBuffer, &m_queryBuffer})
    {
        if (*buffer == nullptr)
            continue;
        if (table != nullptr)
            table->Release(*buffer);
        else
            DeleteObject(*buffer);
        *buffer = nullptr;
    }
}

void DomeSkyRenderer::Build()
{
    if (m_built || !m_data.IsLoaded())
        return;
    const int32_t vertices = m_data.GetVertexCount();
    auto texture = [this](SkyDomeData::EExtra which) { return uint32_t(m_data.GetExtra(which).m_texture); };
    m_domeBuffer = MakeBuffer(EBufferTopology_TriangleList, uint32_t(vertices), kDomeMaterial);
    // One buffer means one texture: all clouds use the first rectangle's picture, whichever
    // rectangle they take their corners from.
    m_cloudBuffer =
        MakeBuffer(EBufferTopology_QuadList, kCloudVertices, uint32_t(m_data.GetCloudRectangle(0).m_texture));
    m_sunBuffer = MakeBuffer(EBufferTopology_QuadList, 4, texture(SkyDomeData::EExtra_Sun));
    // The renderer keeps no halo picture of its own: the halo takes the sun glow's picture.
    m_haloBuffer = MakeBuffer(EBufferTopology_QuadList, 4, texture(SkyDomeData::EExtra_SunGlow));
    m_moonBuffer = MakeBuffer(EBufferTopology_QuadList, 4, texture(SkyDomeData::EExtra_Moon));
    m_sunFlareBuffer = MakeBuffer(EBufferTopology_QuadList, 16, texture(SkyDomeData::EExtra_SunGlow));
    m_moonFlareBuffer = MakeBuffer(EBufferTopology_QuadList, 16, texture(SkyDomeData::EExtra_MoonGlow));
    m_queryBuffer = MakeBuffer(EBufferTopology_QuadList, 4, kQueryMaterial);
    m_domeColours.assign(size_t(vertices) * 3, 0.0f);

    const float half = kBaseWidth * 0.5f;
    // The dome is a cap cut from a sphere, whose radius follows from half the base and the height.
    // With half 3 and height 1 the radius is (9 + 1) / 2 = 5, the centre lies 4 below the base,
    // and the cap angle is 2 * acos(4 / 5), about 73.7 degrees.
    m_radius = (half * half / kHeight + kHeight) * 0.5f;
    m_capAngle = 2.0f * std::acos((m_radius - kHeight) / m_radius);
    const float capDegrees = m_capAngle * kDegrees;
    const float arc = m_capAngle * m_radius;
    float widest = 0.0f;
    float tallest = 0.0f;
    for (int32_t i = 0; i < m_data.GetCloudCount(); ++i)
    {
        const SkyRectangle& r = m_data.GetCloudRectangle(i);
        // The same extents DrawClouds gives WriteQuad, doubled height included, so a change there
        // must be made here too.
        widest = std::max(widest, (r.m_right - r.m_left) * kCloudQuadScale);
        tallest = std::max(tallest, 2.0f * (r.m_bottom - r.m_top) * kCloudQuadScale);
    }
    m_cloudWidthDegrees = widest * capDegrees / arc + 1.0f;
    m_cloudHeightDegrees = tallest * capDegrees / arc + 1.0f;

    // Clouds spread over the cap, none too close to another; a cloud that finds no free place in
    // a thousand draws takes the last one drawn.
    RandomGenerator random(kCloudSeed);
    // Draws fall on whole degrees: a cap of 73.7 gives 73 values, from -36.85 to 35.15. The
    // maximum keeps the modulo from dividing by zero on a cap under one degree. The seed is fixed,
    // so the same data places its clouds alike at each build.
    const uint32_t whole = std::max(1u, uint32_t(capDegrees));
    for (int32_t c = 0; c < kClouds; ++c)
    {
        float first = 0.0f;
        float second = 0.0f;
        for (int32_t draw = 0; draw < kMaxPlacementDraws; ++draw)
        {
            first = float(random.Next() % whole) - capDegrees * 0.5f;
            second = float(random.Next() % whole) - capDegrees * 0.5f;
            bool crowded = false;
            // A place is crowded only when it is too near on both axes; the stored angles are
            // radians and are turned to degrees to compare.
            for (int32_t other = 0; other < c && !crowded; ++other)
                crowded = std::fabs(m_clouds[other].m_angles[0] * kDegrees - first) < m_cloudHeightDegrees &&
                          std::fabs(m_clouds[other].m_angles[1] * kDegrees - second) < m_cloudWidthDegrees;
            if (!crowded)
                break;
        }
        m_clouds[c].m_angles[0] = first / kDegrees;
        m_clouds[c].m_angles[1] = second / kDegrees;
        // Rectangles are dealt out in turn: with 3 of them the clouds take 0, 1, 2, 0 and so on.
        // The data must hold at least one.
        m_clouds[c].m_rectangle = c % m_data.GetCloudCount();
    }
    m_built = true;
}

void DomeSkyRenderer::SetCloudAngles(int32_t index, float first, float second)
{
    m_clouds[index].m_angles[0] = first;
    m_clouds[index].m_angles[1] = second;
}

Vector4 DomeSkyRenderer::CameraPosition() const
{
    if (m_hasCameraOverride)
        return m_cameraOverride.m_rows[3];
    const Camera* const camera = GetCurrentCamera();
    return camera != nullptr ? camera->GetMatrix().m_rows[3] : m_currentCamera;
}

void DomeSkyRenderer::UpdateMood(const LightingSettings& mood, int32_t setA, int32_t setB, float g)
{
    ++m_counter;
    // Without an override only each kStepsPerMood-th step goes on; with one, every step does. The
    // modulo matters when the counter has run past one period, as it can while nothing is built or
    // after Refresh.
    if (!m_hasCameraOverride && m_counter % kStepsPerMood != 0)
        return;
    if (!m_built)
        return;
    ApplyMood(mood, setA, setB, g);
}

void DomeSkyRenderer::ApplyMood(const LightingSettings& mood, int32_t setA, int32_t setB, float g)
{
    m_mood = mood;
    m_setA = setA;
    m_setB = setB;
    m_weight = g;
    const int32_t vertices = m_data.GetVertexCount();
    for (int32_t v = 0; v < vertices; ++v)
    {
        const float* a = m_data.GetColour(setA, v);
        const float* b = m_data.GetColour(setB, v);
        for (int k = 0; k < 3; ++k)
            m_domeColours[size_t(v) * 3 + k] = setA == setB ? a[k] : a[k] + (b[k] - a[k]) * g;
    }

    m_previousCamera = m_currentCamera;
    m_currentCamera = CameraPosition();
    // The sphere's centre lies below the camera so that its top is kHeight above it: with radius 5
    // and height 1, the centre is 4 below.
    const Vector4 centre{m_currentCamera.x, m_currentCamera.y - (m_radius - kHeight), m_currentCamera.z, 1.0f};
    const float edge = m_capAngle * 0.5f + kCloudEdgeMargin;
    for (Cloud& cloud : m_clouds)
    {
        cloud.m_angles[0] += kCloudDrift;
        if (cloud.m_angles[0] > edge)
            cloud.m_angles[0] = -cloud.m_angles[0];
        cloud.m_previous = cloud.m_current;
        cloud.m_previousColour = cloud.m_currentColour;
        // 0 at the rim where a cloud enters, 1 where it leaves; the clamp covers the margin beyond
        // the rim.
        const float t = std::clamp((m_capAngle * 0.5f + cloud.m_angles[0]) / m_capAngle, 0.0f, 1.0f);
        cloud.m_currentColour = mood.m_eastClouds.Lerp(mood.m_westClouds, t);
        const Matrix44 turn = Matrix44::Multiply(RotationX(cloud.m_angles[1]), RotationZ(cloud.m_angles[0]));
        Matrix44 placed = turn;
        const Vector4 top = turn.TransformPoint(Vector4{0.0f, m_radius, 0.0f, 0.0f});
        placed.m_rows[3] = Vector4{centre.x + top.x, centre.y + top.y, centre.z + top.z, 1.0f};
        cloud.m_current = placed;
    }

    m_body.m_previous = m_body.m_current;
    m_body.m_previousColour = m_body.m_currentColour;
    m_body.m_previousSize = m_body.m_currentSize;
    m_flare.m_previous = m_flare.m_current;
    const Vector4 sun = mood.m_sunDirection;
    // The sun direction points from the sun to the camera, hence the subtraction: (0, -1, 0) puts
    // the body straight overhead.
    const Vector4 bodyPoint = m_currentCamera.Subtract(sun.Scale3(kBodyDistance));
    m_body.m_current = FacingPlacement(bodyPoint, m_currentCamera, 1.0f);
    m_body.m_currentColour = mood.m_sunMoonColour;
    m_body.m_currentSize = mood.m_sunMoonSizeModifier;
    const Vector4 flarePoint = m_currentCamera.Subtract(sun.Scale3(kFlareDistance));
    m_flare.m_current = FacingPlacement(flarePoint, m_currentCamera, 1.0f);

    // No interpolation across the first mood or a change between sun and moon.
    if (!m_hasMood || mood.m_dynamicSunOn != m_lastSunOn)
        SettleStates();
    m_hasMood = true;
    m_counter = 0;
    m_lastSunOn = mood.m_dynamicSunOn;
}

void DomeSkyRenderer::SettleStates()
{
    for (Cloud& cloud : m_clouds)
    {
        cloud.m_previous = cloud.m_current;
        cloud.m_previousColour = cloud.m_currentColour;
    }
    m_body.m_previous = m_body.m_current;
    m_body.m_previousColour = m_body.m_currentColour;
    m_body.m_previousSize = m_body.m_currentSize;
    m_flare.m_previous = m_flare.m_current;
    m_previousCamera = m_currentCamera;
}

// Stays in force until a PrepareView finds no current camera, or one whose override mode is 0.
void DomeSkyRenderer::SetCameraMatrix(const Matrix44& matrix)
{
    m_cameraOverride = matrix;
    m_hasCameraOverride = true;
}

void DomeSkyRenderer::Refresh()
{
    if (!m_hasMood)
        return;
    // A copy, because ApplyMood assigns m_mood and its argument would otherwise be the same
    // object.
    const LightingSettings mood = m_mood;
    ApplyMood(mood, m_setA, m_setB, m_weight);
    SettleStates();
    // The blend factor is then 1 and shows the new state. Without an override the next mood comes
    // a full period later, when the counter reaches twice kStepsPerMood.
    m_counter = kStepsPerMood;
}

float DomeSkyRenderer::FlareStrength(const Vector4& projected, float visibleFraction)
{
    // Written as a negated range test so that a NaN coordinate also ends here. The point must be
    // on screen and in front of the camera.
    if (!(projected.x > 0.0f && projected.x < 1.0f && projected.y > 0.0f && projected.y < 1.0f && projected.w > 0.0f))
        return 0.0f;
    // margin is 128 in the middle of the screen, where the root is 1 and a tenth of the body
    // visible already gives full strength; 0.05 visible gives 0.5. With the body fully visible,
    // strength drops only within about 0.005 of an edge (margin 1.28, root 0.1).
    const float margin = 256.0f * std::min({projected.x, 1.0f - projected.x, projected.y, 1.0f - projected.y});
    return std::clamp(std::sqrt(margin / 128.0f) * 10.0f * visibleFraction, 0.0f, 1.0f);
}

void DomeSkyRenderer::PrepareView(RenderView& view)
{
    if (!m_data.IsLoaded())
        return;
    Build();
    // Read before the override can be dropped below, so this view's dome still stands at the
    // overriding position.
    const Vector4 camera = CameraPosition();
    // The camera's own placement holds while the current camera keeps a camera of its own.
    const Camera* const current = GetCurrentCamera();
    if (current == nullptr || current->GetOverrideMode() == 0)
        m_hasCameraOverride = false;
    if (!m_hasMood)
        return;
    DrawDome(view, camera);
    // Without an override, x goes from 0 right after a mood to 1 just before the next, where the
    // current state becomes the previous one and the blend starts again from the same picture. The
    // clamp holds it at 1 when the counter runs on.
    const float x = std::clamp((float(m_counter) + InterpolationFraction()) / float(kStepsPerMood), 0.0f, 1.0f);
    DrawClouds(view, x);
    DrawBody(view, x);
    DrawFlare(view, x);
}

// Takes no blend factor: the colours are those of the last mood, and the dome stands at this
// view's camera rather than at the mood's.
void DomeSkyRenderer::DrawDome(RenderView& view, const Vector4& camera)
{
    if (m_domeBuffer == nullptr)
        return;
    DynamicVertex* const out = m_domeBuffer->GetStagingArea();
    const int32_t vertices = m_data.GetVertexCount();
    for (int32_t v = 0; v < vertices; ++v)
    {
        const float* p = m_data.GetPosition(v);
        const float* c = GetDomeColour(v);
        out[v].m_position = Vector3{p[0], p[1], p[2]};
        out[v].m_normal = Vector3{0.0f, 1.0f, 0.0f};
        out[v].m_u = 0.0f;
        out[v].m_v = 0.0f;
        out[v].m_colour = Vector4{c[0], c[1], c[2], 1.0f};
    }
    m_domeBuffer->Commit(0, uint32_t(vertices));
    Matrix44 at = Matrix44::Identity();
    at.m_rows[3] = Vector4{camera.x, camera.y, camera.z, 1.0f};
    m_domeBuffer->Draw(0, at, view, 0);
}

void DomeSkyRenderer::DrawClouds(RenderView& view, float x)
{
    if (m_cloudBuffer == nullptr)
        return;
    DynamicVertex* const out = m_cloudBuffer->GetStagingArea();
    for (int32_t c = 0; c < kClouds; ++c)
    {
        const Cloud& cloud = m_clouds[c];
        const SkyRectangle& r = m_data.GetCloudRectangle(cloud.m_rectangle);
        const float w = (r.m_right - r.m_left) * kCloudQuadScale;
        const float h = 2.0f * (r.m_bottom - r.m_top) * kCloudQuadScale;
        WriteQuad(out + c * 4, r, w, h, Lerp(cloud.m_previous, cloud.m_current, x),
                  cloud.m_previousColour.Lerp(cloud.m_currentColour, x));
    }
    m_cloudBuffer->Commit(0, kCloudVertices);
    m_cloudBuffer->Draw(0, Matrix44::Identity(), view, 0);
}

void DomeSkyRenderer::DrawBody(RenderView& view, float x)
{
    const Matrix44 at = Lerp(m_body.m_previous, m_body.m_current, x);
    const Vector4 colour = m_body.m_previousColour.Lerp(m_body.m_currentColour, x);
    const float size = m_body.m_previousSize + (m_body.m_currentSize - m_body.m_previousSize) * x;
    const SkyDomeData::EExtra body = m_mood.m_dynamicSunOn != 0 ? SkyDomeData::EExtra_Sun : SkyDomeData::EExtra_Moon;
    if (body == SkyDomeData::EExtra_Sun)
    {
        DrawBodyQuad(m_sunBuffer, body, size, at, colour, view);
        DrawBodyQuad(m_haloBuffer, body, kHaloScale * size, at, Vector4{colour.x, colour.y, colour.z, kHaloAlpha},
                     view);
    }
    else
        DrawBodyQuad(m_moonBuffer, body, size, at, colour, view);
    // Same rectangle, size and placement as the visible body, so the query measures the area the
    // body fills. DrawFlare reads the outcome through GetPublishedVisibleFraction.
    DrawBodyQuad(m_queryBuffer, body, size, at, colour, view);
}

void DomeSkyRenderer::DrawBodyQuad(DynamicVertexBuffer* buffer, SkyDomeData::EExtra which, float scale,
                                   const Matrix44& at, const Vector4& colour, RenderView& view)
{
    if (buffer == nullptr)
        return;
    const SkyRectangle& r = m_data.GetExtra(which);
    // WriteQuad takes half sizes, so a rectangle a quarter of the picture wide at scale 2 reaches
    // 0.25 * 300 = 75 to each side, 150 across.
    const float k = scale * kBodyQuadScale;
    WriteQuad(buffer->GetStagingArea(), r, (r.m_right - r.m_left) * k, (r.m_bottom - r.m_top) * k, at, colour);
    buffer->Commit(0, 4);
    buffer->Draw(0, Matrix44::Identity(), view, 0);
}

void DomeSkyRenderer::DrawFlare(RenderView& view, float x)
{
    const Matrix44 at = Lerp(m_flare.m_previous, m_flare.m_current, x);
    m_lastFlare = FlareStrength(view.Project(at.m_rows[3]), GetPublishedVisibleFraction());
    const bool sunOn = m_mood.m_dynamicSunOn != 0;
    DynamicVertexBuffer* const buffer = sunOn ? m_sunFlareBuffer : m_moonFlareBuffer;
    if (buffer == nullptr || m_lastFlare <= 0.0f)
        return;
    const SkyRectangle& r = m_data.GetExtra(sunOn ? SkyDomeData::EExtra_SunGlow : SkyDomeData::EExtra_MoonGlow);
    DynamicVertex* const out = buffer->GetStagingArea();
    const Vector4 white{1.0f, 1.0f, 1.0f, m_lastFlare};
    for (int i = 0; i < 4; ++i)
    {
        Matrix44 sprite = at;
        // Each sprite's centre is 0.4 * 40 * 4 = 64 units from the flare's point along both axes.
        // Its half size is 40, so it covers 24 to 104 and the middle stays open.
        const Vector4 offset = at.m_rows[0]
                                   .Scale3(kFlareOffsets[i][0] * kFlareSize * 4.0f)
                                   .Add(at.m_rows[2].Scale3(kFlareOffsets[i][1] * kFlareSize * 4.0f));
        sprite.m_rows[3] = at.m_rows[3].Add(offset);
        WriteQuad(out + i * 4, r, kFlareSize, kFlareSize, sprite, white);
    }
    buffer->Commit(0, 16);
    buffer->Draw(0, Matrix44::Identity(), view, 0);
}

// Hands the registry a function that makes the renderer, not a finished one, typed by its
// SkyRenderer interface.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<DomeSkyRenderer, SkyRenderer>, EService_SkyRenderer); }};
