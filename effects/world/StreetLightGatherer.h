#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "world/chunks/EntityRecordVisit.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldProps.h"

#include <cstdint>

/// The light sampled at a point: the direction towards the lights (unit length or zero), their
/// summed colour and their mean strength.
struct LightSample
{
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
    float m_intensity = 0.0f;
    int8_t m_offsets[3] = {};
};

/// Where the gatherer finds the placed street lights and light boxes: the records of one entity
/// class within a ground circle. The active entity set answers in the game.
class PlacedLightSource
{
public:
    virtual ~PlacedLightSource() = default;
    virtual void Visit(const EntityCircleQuery& query, EntityRecordVisitor& visitor) = 0;
};

/// The light gatherer of a level (service 93; it is the game's `LightGatherer`): the mood's ambient colour, the street lights near the
/// camera sampled on a 4 m grid of cells kept in a cache that follows the camera, short-lived lights
/// added by weapons and world objects, and the colour of the light boxes that hold a point.
class StreetLightGatherer final : public LightGatherer, public WorldHitListener
{
public:
    static constexpr uint32_t kStreetLightClass = 4;
    static constexpr uint32_t kLightBoxClass = 14;
    /// The one street light type that shines by day too.
    static constexpr uint32_t kDaytimeLightType = 405;
    static constexpr int32_t kMaxStreetLights = 20;
    static constexpr int32_t kMaxLightBoxes = 5;
    static constexpr int32_t kMaxTransientLights = 20;
    static constexpr int32_t kCacheRecords = 255;
    static constexpr float kCellSize = 4.0f;
    static constexpr float kStreetLightBrightness = 15.0f;
    static constexpr float kStreetLightRadius = 15.0f;
    static constexpr float kStreetLightReach = 60.0f;
    static constexpr float kLightBoxReach = 200.0f;
    /// Where in a street light's record its 5:6:5 colour lies, and in a light box's.
    static constexpr uint32_t kStreetLightColourOffset = 8;
    static constexpr uint32_t kLightBoxOrientationOffset = 8;
    static constexpr uint32_t kLightBoxColourOffset = 16;

    StreetLightGatherer();
    ~StreetLightGatherer() override;

    void Reset() override;
    void Update() override;
    /// The update with the camera at the position given.
    void UpdateAt(const Vector4& camera);
    void SetAmbient(const Vector4& colour, bool night) override;
    const Vector4& GetAmbientColour() const override { return m_ambient; }
    /// The ambient colour and the light sample at a position.
    void GatherAt(const Vector4& position, Vector4& ambient, LightSample& sample) const;
    void FillInstanceLighting(const Vector4& position, DrawLightInstance& light) const override;
    /// Refused (the null handle) for a radius of 0 or less or values that are not finite.
    TransientLightHandle AddTransientLight(const Vector4& position, const Vector4& colour, float brightness,
                                           float radius, float seconds) override;
    void ReleaseLight(const TransientLightHandle& handle) override;
    void OnWorldHit(const WorldHitEvent& event, uint32_t context) override;

    /// Reads the placed lights from this source instead of the active entity set (null: that again).
    void SetSource(PlacedLightSource* source) { m_source = source; }
    /// The strength of a light at a distance (0 beyond its radius).
    static float Strength(const TransientLight& light, float distance);
    /// Sets a light's falloff for its radius.
    static void SetFalloff(TransientLight& light, float radius);

    int32_t GetStreetLightCount() const { return m_lightCount; }
    const TransientLight& GetStreetLight(int32_t index) const { return m_lights[index]; }
    int32_t GetLightBoxCount() const { return m_boxCount; }
    uint32_t GetSignature() const { return m_signature; }
    bool IsNight() const { return m_night; }
    /// How many cache records hold a computed cell.
    int32_t GetCachedCellCount() const;

private:
    struct LightBox
    {
        Vector4 m_centre{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_axes[3];
        Vector4 m_extents{1.0f, 1.0f, 1.0f, 0.0f};
        Vector4 m_colour{0.0f, 0.0f, 0.0f, 1.0f};
        float m_distance = 0.0f;
    };
    struct CacheRecord
    {
        LightSample m_sample;
        int32_t m_cell[3] = {};
        bool m_inUse = false;
        uint32_t m_lastUse = 0;
    };
    class GatherVisitor;

    void GatherLights();
    void ResetCache(const int32_t (&cell)[3]);
    void ShiftCache(const int32_t (&cell)[3]);
    const LightSample& FillCell(const int32_t (&cell)[3]) const;
    bool InWindow(const int32_t (&cell)[3]) const;
    static int32_t IndexOf(const int32_t (&cell)[3]);
    static LightSample SampleLights(const TransientLight* lights, int32_t count, const Vector4& point);
    void ReleaseRecord(TransientLight& light);

    Vector4 m_ambient = kFixedAmbientColour;
    bool m_night = false;
    bool m_rebuild = true;
    bool m_hasCell = false;
    int32_t m_cell[3] = {};
    Vector4 m_camera{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_signature = 0;
    TransientLight m_lights[kMaxStreetLights];
    int32_t m_lightCount = 0;
    LightBox m_boxes[kMaxLightBoxes];
    int32_t m_boxCount = 0;
    TransientLight m_transient[kMaxTransientLights];
    bool m_transientLit = false;
    bool m_cacheHasLights = false;
    mutable CacheRecord m_cache[kCacheRecords];
    mutable uint8_t m_index[31 * 7 * 31];
    mutable uint32_t m_useClock = 0;
    PlacedLightSource* m_source = nullptr;
    bool m_listening = false;
};
