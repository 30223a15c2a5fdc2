/*
 * Lights a point in the world from placed street lights, short-lived transient lights and light
 * boxes that tint the ambient colour. UpdateAt follows the camera by 4 m cell; on a new cell or a
 * pending rebuild it gathers the placed lights again through GatherVisitor, then shifts or empties
 * the cell cache. GatherAt reads that cache, and FillCell computes missing cells on demand from
 * m_lights. A cached sample therefore belongs to the light list it was taken from, and whatever
 * changes that list must also reset the cache, as SetAmbient does when night changes.
 */
#include "effects/world/StreetLightGatherer.h"

#include "core/maths/Crc32.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Marks an empty entry of m_index. Records are numbered 0 to 254, which leaves 255 free; a larger
// kCacheRecords would collide with it.
constexpr uint8_t kNoRecord = 255;
// Cells reached each way from the camera's cell. 2 * 15 + 1 = 31 and, in height, 2 * 3 + 1 = 7 are
// the dimensions of m_index and the divisors in IndexOf, so these must change together.
constexpr int32_t kWindowXz = 15;
constexpr int32_t kWindowY = 3;
constexpr float kWorldStepsPerSecond = 120.0f;
constexpr float kLeastSum = 1.0e-5f;

uint16_t ReadWord(const uint8_t* record, uint32_t offset)
{
    uint16_t word = 0;
    std::memcpy(&word, record + offset, sizeof(word));
    return word;
}

// Rounds down, not towards zero, so cells keep their size across the origin: -1 m gives cell -1
// and 1 m gives cell 0.
int32_t CellOf(float metres)
{
    return int32_t(std::floor(metres / StreetLightGatherer::kCellSize));
}

/// The active entity set's records, both streamed and activated.
class ActiveSetSource final : public PlacedLightSource
{
public:
    void Visit(const EntityCircleQuery& query, EntityRecordVisitor& visitor) override
    {
        // While the service is absent the visitor is not called, and the gather ends with no
        // lights or boxes.
        if (auto* set = GetService<ActiveEntitySet>(EWorldService_ActiveEntitySet))
            set->VisitInCircle(ActiveEntityQuery{query, true, true}, visitor);
    }
};

ActiveSetSource& DefaultSource()
{
    static ActiveSetSource s_source;
    return s_source;
}

// The direction is not brought back to unit length here; GatherAt does that at the end. The
// offsets come out as zero.
LightSample Blend(const LightSample& a, const LightSample& b, float t)
{
    LightSample out;
    out.m_direction = a.m_direction.Lerp(b.m_direction, t);
    out.m_colour = a.m_colour.Lerp(b.m_colour, t);
    out.m_intensity = a.m_intensity + (b.m_intensity - a.m_intensity) * t;
    return out;
}

LightSample Scaled(const LightSample& a, float k)
{
    return Blend(LightSample{}, a, k);
}
} // namespace

/// Collects the street lights (the first 20, then the nearest) or the light boxes (the 5 nearest).
class StreetLightGatherer::GatherVisitor final : public EntityRecordVisitor
{
public:
    // The centre is the corner of the camera's cell. Distances from it are measured in three
    // dimensions, while the source's query is a ground circle.
    GatherVisitor(StreetLightGatherer& owner, bool boxes, const Vector4& centre)
        : m_owner(owner), m_boxes(boxes), m_centre(centre)
    {
    }

    void Visit(const uint8_t* bytes, float /*distanceSquared*/) override
    {
        const auto* record = reinterpret_cast<const PackedEntityRecord*>(bytes);
        const Vector4 position = record->GetPosition();
        const float distance = position.Subtract(m_centre).Length3();
        if (m_boxes)
            AddBox(bytes, position, distance);
        else
            AddLight(bytes, *record, position, distance);
    }

private:
    void AddLight(const uint8_t* bytes, const PackedEntityRecord& record, const Vector4& position, float distance)
    {
        // By day one type passes this filter, so a change of m_night alters the list and needs a
        // new gather.
        if (!m_owner.m_night && record.GetTypeId() != kDaytimeLightType)
            return;
        TransientLight light;
        light.m_position = position;
        light.m_colour = PackedEntityPayload::UnpackRgb565(ReadWord(bytes, kStreetLightColourOffset));
        light.m_brightness = kStreetLightBrightness;
        SetFalloff(light, kStreetLightRadius);
        TransientLight* const lights = m_owner.m_lights;
        int32_t& count = m_owner.m_lightCount;
        if (count < kMaxStreetLights)
        {
            lights[count++] = light;
            return;
        }
        // Order does not matter until the list is full. The first light past the limit sorts the
        // 20 held ones, and later insertions keep that order, so one sort per gather is enough.
        if (!m_sorted)
        {
            std::sort(lights, lights + count, [this](const TransientLight& a, const TransientLight& b) {
                return a.m_position.Subtract(m_centre).Length3() < b.m_position.Subtract(m_centre).Length3();
            });
            m_sorted = true;
        }
        // The farthest is last; a nearer light takes its place and the list stays in order.
        if (distance >= lights[count - 1].m_position.Subtract(m_centre).Length3())
            return;
        int32_t at = count - 1;
        while (at > 0 && lights[at - 1].m_position.Subtract(m_centre).Length3() > distance)
        {
            lights[at] = lights[at - 1];
            --at;
        }
        lights[at] = light;
    }

    void AddBox(const uint8_t* bytes, const Vector4& position, float distance)
    {
        PackedOrientation orientation;
        std::memcpy(&orientation, bytes + kLightBoxOrientationOffset, sizeof(orientation));
        LightBox box;
        box.m_centre = position;
        const Matrix44 rotation = orientation.m_rotation.ToMatrix();
        const Vector4 squared = orientation.GetSquaredExtents();
        for (int i = 0; i < 3; ++i)
            box.m_axes[i] = rotation.m_rows[i];
        // The record keeps the extents squared. Their roots serve as half sizes, since GatherAt
        // compares them with the distance from the centre along each axis.
        box.m_extents = {std::sqrt(squared.x), std::sqrt(squared.y), std::sqrt(squared.z), 0.0f};
        box.m_colour = PackedEntityPayload::UnpackRgb565(ReadWord(bytes, kLightBoxColourOffset));
        box.m_distance = distance;
        LightBox* const boxes = m_owner.m_boxes;
        int32_t& count = m_owner.m_boxCount;
        // A free place is taken at the end; with five boxes held, the farthest gives way to a
        // nearer one. For distances 3, 6, 9, 12, 15 and a new box at 7, the 15 drops out, 12 and 9
        // move back and the new box lands at index 2.
        int32_t at = count < kMaxLightBoxes ? count++ : kMaxLightBoxes;
        if (at == kMaxLightBoxes && distance >= boxes[kMaxLightBoxes - 1].m_distance)
            return;
        if (at == kMaxLightBoxes)
            at = kMaxLightBoxes - 1;
        while (at > 0 && boxes[at - 1].m_distance > distance)
        {
            boxes[at] = boxes[at - 1];
            --at;
        }
        boxes[at] = box;
    }

    StreetLightGatherer& m_owner;
    bool m_boxes;
    Vector4 m_centre;
    bool m_sorted = false;
};

StreetLightGatherer::StreetLightGatherer()
{
    // m_index has no initial values of its own, and a stray byte would pass for a record number,
    // so it is filled before the first lookup.
    const int32_t origin[3] = {0, 0, 0};
    ResetCache(origin);
}

StreetLightGatherer::~StreetLightGatherer()
{
    if (m_listening)
        if (auto* props = GetService<WorldProps>(EWorldService_WorldProps))
            props->RemoveHitListener(this);
}

float StreetLightGatherer::Strength(const TransientLight& light, float distance)
{
    if (distance * distance > light.m_rangeSquared)
        return 0.0f;
    // At distance 0 the bracket is 1 and the strength equals the brightness; at the radius it
    // reaches 0, thanks to the values from SetFalloff. The max catches slightly negative results
    // of rounding near the edge.
    return std::max(0.0f, light.m_brightness * (1.0f / (light.m_falloff + distance) + light.m_falloffBase));
}

void StreetLightGatherer::SetFalloff(TransientLight& light, float radius)
{
    // This is the positive root of a * (a + radius) = radius, which makes 1 / a - 1 / (a + radius)
    // equal 1. For a radius of 15, a is about 0.941 and the base about -0.063, so the strength
    // falls from full at 0 m to 0 at 15 m. The radius must be above 0, or the division by a is by
    // zero.
    const float a = (std::sqrt(radius * (radius + 4.0f)) - radius) * 0.5f;
    light.m_falloff = a;
    light.m_falloffBase = 1.0f - 1.0f / a;
    light.m_rangeSquared = radius * radius;
}

void StreetLightGatherer::Reset()
{
    // Tried again at each Reset until the listener is accepted.
    if (!m_listening)
        if (auto* props = GetService<WorldProps>(EWorldService_WorldProps))
            m_listening = props->SetHitListener(this, 0);
    const Camera* const camera = GetCurrentCamera();
    m_camera = camera != nullptr ? camera->GetMatrix().m_rows[3] : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t cell[3] = {CellOf(m_camera.x), CellOf(m_camera.y), CellOf(m_camera.z)};
    std::copy(cell, cell + 3, m_cell);
    m_hasCell = true;
    ResetCache(cell);
    GatherLights();
    // Releasing the entries changes their serials, which detaches the handles given out before the
    // reset.
    for (TransientLight& light : m_transient)
        ReleaseRecord(light);
    m_transientLit = false;
    m_rebuild = false;
}

void StreetLightGatherer::Update()
{
    const Camera* const camera = GetCurrentCamera();
    // Without a camera the last position is used, so the transient lights still fade.
    UpdateAt(camera != nullptr ? camera->GetMatrix().m_rows[3] : m_camera);
}

void StreetLightGatherer::UpdateAt(const Vector4& camera)
{
    m_camera = camera;
    const int32_t cell[3] = {CellOf(camera.x), CellOf(camera.y), CellOf(camera.z)};
    const bool moved = !m_hasCell || cell[0] != m_cell[0] || cell[1] != m_cell[1] || cell[2] != m_cell[2];
    if (moved || m_rebuild)
    {
        // Kept before GatherLights overwrites it. An unchanged signature means the same light
        // positions in the same order, so the cached samples can stay.
        const uint32_t before = m_signature;
        // The lights are gathered about the new cell.
        const int32_t previous[3] = {m_cell[0], m_cell[1], m_cell[2]};
        std::copy(cell, cell + 3, m_cell);
        GatherLights();
        // After a jump this long the old and new windows share no cell, and there is nothing to
        // shift.
        const bool far = !m_hasCell || std::abs(cell[0] - previous[0]) >= 32 || std::abs(cell[2] - previous[2]) >= 32 ||
                         std::abs(cell[1] - previous[1]) > 7;
        if (m_signature != before || m_rebuild || far)
            ResetCache(cell);
        else
            ShiftCache(cell);
        m_hasCell = true;
        m_rebuild = false;
    }
    m_transientLit = false;
    for (TransientLight& light : m_transient)
    {
        // Brightness 0 marks a free entry. m_transientLit stays set for the update in which the
        // last light runs out and clears on the next one.
        if (light.m_brightness == 0.0f)
            continue;
        m_transientLit = true;
        light.m_brightness -= light.m_fadeStep;
        if (light.m_brightness <= 0.0f)
            ReleaseRecord(light);
    }
}

void StreetLightGatherer::SetAmbient(const Vector4& colour, bool night)
{
    m_ambient = colour;
    // GatherAt reads the ambient colour afresh, so a new colour alone needs no rebuild.
    if (night == m_night)
        return;
    m_night = night;
    ResetCache(m_cell);
    GatherLights();
}

void StreetLightGatherer::GatherLights()
{
    PlacedLightSource& source = m_source != nullptr ? *m_source : DefaultSource();
    // Measuring from the cell's corner makes the list depend on the cell, not on where in it the
    // camera stands.
    const Vector4 corner{float(m_cell[0]) * kCellSize, float(m_cell[1]) * kCellSize, float(m_cell[2]) * kCellSize,
                         1.0f};
    m_lightCount = 0;
    GatherVisitor lights(*this, false, corner);
    source.Visit(EntityCircleQuery{corner.x, corner.z, kStreetLightReach, kStreetLightClass}, lights);
    m_boxCount = 0;
    GatherVisitor boxes(*this, true, corner);
    source.Visit(EntityCircleQuery{corner.x, corner.z, kLightBoxReach, kLightBoxClass}, boxes);
    float positions[kMaxStreetLights * 3];
    for (int32_t i = 0; i < m_lightCount; ++i)
    {
        positions[i * 3] = m_lights[i].m_position.x;
        positions[i * 3 + 1] = m_lights[i].m_position.y;
        positions[i * 3 + 2] = m_lights[i].m_position.z;
    }
    // Covers the positions in list order, three floats a light; colours are left out.
    m_signature = Crc32(positions, size_t(m_lightCount) * 3 * sizeof(float));
    m_cacheHasLights = m_lightCount > 0;
}

void StreetLightGatherer::ResetCache(const int32_t (&cell)[3])
{
    // Records and index are cleared together: an index entry that outlived its record would hand
    // out an old sample.
    for (CacheRecord& record : m_cache)
        record.m_inUse = false;
    std::fill(std::begin(m_index), std::end(m_index), kNoRecord);
    std::copy(cell, cell + 3, m_cell);
}

void StreetLightGatherer::ShiftCache(const int32_t (&cell)[3])
{
    // Set first, because InWindow measures from m_cell.
    std::copy(cell, cell + 3, m_cell);
    for (CacheRecord& record : m_cache)
    {
        if (!record.m_inUse)
            continue;
        if (InWindow(record.m_cell))
        {
            // The record's slot in m_index comes from its absolute cell and needs no change; the
            // offsets are relative to the camera's cell and do.
            for (int i = 0; i < 3; ++i)
                record.m_sample.m_offsets[i] = int8_t(record.m_cell[i] - cell[i]);
            continue;
        }
        // A cell that has just entered the window may map to this slot, and FillCell would return
        // the old cell's sample for it if the entry stayed.
        m_index[IndexOf(record.m_cell)] = kNoRecord;
        record.m_inUse = false;
    }
}

bool StreetLightGatherer::InWindow(const int32_t (&cell)[3]) const
{
    return std::abs(cell[0] - m_cell[0]) <= kWindowXz && std::abs(cell[2] - m_cell[2]) <= kWindowXz &&
           std::abs(cell[1] - m_cell[1]) <= kWindowY;
}

int32_t StreetLightGatherer::IndexOf(const int32_t (&cell)[3])
{
    // The bias keeps the dividend from going negative for cells down to -100000. Cells 31 apart in
    // x or z, or 7 apart in y, share a slot: x cells -1 and 30 both give 24. The window is exactly
    // that wide, so two cells inside it cannot collide.
    constexpr int32_t kBias = 100000;
    return ((cell[2] + kBias) % 31) * 217 + ((cell[1] + kBias) % 7) * 31 + ((cell[0] + kBias) % 31);
}

int32_t StreetLightGatherer::GetCachedCellCount() const
{
    return int32_t(
        std::count_if(std::begin(m_cache), std::end(m_cache), [](const CacheRecord& r) { return r.m_inUse; }));
}

// Combines the lights in range of a point. The direction is the strength-weighted mean of unit
// vectors, shorter where lights pull apart; colours add up; the intensity is a plain mean, so
// strengths 6 and 2 give 4.
LightSample StreetLightGatherer::SampleLights(const TransientLight* lights, int32_t count, const Vector4& point)
{
    LightSample sample;
    Vector4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 colour{0.0f, 0.0f, 0.0f, 0.0f};
    float sum = 0.0f;
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const TransientLight& light = lights[i];
        if (light.m_brightness == 0.0f)
            continue;
        const Vector4 towards = light.m_position.Subtract(point);
        const float d2 = towards.Dot3(towards);
        if (d2 > light.m_rangeSquared)
            continue;
        const float d = std::sqrt(d2);
        const float e = Strength(light, d);
        // A light exactly at the point adds colour and strength but has no direction to give.
        if (d > 0.0f)
            direction = direction.Add(towards.Scale3(e / d));
        const float channels[3] = {light.m_colour.x, light.m_colour.y, light.m_colour.z};
        float lit[3];
        // Each light's channel is limited and rounded to steps of 1/255 before it is added; the
        // total has no limit. A channel of 0.5 at strength 0.3 gives 38.25, hence 38 / 255.
        for (int c = 0; c < 3; ++c)
            lit[c] = std::round(std::clamp(channels[c] * 255.0f * e, 0.0f, 255.0f)) / 255.0f;
        colour = colour.Add(Vector4{lit[0], lit[1], lit[2], 0.0f});
        sum += e;
        ++used;
    }
    // Also covers the case of no light in range, where both divisions below would be by zero.
    if (sum <= kLeastSum)
        return sample;
    sample.m_intensity = sum / float(used);
    sample.m_direction = direction.Scale3(1.0f / sum);
    sample.m_colour = colour;
    return sample;
}

// Returns a cell's sample, computing it on first request. Though const, it changes the mutable
// cache, so calls must not overlap on several threads. The reference may point into m_cache and
// holds good until a later call reuses the record; GatherAt consumes it at once.
const LightSample& StreetLightGatherer::FillCell(const int32_t (&cell)[3]) const
{
    static const LightSample s_empty;
    if (!InWindow(cell))
        return s_empty;
    uint8_t& slot = m_index[IndexOf(cell)];
    if (slot != kNoRecord)
    {
        CacheRecord& record = m_cache[slot];
        record.m_lastUse = ++m_useClock;
        return record.m_sample;
    }
    // A free record, or else the least recently used one.
    int32_t chosen = -1;
    for (int32_t i = 0; i < kCacheRecords; ++i)
    {
        if (!m_cache[i].m_inUse)
        {
            chosen = i;
            break;
        }
        if (chosen < 0 || m_cache[i].m_lastUse < m_cache[chosen].m_lastUse)
            chosen = i;
    }
    CacheRecord& record = m_cache[chosen];
    // The evicted cell loses its index entry, or it would later be answered with the new cell's
    // light.
    if (record.m_inUse)
        m_index[IndexOf(record.m_cell)] = kNoRecord;
    record.m_inUse = true;
    record.m_lastUse = ++m_useClock;
    std::copy(cell, cell + 3, record.m_cell);
    const Vector4 corner{float(cell[0]) * kCellSize, float(cell[1]) * kCellSize, float(cell[2]) * kCellSize, 1.0f};
    record.m_sample = SampleLights(m_lights, m_lightCount, corner);
    // Set after the sample is assigned, as the assignment overwrites the offsets too.
    for (int i = 0; i < 3; ++i)
        record.m_sample.m_offsets[i] = int8_t(cell[i] - m_cell[i]);
    slot = uint8_t(chosen);
    return record.m_sample;
}

void StreetLightGatherer::GatherAt(const Vector4& position, Vector4& ambient, LightSample& sample) const
{
    ambient = m_ambient;
    sample = LightSample{};
    if (m_cacheHasLights || m_transientLit)
    {
        // Metres left before the edge of the sampled range: 60 m and 12 m are the window's 15 and
        // 3 cells.
        const float dx = 60.0f - std::fabs(position.x - m_camera.x);
        const float dy = 12.0f - std::fabs(position.y - m_camera.y);
        const float dz = 60.0f - std::fabs(position.z - m_camera.z);
        if (dx >= 0.0f && dy >= 0.0f && dz >= 0.0f)
        {
            if (m_cacheHasLights)
            {
                // Position in units of cells: x = 5 m gives 1.25, hence base 1 and fraction 0.25.
                const float u[3] = {position.x / kCellSize, position.y / kCellSize, position.z / kCellSize};
                int32_t base[3];
                float f[3];
                for (int i = 0; i < 3; ++i)
                {
                    base[i] = int32_t(std::floor(u[i]));
                    f[i] = u[i] - float(base[i]);
                }
                for (int corner = 0; corner < 8; ++corner)
                {
                    const int32_t cell[3] = {base[0] + (corner & 1), base[1] + ((corner >> 1) & 1),
                                             base[2] + ((corner >> 2) & 1)};
                    // Bits 0, 1 and 2 of corner pick the upper neighbour in x, y and z. The eight
                    // weights add up to 1; a fraction of 0.25 counts the lower cell 0.75 and the
                    // upper 0.25. Neighbours outside the window add nothing.
                    const float w = ((corner & 1) ? f[0] : 1.0f - f[0]) * (((corner >> 1) & 1) ? f[1] : 1.0f - f[1]) *
                                    (((corner >> 2) & 1) ? f[2] : 1.0f - f[2]);
                    const LightSample& s = FillCell(cell);
                    sample.m_direction = sample.m_direction.Add(s.m_direction.Scale3(w));
                    sample.m_colour = sample.m_colour.Add(s.m_colour.Scale3(w));
                    sample.m_intensity += s.m_intensity * w;
                }
                // Near the window's edge the sample fades out.
                if (dx < 10.0f)
                    sample = Scaled(sample, dx * 0.1f);
                else if (dy < 4.0f)
                    sample = Scaled(sample, dy * 0.25f);
                else if (dz < 10.0f)
                    sample = Scaled(sample, dz * 0.1f);
            }
            if (m_transientLit)
            {
                const LightSample transient = SampleLights(m_transient, kMaxTransientLights, position);
                // The transient part is weighted by its share of the intensity: 6 from placed
                // lights and 2 from transient ones give 0.25. Requiring t above 0 also keeps the
                // divisor from being 0.
                const float t = transient.m_intensity;
                if (t > 0.0f)
                    sample = Blend(sample, transient, t / (sample.m_intensity + t));
            }
            const float length = sample.m_direction.Length3();
            if (length > 0.0f)
                sample.m_direction = sample.m_direction.Scale3(1.0f / length);
        }
    }
    if (m_boxCount == 0)
        return;
    Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    for (int32_t i = 0; i < m_boxCount; ++i)
    {
        const LightBox& box = m_boxes[i];
        const Vector4 local = position.Subtract(box.m_centre);
        const float extents[3] = {box.m_extents.x, box.m_extents.y, box.m_extents.z};
        // Becomes 0 at the box's centre and 1 on a face, taken from the axis that is farthest out;
        // an axis without extent counts as outside.
        float m = 0.0f;
        for (int a = 0; a < 3; ++a)
            m = std::max(m, extents[a] > 0.0f ? std::fabs(local.Dot3(box.m_axes[a])) / extents[a] : 2.0f);
        // Full weight below 0.95, none from 1.05 on and a ramp between, so a point on a face gets
        // 0.5.
        float w = 0.0f;
        if (m < 0.95f)
            w = 1.0f;
        else if (m < 1.05f)
            w = std::clamp((1.05f - m) * 10.0f, 0.0f, 1.0f);
        sum = sum.Add(box.m_colour.Scale3(w));
        weight += w;
    }
    if (weight >= 1.0f)
        ambient = sum.Scale3(1.0f / weight);
    else if (weight > 0.0f)
        ambient = ambient.Add(sum.Subtract(ambient).Scale3(weight));
    // The blends above may leave another w, so the mood's own is put back.
    ambient.w = m_ambient.w;
}

void StreetLightGatherer::FillInstanceLighting(const Vector4& position, DrawLightInstance& light) const
{
    Vector4 ambient;
    LightSample sample;
    GatherAt(position, ambient, sample);
    light.m_ambientColour = ambient;
    // The sample points towards the lights; the light travels the other way.
    light.m_direction =
        sample.m_direction.IsNearlyZero3() ? Vector4{0.0f, -1.0f, 0.0f, 0.0f} : sample.m_direction.Scale3(-1.0f);
    light.m_colour = Vector4{sample.m_colour.x, sample.m_colour.y, sample.m_colour.z, 1.0f};
    light.m_mode = DrawLightInstance::kModeAdded;
}

TransientLightHandle StreetLightGatherer::AddTransientLight(const Vector4& position, const Vector4& colour,
                                                            float brightness, float radius, float seconds)
{
    // The negated comparison refuses a NaN radius too.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(brightness) || !std::isfinite(seconds))
        return {};
    TransientLight* chosen = nullptr;
    for (TransientLight& light : m_transient)
    {
        if (light.m_brightness == 0.0f)
        {
            chosen = &light;
            break;
        }
    }
    // With all entries lit, the dimmest gives way. Releasing it changes its serial, so the former
    // owner's handle no longer matches.
    if (chosen == nullptr)
    {
        chosen = &m_transient[0];
        for (TransientLight& light : m_transient)
            if (light.m_brightness < chosen->m_brightness)
                chosen = &light;
        ReleaseRecord(*chosen);
    }
    chosen->m_position = position;
    chosen->m_colour = colour;
    chosen->m_brightness = brightness;
    SetFalloff(*chosen, radius);
    // Taken off once per update: brightness 10 over 0.5 s loses 10 / 60 each time. With 0 seconds
    // or less the light does not fade and stays until it is released or replaced.
    chosen->m_fadeStep = seconds > 0.0f ? brightness / (seconds * kWorldStepsPerSecond) : 0.0f;
    // Set here so that GatherAt sees the light before the next update.
    m_transientLit = true;
    return {chosen, chosen->m_serial};
}

void StreetLightGatherer::ReleaseRecord(TransientLight& light)
{
    ++light.m_serial;
    light.m_brightness = 0.0f;
}

void StreetLightGatherer::ReleaseLight(const TransientLightHandle& handle)
{
    if (handle.IsValid())
        ReleaseRecord(*handle.m_entry);
}

void StreetLightGatherer::OnWorldHit(const WorldHitEvent& event, uint32_t /*context*/)
{
    // A static instance turned into a prop (a lamp post knocked over) may have taken a light.
    if (event.m_kind != 0)
        return;
    // The light list is renewed at the next update. Cells filled until then still use the old
    // list, which is why UpdateAt empties the cache again when this flag is set.
    m_rebuild = true;
    ResetCache(m_cell);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<StreetLightGatherer, LightGatherer>, EWorldService_LightGatherer); }};
