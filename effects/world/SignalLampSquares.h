#pragma once

#include "effects/world/PlacedEntityWorld.h"
#include "effects/world/WorldHitRegistration.h"
#include "render/services/DynamicVertex.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldProps.h"

#include <array>
#include <cstdint>

class DynamicVertexBuffer;

/// The traffic-signal lamps (service 122, `TrafficLightLamps`): one small coloured square per signal
/// within 60 m of the camera, at its red, amber or green lamp by the signal's state, rebuilt every
/// world step, and at once when a hit turns a static instance loose, into one buffer and drawn once
/// per view.
class SignalLampSquares final : public TrafficLightLamps, public WorldHitListener
{
public:
    static constexpr uint32_t kVertices = 504;
    static constexpr uint32_t kCapacity = 20;
    static constexpr float kRadius = 60.0f;
    static constexpr float kLampStep = 0.35f;
    static constexpr float kHalfSize = 0.18f;
    static constexpr float kLean = 0.1f;
    static constexpr uint32_t kTexture = 0x3B0000 + 8;
    static constexpr Vector4 kRed{1.0f, 0.0827f, 0.0f, 1.0f};
    static constexpr Vector4 kGreen{0.027f, 0.827f, 0.521f, 1.0f};
    static constexpr Vector4 kAmber{1.0f, 0.67f, 0.078f, 1.0f};

    /// Joins the world props' hit listeners (when the props are there).
    explicit SignalLampSquares(PlacedEntityWorld& world = PlacedEntityWorld::Game());
    ~SignalLampSquares() override;
    SignalLampSquares(const SignalLampSquares&) = delete;
    SignalLampSquares& operator=(const SignalLampSquares&) = delete;

    void CreateBuffer() override;
    void Update() override;
    void Draw(RenderView& view) override;
    /// A static instance turned loose by a hit (kind 0), a signal's pole perhaps: rebuilt at once.
    void OnWorldHit(const WorldHitEvent& event, uint32_t context) override;
    /// Rebuilds since the service was made.
    uint32_t GetRebuildCount() const { return m_rebuilds; }

    uint32_t GetCount() const { return m_count; }
    bool HasContent() const { return m_hasContent; }
    const DynamicVertex& GetVertex(uint32_t i) const { return m_vertices[i]; }
    /// Buffer clears (all 504 vertices zeroed) since the service was made.
    uint32_t GetClearCount() const { return m_clears; }

private:
    class Collector;
    void Commit(uint32_t count);

    PlacedEntityWorld& m_world;
    WorldHitRegistration m_hits;
    uint32_t m_rebuilds = 0;
    DynamicVertexBuffer* m_buffer = nullptr;
    bool m_hasContent = false;
    uint32_t m_count = 0;
    uint32_t m_clears = 0;
    std::array<const uint8_t*, kCapacity> m_collected{};
    std::array<DynamicVertex, kVertices> m_vertices{};
};
