/*
 * Decides whether sea at one fixed level lies near the camera, draws a patch of moving waves there
 * and places a glitter effect towards the sun. Update probes the water height around the camera
 * and sets m_result; Draw writes the wave grid while that is set, and handles the glitter either
 * way. Initialise must run first, as it derives the wave trains and acquires the buffer and effect
 * that Release gives back. Wave heights depend on world position and world time, so the patch can
 * follow the camera without dragging the waves along.
 */
#include "effects/world/WaveWaterSurface.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderView.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/services/VisualEffectSeams.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "world/WorldServiceIds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kPlane = WaterSurface::kWaterLevel;
constexpr float kTextureStep = 0.1f;
constexpr float kTextureDrift = 0.025f;
constexpr float kBaseHeightScale = 1.8f;
constexpr float kSeaSettingScale = 0.0933f;
constexpr float kSeaSettingBase = 0.3f;
constexpr float kLeastSetting = 0.001f;
// Metres the camera must move before another probe is made.
constexpr float kProbeMove = 0.5f;
constexpr float kHighestCamera = 18.0f;
constexpr float kWaterBand = 0.1f;
constexpr float kVisibleReachSquared = 400.0f;
constexpr float kGlitterDistance = 30.0f;
constexpr float kWorldStepsPerSecond = 120.0f;
/// How strongly a wave's slope towards the light brightens the water, and the share of the light's
/// colour a face towards it takes.
constexpr float kWaveShade = 4.0f;
constexpr float kWaveSunShare = 0.5f;
constexpr int32_t kFirstPassStrips = WaveWaterSurface::kGridSize / 2;

/// P0-P4 and the direction (whole radians) of each wave train.
constexpr double kTrainParameters[WaveWaterSurface::kTrains][6] = {
    {153.39, 2183.1, 0.06666667, 0.15, 4.5, 2887.0},
    {217.29, 1210.2, 0.053333335, 0.1125, 3.75, 1722.0},
    {2128.6382, 3640.5, 0.013333334, 0.3375, 7.5, 3515.0},
};

/// The two axis-aligned boxes (corners) and the two centred boxes (centre and full size).
constexpr float kBoxCorners[2][2][3] = {{{32.0f, -10.0f, -1855.0f}, {768.0f, 30.0f, -450.0f}},
                                        {{220.0f, -10.0f, -1160.0f}, {410.0f, 25.0f, -950.0f}}};
constexpr float kCentredBoxes[2][2][3] = {{{-300.0f, -2.0f, 144.0f}, {152.0f, 15.317f, 18.0f}},
                                          {{-352.001f, -3.5f, 1559.0f}, {32.998f, 7.0f, 55.245f}}};

/// Reduces an angle into [-pi, pi].
float Wrapped(double angle)
{
    // The grid samples at whole metres, where a full turn more or less per metre changes no sine.
    // Large wave numbers can thus be cut down and keep their precision as floats. An angle of 10
    // gives 10 - 2 * 6.283 = -2.566.
    constexpr double kTurn = 2.0 * std::numbers::pi;
    return float(angle - kTurn * std::round(angle / kTurn));
}

bool Inside(const Vector4& p, const float (&low)[3], const float (&high)[3])
{
    return p.x >= low[0] && p.x <= high[0] && p.y >= low[1] && p.y <= high[1] && p.z >= low[2] && p.z <= high[2];
}

float WorldSeconds()
{
    const GameClock* const clock = GameClock::Get();
    // 240 world ticks make 2 s. Without a clock the time stays at 0 and the waves stand still.
    return clock != nullptr ? float(clock->m_worldTickCount) / kWorldStepsPerSecond : 0.0f;
}

const TimeOfDay& Mood()
{
    // Stands in while the service is absent, so callers need no null check.
    static const TimeOfDay s_default;
    const TimeOfDay* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    return time != nullptr ? *time : s_default;
}

float Fraction(float v)
{
    // Rounding down brings negative values into range too: -0.3 gives 0.7.
    return v - std::floor(v);
}
} // namespace

WaveWaterSurface::WaveWaterSurface()
{
    for (Vector4& probe : m_probes)
        probe = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

WaveWaterSurface::~WaveWaterSurface()
{
    Release();
}

void WaveWaterSurface::Initialise()
{
    m_setting = 6.0f;
    // With the setting at 6, l is 0.8598, the height scale about 1.548 and the base height about
    // 0.215 above the plane.
    const float l = m_setting * kSeaSettingScale + kSeaSettingBase;
    m_heightScale = kBaseHeightScale * l;
    m_baseHeight = 0.25f * l + kPlane;
    for (int32_t i = 0; i < kTrains; ++i)
    {
        const double* p = kTrainParameters[i];
        const double a = p[5];
        WaveTrain& train = m_trains[i];
        // A train is a product of two waves written as a difference of sines: sin(a) - sin(b) = 2
        // cos((a + b) / 2) sin((a - b) / 2). Hence the differences and sums of p[0] with p[1] and
        // of p[3] with p[4], and the halved amplitude.
        train.m_kA[0] = Wrapped((p[0] - p[1]) * std::sin(a));
        train.m_kA[1] = Wrapped((p[0] - p[1]) * std::cos(a));
        train.m_kB[0] = Wrapped((p[0] + p[1]) * std::sin(a));
        train.m_kB[1] = Wrapped((p[0] + p[1]) * std::cos(a));
        train.m_frequencyA = float(p[3] - p[4]);
        train.m_frequencyB = float(p[3] + p[4]);
        train.m_amplitude = float(p[2] / 2.0);
    }
    m_hasProbes = false;
    m_result = false;
    m_nextProbe = 0;
    std::fill(std::begin(m_flags), std::end(m_flags), false);
    // Gives back what an earlier Initialise acquired before the pointers are set again.
    Release();
    // Without the table m_buffer stays null and WriteGrid draws nothing.
    if (DynamicBufferTable* table = GetDynamicBufferTable())
        m_buffer = table->Create(EBufferTopology_QuadList, 2, kBufferVertices, 0);
    if (auto* effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager))
        effects->AcquireWaterGlitterEffect(nullptr, &m_glitter);
}

void WaveWaterSurface::Release()
{
    // The buffer goes back to the table, or is deleted directly if the table is already gone.
    // Clearing the pointers lets Release run again, as the destructor does after an explicit call.
    if (m_buffer != nullptr)
    {
        if (DynamicBufferTable* table = GetDynamicBufferTable())
            table->Release(m_buffer);
        else
            DeleteObject(m_buffer);
        m_buffer = nullptr;
    }
    if (m_glitter != nullptr)
    {
        if (auto* effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager))
            effects->ReleaseWaterGlitterEffect(&m_glitter);
        m_glitter = nullptr;
    }
}

bool WaveWaterSurface::InRegion(const Vector4& point, int32_t region)
{
    // Regions 0 and 1 come from the corner table, 2 and 3 from the centred one, so region must be
    // 0 to 3.
    if (region < 2)
        return Inside(point, kBoxCorners[region][0], kBoxCorners[region][1]);
    const float(&centre)[3] = kCentredBoxes[region - 2][0];
    const float(&size)[3] = kCentredBoxes[region - 2][1];
    // Half the full size goes each way: region 2 spans x from -300 - 76 = -376 to -224.
    const float low[3] = {centre[0] - size[0] * 0.5f, centre[1] - size[1] * 0.5f, centre[2] - size[2] * 0.5f};
    const float high[3] = {centre[0] + size[0] * 0.5f, centre[1] + size[1] * 0.5f, centre[2] + size[2] * 0.5f};
    return Inside(point, low, high);
}

bool WaveWaterSurface::InAnyRegion(const Vector4& point)
{
    for (int32_t r = 0; r < kRegions; ++r)
        if (InRegion(point, r))
            return true;
    return false;
}

void WaveWaterSurface::Update()
{
    const Camera* const camera = GetCurrentCamera();
    if (camera != nullptr)
        UpdateWithCamera(camera->GetMatrix());
}

void WaveWaterSurface::UpdateWithCamera(const Matrix44& camera)
{
    const Vector4 position = camera.m_rows[3];
    // Tested before the movement check, so entering a region hides the water at once.
    if (InAnyRegion(position))
    {
        m_result = false;
        return;
    }
    if (m_hasProbes && position.Subtract(m_probeCamera).Length4() < kProbeMove)
        return;
    // The negated comparison refuses a NaN height as well as one at or below the plane.
    if (!(position.y > kPlane) || position.y > kHighestCamera)
    {
        m_result = false;
        return;
    }
    m_probeCamera = position;
    m_hasProbes = true;
    const Vector4 f = camera.m_rows[2];
    const Vector4 s = camera.m_rows[0];
    // Row 2 points back from the view, so adding it goes behind the camera and subtracting it goes
    // ahead. Probe 0 lies 3 m behind and 2 m down, probes 1 and 2 lie 10 and 20 m ahead, and the
    // rest stand 15 or 10 m to the sides of those two.
    m_probes[0] = position.Add(f.Scale3(3.0f));
    m_probes[0].y -= 2.0f;
    m_probes[1] = position.Subtract(f.Scale3(10.0f));
    m_probes[2] = position.Subtract(f.Scale3(20.0f));
    m_probes[2].y += 2.0f;
    m_probes[3] = m_probes[1].Add(s.Scale3(15.0f));
    m_probes[4] = m_probes[1].Subtract(s.Scale3(15.0f));
    m_probes[5] = m_probes[2].Add(s.Scale3(10.0f));
    m_probes[6] = m_probes[2].Subtract(s.Scale3(10.0f));
    // One probe a step.
    const Vector4& probe = m_probes[m_nextProbe];
    // The other flags keep what earlier turns found, so m_result can lag behind the camera by a
    // round of probes. Water more than 0.1 from the plane does not count, because the grid is
    // drawn for that one level.
    float height = 0.0f;
    m_flags[m_nextProbe] = GetWaterSurfaceHeightAt(probe.x, probe.z, height) && height > kPlane - kWaterBand &&
                           height < kPlane + kWaterBand;
    m_nextProbe = (m_nextProbe + 1) % kProbes;
    m_result = std::any_of(std::begin(m_flags), std::end(m_flags), [](bool on) { return on; });
}

// Evaluates height and slopes directly from the sines, with the formula that BuildGrid steps
// through. The slopes are derivatives of the plain sum, without m_heightScale.
WaveWaterSurface::WavePoint WaveWaterSurface::WavesAt(float x, float z, float t) const
{
    float sum = 0.0f;
    float slopeX = 0.0f;
    float slopeZ = 0.0f;
    for (const WaveTrain& train : m_trains)
    {
        const float pa = train.m_frequencyA * t + train.m_kA[0] * x + train.m_kA[1] * z;
        const float pb = train.m_frequencyB * t + train.m_kB[0] * x + train.m_kB[1] * z;
        sum += train.m_amplitude * (std::sin(pa) - std::sin(pb));
        slopeX += train.m_amplitude * (train.m_kA[0] * std::cos(pa) - train.m_kB[0] * std::cos(pb));
        slopeZ += train.m_amplitude * (train.m_kA[1] * std::cos(pa) - train.m_kB[1] * std::cos(pb));
    }
    return {m_baseHeight + m_heightScale * sum, slopeX, slopeZ};
}

void WaveWaterSurface::BuildGrid(int32_t x0, int32_t z0, float t, WavePoint (&grid)[kGridSize][kGridSize]) const
{
    // Cleared first, as the waves below are added onto it.
    for (auto& row : grid)
        for (WavePoint& point : row)
            point = {0.0f, 0.0f, 0.0f};
    for (int32_t j = 0; j < kGridSize; ++j)
    {
        const float z = float(z0 + j);
        for (const WaveTrain& train : m_trains)
        {
            // Each phase is stepped along the row: sin(p + 2s) = 2 cos(s) sin(p + s) - sin(p).
            const float* steps[2] = {train.m_kA, train.m_kB};
            const float frequencies[2] = {train.m_frequencyA, train.m_frequencyB};
            for (int w = 0; w < 2; ++w)
            {
                const float s = steps[w][0];
                // Phase at column 0; s is what one metre in x adds to it. Each row starts from
                // fresh sines, so rounding errors of the stepping do not carry over from row to
                // row.
                const float p = frequencies[w] * t + steps[w][0] * float(x0) + steps[w][1] * z;
                const float twoCos = 2.0f * std::cos(s);
                float sinPrevious = std::sin(p);
                float sinCurrent = std::sin(p + s);
                float cosPrevious = std::cos(p);
                float cosCurrent = std::cos(p + s);
                // The second wave of a train is subtracted, as in WavesAt.
                const float sign = w == 0 ? 1.0f : -1.0f;
                for (int32_t i = 0; i < kGridSize; ++i)
                {
                    WavePoint& point = grid[j][i];
                    point.m_height += sign * train.m_amplitude * sinPrevious;
                    point.m_slopeX += sign * train.m_amplitude * steps[w][0] * cosPrevious;
                    point.m_slopeZ += sign * train.m_amplitude * steps[w][1] * cosPrevious;
                    // With p = 0 and s = 0.5 the first two sines are 0 and 0.479, and the next is
                    // 1.755 * 0.479 - 0 = 0.841, the sine of 1. Cosines obey the same rule.
                    const float sinNext = twoCos * sinCurrent - sinPrevious;
                    const float cosNext = twoCos * cosCurrent - cosPrevious;
                    sinPrevious = sinCurrent;
                    sinCurrent = sinNext;
                    cosPrevious = cosCurrent;
                    cosCurrent = cosNext;
                }
            }
        }
        // Done once the row's sum is complete; inside the train loop the base height would be
        // scaled and added repeatedly.
        for (WavePoint& point : grid[j])
            point.m_height = m_baseHeight + m_heightScale * point.m_height;
    }
}

void WaveWaterSurface::Draw(const Matrix44& camera, RenderView& view)
{
    // Zero remains the count when WriteGrid is skipped or returns early.
    m_drawnVertices = 0;
    if (m_result)
        WriteGrid(camera, view);
    PlaceGlitter(camera);
}

void WaveWaterSurface::PlaceGlitter(const Matrix44& camera)
{
    if (m_glitter == nullptr || InRegion(camera.m_rows[3], 1))
        return;
    // Off until a place is found: a sun straight above or below has no horizontal direction, and
    // the effect then stays off.
    m_glitter->SetEmission(false);
    Vector4 sun = Mood().GetSunDirection();
    sun.y = 0.0f;
    const float length = sun.Length3();
    if (length <= 0.0f)
        return;
    // A frame 30 m towards the sun, its z axis along the light's travel and y up.
    const Vector4 along = sun.Scale3(1.0f / length);
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // A quarter turn of along about the y axis, so it is level and of unit length.
    const Vector4 side{along.z, 0.0f, -along.x, 0.0f};
    const Vector4 origin = camera.m_rows[3].Add(along.Scale3(-kGlitterDistance));
    // Offsets in that frame for a strip that widens away from the camera: 20 m wide at 30 m and
    // 160 m wide at 30 + 180 = 210 m, lying 1.7 m below the camera.
    const float corners[4][3] = {
        {-10.0f, -1.7f, 0.0f}, {10.0f, -1.7f, 0.0f}, {-80.0f, -1.7f, -180.0f}, {80.0f, -1.7f, -180.0f}};
    Vector4 points[4];
    for (int i = 0; i < 4; ++i)
        points[i] =
            origin.Add(side.Scale3(corners[i][0])).Add(up.Scale3(corners[i][1])).Add(along.Scale3(corners[i][2]));
    m_glitter->SetPoints(points);
    m_glitter->SetEmission(true);
}

void WaveWaterSurface::WriteGrid(const Matrix44& camera, RenderView& view)
{
    if (m_setting < kLeastSetting || m_buffer == nullptr)
        return;
    // The part of the sea plane the view's corner rays meet within 20 m. The camera's third axis
    // points back from the view: the view looks along its negative.
    const Vector4 eye = camera.m_rows[3];
    const Vector4 ahead = camera.m_rows[2].Scale3(-1.0f);
    // Half the view's height and width at one metre of depth. The corner rays need no unit length,
    // since k scales them to the plane.
    const float hy = std::tan(view.GetFieldOfView() * 0.5f);
    const float hx = hy * view.GetAspect();
    // If no corner ray meets the sea within reach, the rectangle stays a point at the eye and the
    // grid is centred there.
    float low[2] = {eye.x, eye.z};
    float high[2] = {eye.x, eye.z};
    bool any = false;
    for (int corner = 0; corner < 4; ++corner)
    {
        const Vector4 ray = ahead.Add(camera.m_rows[0].Scale3((corner & 1) ? hx : -hx))
                                .Add(camera.m_rows[1].Scale3((corner & 2) ? hy : -hy));
        // A level or rising ray cannot meet a plane below the eye, and a level one would divide by
        // zero. For an eye 2 m up and ray.y = -0.5, k is 4.
        if (!(ray.y < 0.0f))
            continue;
        const float k = (kPlane - eye.y) / ray.y;
        const Vector4 hit = eye.Add(ray.Scale3(k));
        if (hit.Subtract(eye).Dot3(hit.Subtract(eye)) >= kVisibleReachSquared)
            continue;
        // The first hit replaces the eye, which would otherwise stretch the rectangle back to the
        // camera.
        if (!any)
        {
            low[0] = high[0] = hit.x;
            low[1] = high[1] = hit.z;
            any = true;
        }
        low[0] = std::min(low[0], hit.x);
        high[0] = std::max(high[0], hit.x);
        low[1] = std::min(low[1], hit.z);
        high[1] = std::max(high[1], hit.z);
    }
    // The grid of 19 m covers the rectangle from its middle, snapped to whole metres so that the
    // waves stay fixed in the world.
    const float half = float(kGridSize - 1) * 0.5f;
    // A middle at 100.3 gives 90.8, hence 90, and the grid runs from 90 to 109. Whole metres are
    // also what the reduced wave numbers require.
    const int32_t x0 = int32_t(std::floor((low[0] + high[0]) * 0.5f - half));
    const int32_t z0 = int32_t(std::floor((low[1] + high[1]) * 0.5f - half));
    const float t = WorldSeconds();
    WavePoint grid[kGridSize][kGridSize];
    BuildGrid(x0, z0, t, grid);

    const TimeOfDay& mood = Mood();
    const Vector4 colour = mood.GetNearWaterColour();
    // The sun's (or moon's) light goes with the grid: a wave's face turned towards it is lit by its
    // colour, one turned away darkens. The dynamic vertices carry it in their colours.
    const Vector4 sun = mood.GetSunDirection();
    const Vector4 sunColour = mood.GetSunMoonColour();
    const float sunShare = sunColour.w * kWaveSunShare;
    // Opacity falls with the square of the distance and reaches 0 at 18.5 m; at 9.25 m it is 0.75
    // of the colour's w.
    const float fade = float(kGridSize) - 1.5f;
    // Starting from x0 keeps the texture in place when the grid moves, and dropping whole units
    // keeps the coordinates small far from the origin. One unit spans 10 m, which the drift covers
    // in 40 s.
    const float u0 = Fraction(kTextureStep * float(x0) - kTextureDrift * t) + 1.0f;
    const float v0 = Fraction(kTextureStep * float(z0)) + 1.0f;
    auto vertexAt = [&](int32_t i, int32_t j) {
        const WavePoint& w = grid[j][i];
        DynamicVertex v;
        v.m_position = Vector3{float(x0 + i), w.m_height, float(z0 + j)};
        const float n = 1.0f / std::sqrt(w.m_slopeX * w.m_slopeX + w.m_slopeZ * w.m_slopeZ + 1.0f);
        v.m_normal = Vector3{w.m_slopeX * n, n, w.m_slopeZ * n};
        v.m_u = u0 + kTextureStep * float(i);
        v.m_v = v0 + kTextureStep * float(j);
        const float dx = float(x0 + i) - eye.x;
        const float dy = w.m_height - eye.y;
        const float dz = float(z0 + j) - eye.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float facing = -(w.m_slopeX * sun.x + w.m_slopeZ * sun.z) * n * kWaveShade;
        // Keeps the water colour between half and one and a half times its value; the sun's colour
        // is added where facing is positive.
        const float lit = std::clamp(1.0f + facing, 0.5f, 1.5f);
        v.m_colour = Vector4{colour.x * lit + sunColour.x * sunShare * std::max(0.0f, facing),
                             colour.y * lit + sunColour.y * sunShare * std::max(0.0f, facing),
                             colour.z * lit + sunColour.z * sunShare * std::max(0.0f, facing),
                             colour.w * std::max(0.0f, 1.0f - d2 / (fade * fade))};
        return v;
    };
    // The bands between neighbouring rows as quads: ten bands in the first pass and the remaining
    // nine in the second.
    const int32_t passes[2][2] = {{0, kFirstPassStrips}, {kFirstPassStrips, kGridSize - 1}};
    for (uint32_t pass = 0; pass < 2; ++pass)
    {
        DynamicVertex* const staging = m_buffer->GetStagingArea();
        int32_t count = 0;
        for (int32_t j = passes[pass][0]; j < passes[pass][1]; ++j)
            for (int32_t i = 0; i + 1 < kGridSize; ++i)
            {
                staging[count++] = vertexAt(i, j);
                staging[count++] = vertexAt(i, j + 1);
                staging[count++] = vertexAt(i + 1, j);
                staging[count++] = vertexAt(i + 1, j + 1);
            }
        m_buffer->Commit(pass, uint32_t(count));
        // The positions are already in world space, hence the identity matrix.
        m_buffer->Draw(pass, Matrix44::Identity(), view, 0);
        m_drawnVertices += count;
    }
}

namespace
{
/// Where the city's water lies over the ground, its height: what a vehicle's chassis sinks in.
bool VehicleWaterHeightAt(const Vector4& point, float& height)
{
    // The point's own height plays no part in the lookup.
    return WaterSurface::GetWaterSurfaceHeightAt(point.x, point.z, height);
}
} // namespace

static const StaticRegistration s_registration{[] {
    // Reads the current seams, changes one entry and writes them back, so entries set elsewhere
    // are kept.
    CarDynamicsSeams seams = GetCarDynamicsSeams();
    seams.m_waterHeightAt = &VehicleWaterHeightAt;
    SetCarDynamicsSeams(seams);
    RegisterService(&CreateOnHeap<WaveWaterSurface, WaterSurface>, EWorldService_WaterSurface);
}};
