#pragma once

// MNTYPE_RANDOM_ACTOR_ENABLE: puts a mission character or vehicle into play at a random spot near
// the player or inside a creation volume, snapped to the nearest pedestrian path (characters) or
// extra lane shape (vehicles) and facing along it; tries again every 30 steps until it is in play.
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

class RandomActorEnableNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 255;
    static constexpr uint32_t kConstructionSeed = 123435;
    static constexpr int32_t kRetryInterval = 30;

    /// Where the seed of each start comes from; null: the high-resolution counter times 12345, odd.
    using SeedSource = uint32_t (*)();
    static void SetSeedSource(SeedSource source);

    RandomActorEnableNode() : m_random(kConstructionSeed) {}

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    /// The offset a draw gives within the whole radius r: (draw mod 2r) - r, 0 when r is below 1.
    static int32_t Offset(uint32_t draw, int32_t r);
    const Vector4& GetPoint() const { return m_point; }
    bool IsDrawn() const { return m_drawn; }
    float GetHeading() const { return m_heading; }

private:
    /// The centre and radius of the area the spot is drawn in; false without a centre.
    bool FindArea(Vector4& centre, float& radius) const;
    void SnapToRoads();
    /// Draws the spot round the area's centre and snaps it; false without an area.
    bool DrawSpot();
    /// Places the actor at the kept spot and asks it into play; true once its world object exists.
    bool PlaceAndActivate();

    RandomGenerator m_random;
    EntityInstance* m_actor = nullptr;
    EntityInstance* m_volume = nullptr;
    float m_radius = 0.1f;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = 0.0f;
    bool m_drawn = false;
};
